#pragma once

#include "ProductFixture.h"

#include <QStringList>
#include <memory>

class QWidget;
class ZVBRWarehouse;

// Stock control on, the sample organisation a supplier (its category chosen in the settings),
// the sample product not stocked, and a second warehouse after the default one (ID 1).
class CatalogueScreensFixture : public ProductFixture
{
protected:
    void SetUp() override;

    // A list's screen at its smallest size, its supplier pop-up filled again (as when the list
    // loads) and Qt's own resizing of pop-ups sized to their contents run at once: the layout
    // problems seen before the next turn of the event loop.
    static QStringList problemsOnceThePopUpsAreFilledAtTheSmallestSize(QWidget *screen);

    std::shared_ptr<ZVBRWarehouse> second;
};
