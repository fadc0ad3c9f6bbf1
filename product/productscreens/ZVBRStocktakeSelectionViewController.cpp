#include "ZVBRStocktakeSelectionViewController.h"

ZVBRStocktakeSelectionViewController::ZVBRStocktakeSelectionViewController()
{
    setTitle(QStringLiteral("Stocktakes"));
    setIdentifier(QStringLiteral("ZVBRStocktakeSelectionViewController"));
}
