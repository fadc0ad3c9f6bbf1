// A screen whose table line names a test that does not exist.
bool storeThat(DLPObjectContext &context)
{
    return context.performAsOneTransaction([](QString *) { return true; });
}
