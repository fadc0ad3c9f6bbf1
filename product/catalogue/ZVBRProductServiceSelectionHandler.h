#pragma once

#include <QList>
#include <QString>
#include <memory>

class ZVBRProductService;

// What the product chooser asks of whoever opened it. A handler that does not say it closes
// the chooser leaves it open after each selection, ready for the next one.
class ZVBRProductServiceSelectionHandler
{
public:
    virtual ~ZVBRProductServiceSelectionHandler() = default;
    virtual QString zvbrProductServiceSelectionHandlerActionName() const = 0;
    virtual bool zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const { return false; }
    virtual bool zvbrProductServiceSelectionHandlerClosesOnSelection() const { return false; }
    virtual void zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) = 0;
};
