#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ZVBRProductService;

// What the product chooser asks of whoever opened it. A handler that does not say it closes
// the chooser leaves it open after each selection, ready for the next one.
class ZVBRProductServiceSelectionHandler
{
public:
    virtual ~ZVBRProductServiceSelectionHandler() = default;
    virtual QString zvbrProductServiceSelectionHandlerActionName() const = 0;
    // Nothing (the default): the handler does not say, and the chooser keeps its form's own
    // selection mode.
    virtual std::optional<bool> zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const
    {
        return std::nullopt;
    }
    virtual bool zvbrProductServiceSelectionHandlerClosesOnSelection() const { return false; }
    virtual void zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) = 0;
};
