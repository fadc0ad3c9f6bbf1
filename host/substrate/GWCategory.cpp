#include "GWCategory.h"

void GWCategory::setupInitialValues()
{
    DLPObject::setupInitialValues();
    setActive(true);
}
