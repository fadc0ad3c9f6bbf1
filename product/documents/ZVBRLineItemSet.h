#pragma once

#include "ZVBRConfigurationRecord.h"

class ZVBRDocument;
class ZVBRLineItem;

// A named template of document lines, saved from one document and added to others. The
// sets of a database live in the user-defaults dictionary "ZVBRLineItemSetData", keyed by
// set ID; a set works on its own copy of its record and is deleted outright.
//
// Each saved line is a component dictionary of the line's values. A sale price is saved
// with the currency and rate it was held in, so that adding the set to a document in
// another currency converts it rather than reading it as an amount of the new currency.
class ZVBRLineItemSet : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *LineItemSetDataKey = "ZVBRLineItemSetData";

    ZVBRLineItemSet();
    // A set over a copy of the dictionary.
    explicit ZVBRLineItemSet(const QVariantMap &objectData);

    // The set stored under the ID; nullptr for no ID; a set over an empty record when
    // nothing is stored under it.
    static std::shared_ptr<ZVBRLineItemSet> initForLineItemSetID(const QVariant &lineItemSetID);
    static std::shared_ptr<ZVBRLineItemSet> lineItemSetWithID(const QVariant &lineItemSetID)
    {
        return initForLineItemSetID(lineItemSetID);
    }
    // One more than the highest stored ID; 0 for an empty store.
    static qint64 nextLineItemSetID();
    // Every stored set by display order.
    static QList<std::shared_ptr<ZVBRLineItemSet>> lineItemSets();
    // A new set of the lines' values, in the given order, saved; nullptr when it cannot be.
    static std::shared_ptr<ZVBRLineItemSet> createNewLineItemSetWithName(const QString &name,
                                                                         const QList<std::shared_ptr<ZVBRLineItem>> &lineItems);

    std::optional<qint64> lineItemSetID() const { return recordID(); }
    void setLineItemSetID(std::optional<qint64> id) { setRecordID(id); }
    QString name() const;
    void setName(const QString &name);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);
    QVariantList componentData() const;
    void setComponentData(const QVariantList &components);

    // Gives the set the next ID when it has none and writes it into the store.
    [[nodiscard]] bool saveChanges();
    // Removes the set from the store; nothing for a set without ID.
    bool deleteObject();
    // One new line in the document per component, in order, and the object context saved;
    // returns the new lines.
    QList<std::shared_ptr<ZVBRLineItem>> addLineItemSetToDocument(const std::shared_ptr<ZVBRDocument> &document) const;
    // The same lines, left unsaved: for an editor that stores several sets as one change and
    // tells the user when the database refuses it.
    QList<std::shared_ptr<ZVBRLineItem>> insertLineItemsIntoDocument(const std::shared_ptr<ZVBRDocument> &document) const;

    // The component dictionary of one line.
    static QVariantMap componentForLineItem(ZVBRLineItem &line);
};
