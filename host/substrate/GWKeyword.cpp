/*
 * New keywords start out active once the base initial values are set.
 */
#include "GWKeyword.h"

void GWKeyword::setupInitialValues()
{
    DLPObject::setupInitialValues();
    setActive(true);
}
