#pragma once

#include "ViewController.h"

// The stocktakes screen. For now an empty view titled "Stocktakes"; the screen comes later.
class ZVBRStocktakeSelectionViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRStocktakeSelectionViewController();
};
