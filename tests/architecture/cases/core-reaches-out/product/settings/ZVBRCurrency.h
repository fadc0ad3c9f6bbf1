/*
 * Forward-declares the class ZVBRCurrency, so code that includes this may name it without its
 * definition.
 */
#pragma once

class ZVBRCurrency;
