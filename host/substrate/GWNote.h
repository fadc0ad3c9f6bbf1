#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;
class GWLargeData;
class GWUser;

// A note; its text is a large-data record.
class GWNote : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(noteID, "noteID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_DATE(createDate, setCreateDate, "createDate")
    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_ONE_DECL(GWUser, assignedTo, setAssignedTo)
    DLP_TO_ONE_DECL(GWLargeData, largeData, setLargeData)
    // The plain text of the note's body; empty without one.
    QString text() const;

protected:
    void setupInitialValues() override;
};

using GWNotePtr = std::shared_ptr<GWNote>;
