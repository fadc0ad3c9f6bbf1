// A library that loads but is no bundle library: it exports no DLPluginRegisterClasses.
extern "C" int hostappNothingToSeeHere()
{
    return 0;
}
