/*
 * Builds a plain cell of the line table with one label, and keeps a registry of optional figure
 * labels keyed by outlet name. Only names from the fixed list returned by figureOutletNames are
 * accepted when storing. A lookup by any other name therefore always finds nothing.
 */
#include "ZVBRDocumentLineItemTableCellView.h"

#include <QHBoxLayout>
#include <QLabel>

ZVBRDocumentLineItemTableCellView::ZVBRDocumentLineItemTableCellView(QWidget *parent)
    : QWidget(parent)
    , m_textField(new QLabel(this))
{
    m_textField->setObjectName(QStringLiteral("textField"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(m_textField);
}

// The list is built once, on the first call, and shared by every cell; setFigureTextField checks
// names against it.
const QStringList &ZVBRDocumentLineItemTableCellView::figureOutletNames()
{
    static const QStringList names{
        QStringLiteral("unitsTextField"),
        QStringLiteral("productCodeTextField"),
        QStringLiteral("costOfGoodsTextField"),
        QStringLiteral("markupTextField"),
        QStringLiteral("effectiveMarginTextField"),
        QStringLiteral("salePriceTextField"),
        QStringLiteral("subtotalTextField"),
        QStringLiteral("discountTextField"),
        QStringLiteral("additionalCostsTextField"),
        QStringLiteral("totalExcludingTaxesTextField"),
        QStringLiteral("totalTaxesTextField"),
        QStringLiteral("totalIncludingTaxesTextField"),
        QStringLiteral("cogsCurrencyRateTextField"),
        QStringLiteral("salesCurrencyRateTextField"),
        QStringLiteral("activityWorkerNameTextField"),
        QStringLiteral("activityDateTextField"),
        QStringLiteral("pendingStockTextField"),
        QStringLiteral("reservedStockTextField"),
    };
    return names;
}

QLabel *ZVBRDocumentLineItemTableCellView::figureTextField(const QString &outletName) const
{
    // value() gives an empty QPointer for a missing key, and a QPointer whose label has been
    // destroyed yields nullptr, so both cases come back as nullptr.
    return m_figureTextFields.value(outletName).data();
}

void ZVBRDocumentLineItemTableCellView::setFigureTextField(const QString &outletName, QLabel *field)
{
    // Inserting again under the same name replaces the earlier label; storing nullptr clears the
    // slot so later lookups return nullptr.
    if (figureOutletNames().contains(outletName))
        m_figureTextFields.insert(outletName, field);
}
