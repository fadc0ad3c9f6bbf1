#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ZVBRLineItemSet;

// What the line-item set chooser asks of whoever opened it. Every answer is optional: a
// handler that gives none leaves the chooser's own title, selection mode, and stays open.
class ZVBRLineItemSetSelectionHandler
{
public:
    virtual ~ZVBRLineItemSetSelectionHandler() = default;
    // The chosen sets, in row order.
    virtual void zvbrHandleLineItemSetSelection(const QList<std::shared_ptr<ZVBRLineItemSet>> &sets)
    {
        Q_UNUSED(sets);
    }
    virtual std::optional<QString> zvbrLineItemSetSelectionHandlerActionName() const
    {
        return std::nullopt;
    }
    virtual std::optional<bool> zvbrLineItemSetSelectionHandlerAllowsMultipleSelections() const
    {
        return std::nullopt;
    }
    virtual std::optional<bool> zvbrLineItemSetSelectionHandlerClosesOnSelection() const
    {
        return std::nullopt;
    }
};
