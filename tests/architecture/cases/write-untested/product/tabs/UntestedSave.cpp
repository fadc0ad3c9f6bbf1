// A screen that stores a record and has no refused-write test.
bool storeIt(DLPObjectContext &context)
{
    return context.saveChanges();
}
