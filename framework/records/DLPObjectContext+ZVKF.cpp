/*
 * Maps a record into a given object context, and saves a context, using the child-context save
 * whenever the context has a parent.
 */
#include "DLPObjectContext+ZVKF.h"

#include "DLPObjectContext.h"

std::shared_ptr<DLPObject> zvbrObjectForObject(DLPObjectContext &context, const std::shared_ptr<DLPObject> &object)
{
    if (!object)
        return nullptr;
    if (object->objectContext() == &context)
        return object;
    // Without a key there is nothing to look the record up by in the other context.
    if (!object->hasPrimaryKey())
        return nullptr;
    return context.objectForEntityNamed(object->entityName(), object->primaryKeyValue());
}

bool zvbrSave(DLPObjectContext &context, QString *error)
{
    return context.parentContext() ? context.subObjectContextSaveChanges(error) : context.saveChanges(error);
}
