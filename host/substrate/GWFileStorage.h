#pragma once

#include "DLPObjectAccessors.h"

// A stored file (an estimate's PDF, a file attachment).
class GWFileStorage : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(fileStorageID, "fileStorageID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(fileName, setFileName, "fileName")
    DLP_TEXT(mimeType, setMimeType, "mimeType")
    DLP_DATA(rawData, setRawData, "rawData")
};

using GWFileStoragePtr = std::shared_ptr<GWFileStorage>;
