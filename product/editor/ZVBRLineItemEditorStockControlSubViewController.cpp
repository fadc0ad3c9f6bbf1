/*
 * Shows and edits the stock side of a line: the warehouse it draws from, the fulfilled and
 * reserved quantities, the pending quantity, and two coloured buttons that summarise stock in this
 * warehouse and in all the others. The factory gives a controller only to lines that require stock
 * control. viewDidLoad sets the labels and which fields accept typing according to document type.
 * viewWillAppear re-reads the quantities and repaints the buttons. Quantity edits and warehouse
 * changes go straight to the line, whose setters may refuse them, and the widgets then show what
 * is stored. Unlike the pricing controllers, these handlers never call notifyEditor.
 */
#include "ZVBRLineItemEditorStockControlSubViewController.h"

#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These names are both the keys of the fill table and the value written to the button's status
// property.
const char *const Red = "red";
const char *const Green = "green";
const char *const Orange = "orange";
const char *const Grey = "grey";

// A null button is ignored. The colour name goes into the StatusColorProperty dynamic property,
// and its fill is looked up for the stylesheet; the table is built once, on first use.
void paintButton(QPushButton *button, const QString &title, const char *color)
{
    if (!button)
        return;
    static const QMap<QString, QString> fills {
        {QString::fromLatin1(Red), QStringLiteral("#d9534f")},
        {QString::fromLatin1(Green), QStringLiteral("#4cae4c")},
        {QString::fromLatin1(Orange), QStringLiteral("#f0ad4e")},
        {QString::fromLatin1(Grey), QStringLiteral("#b0b0b0")}};
    button->setText(title);
    button->setProperty(ZVBRLineItemEditorStockControlSubViewController::StatusColorProperty,
                        QString::fromLatin1(color));
    button->setStyleSheet(
        // Left-aligned: a name too long for the button is cut at its end, never its figure.
        QStringLiteral("QPushButton { background-color: %1; color: white; border-radius: 3px; "
                       "padding: 2px 8px; text-align: left; }")
            .arg(fills.value(QString::fromLatin1(color))));
}

// A value shown, never typed: no frame, no background, not focusable.
void showAsPlainText(QLineEdit *field)
{
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("background: transparent;"));
}

// A stock figure as the lists show it: the locale's digits, at most four decimals.
QString plain(const Decimal &value)
{
    return ZVBRLocalHelper::quantityString(value);
}

// Title and colour of a status button: "None <word>[, n pending sales]" on red, or
// "n <word>[, n pending sales]" on green when the stock covers the pending sales, else orange.
std::pair<QString, const char *> status(const Decimal &available, const Decimal &pending,
                                        const QString &none, const QString &some)
{
    if (available <= Decimal(0)) {
        if (pending > Decimal(0))
            return {QStringLiteral("%1, %2 pending sales").arg(none, plain(pending)), Red};
        return {none, Red};
    }
    if (pending > Decimal(0))
        return {
            QStringLiteral("%1, %2 pending sales").arg(some.arg(plain(available)), plain(pending)),
            available >= pending ? Green : Orange};
    return {some.arg(plain(available)), Green};
}

} // namespace

ZVBRLineItemEditorStockControlSubViewController::ZVBRLineItemEditorStockControlSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorStockControlSubViewController>
ZVBRLineItemEditorStockControlSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    // Unlike the other factories, a null editor or line also yields nullptr.
    auto line = editor ? editor->lineItem() : nullptr;
    if (!line || !line->requiresStockControl())
        return nullptr;
    return std::make_shared<ZVBRLineItemEditorStockControlSubViewController>(editor);
}

void ZVBRLineItemEditorStockControlSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_warehousePopUp = outlet<QComboBox>(QStringLiteral("warehousePopUp"));
    m_stockViewButton = outlet<QPushButton>(QStringLiteral("stockViewButton"));
    m_stockElsewhereButton = outlet<QPushButton>(QStringLiteral("stockElsewhereButton"));
    m_stockInfoButton = outlet<QPushButton>(QStringLiteral("stockInfoButton"));
    m_fulfilledQuantityLabel = outlet<QLabel>(QStringLiteral("fulfilledQuantityLabel"));
    m_fulfilledQuantityTextField = outlet<QLineEdit>(QStringLiteral("fulfilledQuantityTextField"));
    m_reservedQuantityTextField = outlet<QLineEdit>(QStringLiteral("reservedQuantityTextField"));
    m_reservedQuantityLabel = outlet<QLabel>(QStringLiteral("reservedQuantityLabel"));
    m_pendingQuantityTextField = outlet<QLineEdit>(QStringLiteral("pendingQuantityTextField"));

    auto line = lineItem();
    // The pop-up is rebuilt from the helper's warehouse items before the line's warehouse is
    // selected in it.
    m_warehousePopUp->clear();
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_warehousePopUp);
    selectLineWarehouse();

    const int type = documentTypeCode();
    const bool salesOrder = type == ZVBRDocument::SalesOrder;
    // Only a sales order shows the reserved quantity, and its fulfilled figure is read-only. Other
    // documents keep the nib's label unless they are supplier orders.
    if (salesOrder) {
        // What the order's invoices took: shown, never typed.
        m_fulfilledQuantityLabel->setText(QStringLiteral("Invoiced"));
        showAsPlainText(m_fulfilledQuantityTextField);
    } else {
        if (type == ZVBRDocument::SupplierOrder)
            m_fulfilledQuantityLabel->setText(QStringLiteral("Received"));
        // Stock is delivered or received once the document has gone out.
        m_fulfilledQuantityTextField->setEnabled(isLocked());
    }
    m_reservedQuantityLabel->setVisible(salesOrder);
    m_reservedQuantityTextField->setVisible(salesOrder);
    showAsPlainText(m_pendingQuantityTextField);
    // The line is used unchecked here; the factory only builds a controller when it had one.
    showText(m_fulfilledQuantityTextField,
             quantityFormatter().stringFromNumber(line->fulfilledQuantity()));

    // Stock is moved on an issued document too.
    if (!salesOrder)
        connectEndEditing(m_fulfilledQuantityTextField,
                          [this] { controlTextDidEndEditing(m_fulfilledQuantityTextField); }, true);
    connectEndEditing(m_reservedQuantityTextField,
                      [this] { controlTextDidEndEditing(m_reservedQuantityTextField); }, true);
    connect(m_warehousePopUp, &QComboBox::activated, this, [this] { warehousePopUpAction(); });
    connect(m_stockInfoButton, &QPushButton::clicked, this, [this] { stockInfoButtonAction(); });
}

void ZVBRLineItemEditorStockControlSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    // The pending field is null until the view has loaded, so an early call only runs the base
    // class.
    if (!line || !m_pendingQuantityTextField)
        return;
    const ZVBRNumberFormatter quantity = quantityFormatter();
    showText(m_pendingQuantityTextField, quantity.stringFromNumber(line->pendingQuantity()));
    showText(m_reservedQuantityTextField, quantity.stringFromNumber(line->reservedQuantity()));
    showText(m_fulfilledQuantityTextField, quantity.stringFromNumber(line->fulfilledQuantity()));
    refreshStockButtonTitle();
}

void ZVBRLineItemEditorStockControlSubViewController::controlTextDidEndEditing(QLineEdit *field)
{
    auto line = lineItem();
    if (!line || !field)
        return;
    // Text that does not parse stores nothing. In every case, viewWillAppear redraws the three
    // quantities from the line.
    const auto quantity = numberFromField(field, quantityFormatter());
    if (quantity) {
        // Refused, the move was told where it was refused; the fields show what is stored.
        if (field == m_fulfilledQuantityTextField)
            static_cast<void>(line->setFulfilledQuantity(*quantity));
        else if (field == m_reservedQuantityTextField)
            static_cast<void>(line->setReservedQuantity(*quantity));
    }
    viewWillAppear();
}

void ZVBRLineItemEditorStockControlSubViewController::warehousePopUpAction()
{
    auto line = lineItem();
    if (!line)
        return;
    const qint64 chosen = zvbrSelectedTag(m_warehousePopUp);
    // IDs are compared as qint64, so a line with no warehouse ID counts as 0. The line is asked to
    // move only on a real change.
    if (chosen != line->warehouseID().toLongLong())
        line->setWarehouseID(chosen);
    // A cancelled move shows the old warehouse again.
    selectLineWarehouse();
    refreshStockButtonTitle();
}

void ZVBRLineItemEditorStockControlSubViewController::selectLineWarehouse()
{
    const auto line = lineItem();
    // An unknown ID gives an empty name, but the ID's tag is still selected through the helper.
    const auto warehouse = ZVBRWarehouse::warehouseWithID(line->warehouseID());
    zvbrSelectItemWithTagOrAddInactive(m_warehousePopUp, line->warehouseID().toLongLong(),
                                       warehouse ? warehouse->name() : QString(), QVariant::fromValue(warehouse));
}

void ZVBRLineItemEditorStockControlSubViewController::refreshStockButtonTitle()
{
    auto line = lineItem();
    auto product = line ? line->productService() : nullptr;
    if (!product || !m_stockViewButton)
        return;
    const QVariant warehouseID = line->warehouseID();
    auto warehouse = ZVBRWarehouse::warehouseWithID(warehouseID);
    // A supplier order shows plain on-hand figures in grey. With 4 here and 10 in total, the
    // buttons read "4 on hand in <name>" and "6 on hand elsewhere". When here is 0 or less, the
    // whole total counts as elsewhere.
    if (isSupplierOrder()) {
        const Decimal here = product->stockQuantityAtWarehouseID(warehouseID);
        const Decimal total = product->totalStockQuantity();
        const Decimal elsewhere = here > Decimal(0) ? total - here : total;
        paintButton(m_stockViewButton,
                    QStringLiteral("%1 on hand in %2")
                        .arg(plain(here), warehouse ? warehouse->name() : QString()),
                    Grey);
        paintButton(m_stockElsewhereButton,
                    QStringLiteral("%1 on hand elsewhere").arg(plain(elsewhere)), Grey);
        return;
    }

    const Decimal available = line->availableStockQuantity();
    const Decimal pending = product->pendingSalesQuantityForWarehouseID(warehouseID);
    Decimal elsewhereAvailable(0);
    Decimal elsewherePending(0);
    // Every other active warehouse is summed, matched by ID as qint64; a warehouse without an ID
    // compares as 0. Only positive availability is added, while pending sales are always added.
    // Availabilities of 3 and −1 with pending sales of 2 and 1 give "3 elsewhere, 3 pending sales"
    // on green.
    for (const auto &other : ZVBRWarehouse::activeWarehouses()) {
        const QVariant otherID
            = other->warehouseID() ? QVariant(*other->warehouseID()) : QVariant();
        if (otherID.toLongLong() == warehouseID.toLongLong())
            continue;
        const Decimal otherAvailable = product->availableStockQuantityForWarehouseID(otherID);
        if (otherAvailable > Decimal(0))
            elsewhereAvailable += otherAvailable;
        elsewherePending += product->pendingSalesQuantityForWarehouseID(otherID);
    }
    const auto [hereTitle, hereColor] = status(available, pending, QStringLiteral("None available"),
                                               QStringLiteral("%1 available"));
    const auto [elsewhereTitle, elsewhereColor]
        = status(elsewhereAvailable, elsewherePending, QStringLiteral("None elsewhere"),
                 QStringLiteral("%1 elsewhere"));
    paintButton(m_stockViewButton, hereTitle, hereColor);
    paintButton(m_stockElsewhereButton, elsewhereTitle, elsewhereColor);
}

void ZVBRLineItemEditorStockControlSubViewController::stockInfoButtonAction()
{
    auto line = lineItem();
    // Without a product, nothing opens; otherwise the product's dialog opens on its Availability
    // tab.
    if (auto product = line ? line->productService() : nullptr)
        product->showEditDialogWithTabViewIdentifier(QStringLiteral("Availability"));
}
