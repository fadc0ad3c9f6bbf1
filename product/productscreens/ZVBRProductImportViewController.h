#pragma once

#include "ViewController.h"

// The import products screen. For now an empty view titled "Import Products"; the screen comes later.
class ZVBRProductImportViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRProductImportViewController();
};
