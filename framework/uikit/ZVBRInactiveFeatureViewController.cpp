/*
 * The constructor's only setup is calling zvbrInitFromNIB on the controller itself.
 */
#include "ZVBRInactiveFeatureViewController.h"

#include "ViewController+ZVBR.h"

ZVBRInactiveFeatureViewController::ZVBRInactiveFeatureViewController()
{
    zvbrInitFromNIB(*this);
}
