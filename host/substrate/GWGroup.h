/*
 * Declares the group entity with its key, name, details and category. The category accessors are
 * defined in GWGroup.cpp.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;

// A group of linked records.
class GWGroup : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(groupID, "groupID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
};

using GWGroupPtr = std::shared_ptr<GWGroup>;
