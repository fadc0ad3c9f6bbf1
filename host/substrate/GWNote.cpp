/*
 * Implements a note record's relationships and its body text, which is read through the linked
 * large-data record. New notes are assigned to the context's user when a context exists.
 */
#include "GWNote.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWLargeData.h"
#include "GWUser.h"

DLP_TO_ONE_IMPL(GWNote, GWCategory, category, setCategory, "category")
DLP_TO_ONE_IMPL(GWNote, GWUser, assignedTo, setAssignedTo, "assignedTo")
DLP_TO_ONE_IMPL(GWNote, GWLargeData, largeData, setLargeData, "largeData")

QString GWNote::text() const
{
    const auto body = largeData();
    return body ? body->stringRepresentation() : QString();
}

void GWNote::setupInitialValues()
{
    DLPObject::setupInitialValues();
    if (objectContext())
        setAssignedTo(objectContext()->user());
}
