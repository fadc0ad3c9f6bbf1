/*
 * Builds one row of a payment list. The row shows the payment date as short calendar text on the
 * left, stretched to fill the width, and the allocated amount right-aligned beside it.
 * setBackgroundStyle recolours both labels through their palettes, so the pane can switch a row
 * between its selected and unselected look.
 */
#include "ZVBRDocumentPaymentAllocationTableCellView.h"

#include "CalendarDay.h"
#include "ZVBRPaymentAllocation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>

ZVBRDocumentPaymentAllocationTableCellView::ZVBRDocumentPaymentAllocationTableCellView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainCell"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    m_textField = new QLabel(this);
    m_textField->setObjectName(QStringLiteral("textField"));
    m_amountLabel = new QLabel(this);
    m_amountLabel->setObjectName(QStringLiteral("amountLabel"));
    m_amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_textField, 1);
    layout->addWidget(m_amountLabel);
    // Called only after both labels exist, because it reaches into them; a new cell starts with
    // the unselected colours.
    setBackgroundStyle(Normal);
}

void ZVBRDocumentPaymentAllocationTableCellView::configureForPaymentAllocation(
    ZVBRPaymentAllocation &allocation)
{
    m_textField->setText(CalendarDay::shortText(allocation.paymentDate()));
    m_amountLabel->setText(allocation.allocatedAmountString());
}

void ZVBRDocumentPaymentAllocationTableCellView::setBackgroundStyle(int style)
{
    m_backgroundStyle = style;
    const QPalette base = palette();
    const bool emphasized = style == Emphasized;
    // Unselected, the date takes the window-text colour and the amount the placeholder-text
    // colour, both read from the cell's current palette each time the style is set.
    const QColor dateColor = emphasized ? QColor(Qt::white) : base.color(QPalette::WindowText);
    const QColor amountColor = emphasized ? QColor(Qt::white) : base.color(QPalette::PlaceholderText);
    for (auto [label, color] : {std::pair {m_textField.data(), dateColor},
                                std::pair {m_amountLabel.data(), amountColor}}) {
        // Each label's own palette is copied and only its WindowText role changed, so its other
        // roles stay as they were.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}
