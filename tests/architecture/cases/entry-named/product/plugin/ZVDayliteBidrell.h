/*
 * Forward-declares the class ZVDayliteBidrell, so code that includes this may name it without its
 * definition.
 */
#pragma once

class ZVDayliteBidrell;
