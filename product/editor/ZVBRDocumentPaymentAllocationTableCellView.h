#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class ZVBRPaymentAllocation;

// One row of a document's payment list: the payment's date and the amount allocated.
class ZVBRDocumentPaymentAllocationTableCellView : public QWidget
{
    Q_OBJECT
public:
    enum BackgroundStyle { Normal = 0, Emphasized = 1 };

    explicit ZVBRDocumentPaymentAllocationTableCellView(QWidget *parent = nullptr);

    QLabel *textField() const { return m_textField; }
    QLabel *amountLabel() const { return m_amountLabel; }

    void configureForPaymentAllocation(ZVBRPaymentAllocation &allocation);
    // A selected row (emphasised) shows both texts in white.
    void setBackgroundStyle(int style);
    int backgroundStyle() const { return m_backgroundStyle; }

private:
    QPointer<QLabel> m_textField;
    QPointer<QLabel> m_amountLabel;
    int m_backgroundStyle = Normal;
};
