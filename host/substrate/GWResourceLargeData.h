#pragma once

#include "DLPObjectAccessors.h"

// Binary resource of a record, such as a product's image.
class GWResourceLargeData : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(resourceLargeDataID, "resourceLargeDataID")
    DLP_TEXT(name, setName, "name")
    DLP_DATA(rawData, setRawData, "rawData")
};

using GWResourceLargeDataPtr = std::shared_ptr<GWResourceLargeData>;
