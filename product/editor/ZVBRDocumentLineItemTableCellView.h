#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;

// A cell of the document's line table: one text field showing the row's value for the
// column, plus one unowned outlet per kind of figure, for forms that lay out several
// figures in a cell.
class ZVBRDocumentLineItemTableCellView : public QWidget
{
    Q_OBJECT
public:
    explicit ZVBRDocumentLineItemTableCellView(QWidget *parent = nullptr);

    QLabel *textField() const { return m_textField; }

    // The outlet names ("unitsTextField" ... "reservedStockTextField").
    static const QStringList &figureOutletNames();
    // nullptr when unset, gone, or not one of the names above.
    QLabel *figureTextField(const QString &outletName) const;
    // Ignored for a name not in the list.
    void setFigureTextField(const QString &outletName, QLabel *field);

private:
    QLabel *m_textField = nullptr;
    QHash<QString, QPointer<QLabel>> m_figureTextFields;
};
