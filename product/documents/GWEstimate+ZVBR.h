#pragma once

#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>

class GWConnectorMap;
class GWEstimate;
class GWLineItem;
class ZVBRDocument;
class ZVBRLineItem;

// The plug-in's entry points on the host estimate: its document, its data row and data
// dictionary (with the move of legacy data out of the "ZVBREstimateData" user default), and
// its lines in the plug-in's order. Stateless: every call works on the record afresh.

constexpr const char *ZVBREstimateDataDefaultsKey = "ZVBREstimateData";

// A new wrapper on every call.
std::shared_ptr<ZVBRDocument> zvbrDocument(const std::shared_ptr<GWEstimate> &estimate);
// The estimate's data row (the last of several); created, unsaved, when there is none.
std::shared_ptr<GWConnectorMap> zvbrConnectorMap(GWEstimate &estimate);
// The stored data; when the row holds nothing, the estimate's legacy entry is copied into
// the row (and the object context saved). The legacy store itself is never changed.
QVariantMap zvbrObjectData(GWEstimate &estimate);
// Stores the data (nullopt clears the row's text) and saves the object context. false
// when the data cannot be written or the save fails (logged).
bool setZvbrObjectData(GWEstimate &estimate, const std::optional<QVariantMap> &data);
// The "lineItemData" dictionary of the data (empty, not stored, when absent).
QVariantMap zvbrLineItemData(GWEstimate &estimate);
bool setZvbrLineItemData(GWEstimate &estimate, const QVariantMap &lineItemData);
// The host lines ascending by their plug-in line order.
QList<std::shared_ptr<GWLineItem>> zvbrLineItems(const GWEstimate &estimate);
// The document's line wrappers in document order.
QList<std::shared_ptr<ZVBRLineItem>> zvbrExtendedLineItems(const std::shared_ptr<GWEstimate> &estimate);
// The document's lines grouped by product grouping, for report templates.
QVariantList zvbrLineItemsByProductGrouping(const std::shared_ptr<GWEstimate> &estimate);
