#pragma once

#include "ViewController.h"

// Shown in place of a view whose feature is switched off for this database.
class ZVBRInactiveFeatureViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRInactiveFeatureViewController();
};
