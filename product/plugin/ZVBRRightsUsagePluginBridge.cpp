/*
 * Forwards estimate calls to the rights usage plug-in by invoking methods on sibling() through
 * Qt's meta-object system, with DirectConnection so each runs at once in the caller's thread. A
 * method is invoked only when answers() accepts its signature and the estimates given are
 * non-null. Otherwise nothing happens, or the call returns nullopt or nullptr.
 */
#include "ZVBRRightsUsagePluginBridge.h"

#include "Decimal.h"
#include "GWEstimate.h"
#include "KeyValueCoding.h"

// Both estimates are passed as KeyValueCodingPtr, matching the signature checked with answers().
void ZVBRRightsUsagePluginBridge::duplicateUsageLicensesFromEstimate(
    const std::shared_ptr<GWEstimate> &from, const std::shared_ptr<GWEstimate> &to)
{
    if (!from || !to || !answers("duplicateUsageLicensesFromEstimate(KeyValueCodingPtr,KeyValueCodingPtr)"))
        return;
    QMetaObject::invokeMethod(sibling(), "duplicateUsageLicensesFromEstimate", Qt::DirectConnection,
                              Q_ARG(KeyValueCodingPtr, KeyValueCodingPtr(from)),
                              Q_ARG(KeyValueCodingPtr, KeyValueCodingPtr(to)));
}

std::optional<Decimal> ZVBRRightsUsagePluginBridge::baseUsageRateTotalForEstimate(
    const std::shared_ptr<GWEstimate> &estimate)
{
    if (!estimate || !answers("baseUsageRateTotalForEstimate(KeyValueCodingPtr)"))
        return std::nullopt;
    QVariant total;
    QMetaObject::invokeMethod(sibling(), "baseUsageRateTotalForEstimate", Qt::DirectConnection,
                              Q_RETURN_ARG(QVariant, total),
                              Q_ARG(KeyValueCodingPtr, KeyValueCodingPtr(estimate)));
    // Returned only when the variant holds exactly Decimal; a value of any other type, even one
    // convertible to Decimal, gives nullopt.
    if (total.canConvert<Decimal>() && total.metaType() == QMetaType::fromType<Decimal>())
        return total.value<Decimal>();
    return std::nullopt;
}

ViewControllerPtr ZVBRRightsUsagePluginBridge::rightsUsageSummaryViewControllerForEstimate(
    const std::shared_ptr<GWEstimate> &estimate)
{
    if (!estimate || !answers("rightsUsageSummaryViewControllerForEstimate(KeyValueCodingPtr)"))
        return nullptr;
    QVariant controller;
    QMetaObject::invokeMethod(sibling(), "rightsUsageSummaryViewControllerForEstimate", Qt::DirectConnection,
                              Q_RETURN_ARG(QVariant, controller),
                              Q_ARG(KeyValueCodingPtr, KeyValueCodingPtr(estimate)));
    // Anything but an exact ViewControllerPtr, including an empty variant, gives nullptr.
    if (controller.metaType() != QMetaType::fromType<ViewControllerPtr>())
        return nullptr;
    return controller.value<ViewControllerPtr>();
}
