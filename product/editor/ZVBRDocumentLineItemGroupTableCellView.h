#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLabel;

// A heading cell for a group of lines: the grouping's name, and an unowned outlet for the
// group's total.
class ZVBRDocumentLineItemGroupTableCellView : public QWidget
{
    Q_OBJECT
public:
    explicit ZVBRDocumentLineItemGroupTableCellView(QWidget *parent = nullptr);

    QLabel *textField() const { return m_textField; }
    QLabel *totalTextField() const { return m_totalTextField; }
    void setTotalTextField(QLabel *field) { m_totalTextField = field; }

    // Shows the value at "grouping.name" of the group object (a dictionary or a record);
    // empty when it has none.
    void configureForLineItemGroupData(const QVariant &groupData);

private:
    QLabel *m_textField = nullptr;
    QPointer<QLabel> m_totalTextField;
};
