/*
 * Implements the group's to-one category relationship through the shared accessor macro.
 */
#include "GWGroup.h"

#include "GWCategory.h"

DLP_TO_ONE_IMPL(GWGroup, GWCategory, category, setCategory, "category")
