/*
 * Lists the active taxes in the "Tax Rates" preference panel, built on the configuration list
 * panel. The constructor supplies the fetch and the columns. The add button pops up a menu for a
 * plain or a consolidated tax, and new and existing taxes alike are edited in a
 * ZVBRTaxEditDialogController. After each table refresh the default tax pop-up is refilled from
 * the listed taxes, and a choice made in it is stored as the default. Taxes made inactive are
 * passed on so that documents still using them are reported.
 */
#include "ZVBRTaxesPreferencePanel.h"

#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ZVBRTax.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRTaxEditDialogController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

namespace {
using Item = ZVBRConfigurationListItemOf<ZVBRTax>;

// Flag columns show a check mark or stay blank.
QString tick(bool on)
{
    return on ? QStringLiteral("✓") : QString();
}
} // namespace

ZVBRTaxesPreferencePanel::ZVBRTaxesPreferencePanel()
    : ZVBRConfigurationListPreferencePanel(QString::fromLatin1(DragType),
                                           [] { return Item::wrap(ZVBRTax::activeTaxes()); })
{
    addColumn(QStringLiteral("Type"),
              [](const ItemPtr &item) { return Item::recordOf(item)->typeDisplayString(); });
    addColumn(QStringLiteral("Sales"),
              [](const ItemPtr &item) { return tick(Item::recordOf(item)->isCollected()); });
    addColumn(QStringLiteral("Purchases"),
              [](const ItemPtr &item) { return tick(Item::recordOf(item)->isPaid()); });
    addColumn(QStringLiteral("Currency"), [](const ItemPtr &item) {
        const auto tax = Item::recordOf(item);
        return tax->isConsolidated() ? QString() : tax->currencyCode();
    });
    addColumn(
        QStringLiteral("Rate (%)"),
        [](const ItemPtr &item) {
            return ZVBRTaxEditDialogController::percentText(
                Item::recordOf(item)->rateAsWholeNumber());
        },
        Qt::AlignRight);
    // Edit opens the first of several selected taxes.
    setEditsFirstSelectedRow(true);
}

QList<std::shared_ptr<ZVBRTax>> ZVBRTaxesPreferencePanel::taxes() const
{
    return records<ZVBRTax>();
}

QComboBox *ZVBRTaxesPreferencePanel::defaultTaxPopUp()
{
    loadViewIfNeeded();
    return m_defaultTaxPopUp;
}

QMenu *ZVBRTaxesPreferencePanel::addMenu()
{
    loadViewIfNeeded();
    return m_addMenu;
}

std::shared_ptr<ZVBRTaxEditDialogController> ZVBRTaxesPreferencePanel::taxDialog() const
{
    // Null when editDialog gives no dialog or a dialog of another kind.
    return std::dynamic_pointer_cast<ZVBRTaxEditDialogController>(editDialog());
}

void ZVBRTaxesPreferencePanel::viewDidLoad()
{
    ZVBRConfigurationListPreferencePanel::viewDidLoad();
    m_defaultTaxPopUp = outlet<QComboBox>(QStringLiteral("defaultTaxPopUp"));
    m_addButton = outlet<QAbstractButton>(QStringLiteral("addButton"));
    m_addMenu = new QMenu(view());
    m_addMenu->addAction(QStringLiteral("New tax rate..."), this, [this] { newTaxForSender(); });
    m_addMenu->addAction(QStringLiteral("New consolidated tax rate..."), this,
                         [this] { newConsolidatedTaxForSender(); });
    // The name takes the room the short columns leave.
    zvbrShareColumnWidths(tableView(), 0);
    connect(m_defaultTaxPopUp, &QComboBox::activated, this, [this] { defaultTaxPopUpAction(); });
}

void ZVBRTaxesPreferencePanel::didRefreshTableData()
{
    // Before viewDidLoad has set the pop-up, there is nothing to fill.
    if (!m_defaultTaxPopUp)
        return;
    m_defaultTaxPopUp->clear();
    for (const auto &tax : taxes())
        zvbrAddPopUpItem(m_defaultTaxPopUp, tax->name(), QVariant::fromValue(tax),
                         tax->taxID().value_or(-1));
    // A stored default that is no longer listed selects nothing.
    const auto defaultTax = ZVBRTax::defaultTax();
    // A default without an ID could match the -1 tag of an unsaved tax, so it is skipped and
    // nothing is selected.
    const int index = defaultTax && defaultTax->taxID()
        ? m_defaultTaxPopUp->findData(*defaultTax->taxID(), ZVBRTagRole)
        : -1;
    m_defaultTaxPopUp->setCurrentIndex(index);
}

void ZVBRTaxesPreferencePanel::didDeactivateRecords(const QList<ItemPtr> &records)
{
    QList<std::shared_ptr<ZVBRTax>> taxes;
    for (const auto &item : records)
        taxes.append(Item::recordOf(item));
    ZVBRTaxEditDialogController::tellDocumentsKeepingRates(taxes);
}

void ZVBRTaxesPreferencePanel::addButtonAction()
{
    // Just below the add button, at its left edge.
    const QPoint origin = m_addButton
        ? m_addButton->mapToGlobal(QPoint(4, m_addButton->height() + 5))
        : QCursor::pos();
    // The first action is placed at the given point, so the menu opens with "New tax rate..."
    // under it.
    m_addMenu->popup(origin, m_addMenu->actions().value(0));
}

void ZVBRTaxesPreferencePanel::newTaxForSender()
{
    // The new tax is not stored here; the edit dialog stores it when it is saved.
    showEditDialogForTax(std::make_shared<ZVBRTax>());
}

void ZVBRTaxesPreferencePanel::newConsolidatedTaxForSender()
{
    auto tax = std::make_shared<ZVBRTax>();
    tax->setIsConsolidated(true);
    showEditDialogForTax(tax);
}

void ZVBRTaxesPreferencePanel::showEditDialogForTax(const std::shared_ptr<ZVBRTax> &tax)
{
    loadViewIfNeeded();
    if (tax)
        openEditDialog(std::make_shared<Item>(tax));
}

std::shared_ptr<ZVBRDialogController>
ZVBRTaxesPreferencePanel::editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item)
{
    // No item, or an item without a tax, gets a new empty tax, so the dialog always has a tax to
    // edit.
    const auto tax = item ? Item::recordOf(item) : nullptr;
    return ZVBRTaxEditDialogController::initForTax(tax ? tax : std::make_shared<ZVBRTax>());
}

void ZVBRTaxesPreferencePanel::defaultTaxPopUpAction()
{
    const auto tax
        = zvbrSelectedRepresentedObject(m_defaultTaxPopUp).value<std::shared_ptr<ZVBRTax>>();
    // An empty selection or a stored default ends here; only a refused save is reported, and then
    // the pop-up is refilled.
    if (!tax || tax->setAsDefaultTax())
        return;
    zvbrTellRefusedSave(QStringLiteral("The default tax could not be saved."));
    // The pop-up shows the default as stored.
    didRefreshTableData();
}
