#pragma once

#include "ViewController.h"

#include <QPointer>
#include <QVariantList>
#include <memory>

class QTableWidget;
class ZVBRLineItem;

// The serial numbers of a line, each with a comment, in a table. Every edit and every
// removal writes the whole list to the line; an added row is written with its first edit.
class ZVBRLineItemSerialNumbersEditViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *SerialNumberKey = "serialNumber";
    static constexpr const char *CommentKey = "comment";
    enum Segment { AddSegment = 0, RemoveSegment = 1 };

    explicit ZVBRLineItemSerialNumbersEditViewController(std::shared_ptr<ZVBRLineItem> lineItem);
    static std::shared_ptr<ZVBRLineItemSerialNumbersEditViewController>
    initForLineItem(std::shared_ptr<ZVBRLineItem> lineItem);

    std::shared_ptr<ZVBRLineItem> lineitem() const { return m_lineItem; }
    const QVariantList &tableData() const { return m_tableData; }
    QTableWidget *tableView() const;

    void tableControlAction(int segment);
    // Stores a cell's text under its column's key (an empty text removes the key).
    void setObjectValue(const QString &value, int column, int row);

protected:
    void viewDidLoad() override;

private:
    QString keyForColumn(int column) const;
    void reloadData();

    std::shared_ptr<ZVBRLineItem> m_lineItem;
    QVariantList m_tableData;
    QPointer<QTableWidget> m_tableView;
    bool m_reloading = false;
};
