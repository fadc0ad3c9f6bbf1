#include "ZVBRTaxesPreferencePanel.h"

#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRReorderableTableModel.h"
#include "ZVBRTax.h"
#include "ZVBRTaxEditDialogController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <algorithm>

namespace {

const QStringList ColumnTitles
    = {QStringLiteral("Name"),      QStringLiteral("Type"),     QStringLiteral("Sales"),
       QStringLiteral("Purchases"), QStringLiteral("Currency"), QStringLiteral("Rate (%)")};
// The one number column, right-aligned, comes last.
constexpr int RateColumnIndex = 5;

} // namespace

ZVBRTaxesPreferencePanel::ZVBRTaxesPreferencePanel()
{
    m_model = new ZVBRReorderableTableModel(
        QString::fromLatin1(DragType), ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    m_model->setDropRow([this](int from, int to) { moveRow(from, to); });
}

ZVBRTaxesPreferencePanel::~ZVBRTaxesPreferencePanel()
{
    if (const auto dialog = editDialog())
        dialog->close();
    // The base class hides the view after this class's rows are gone: the table must not
    // ask for them any more.
    if (m_tableView)
        m_tableView->setModel(nullptr);
}

QTableView *ZVBRTaxesPreferencePanel::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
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

void ZVBRTaxesPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_defaultTaxPopUp = outlet<QComboBox>(QStringLiteral("defaultTaxPopUp"));
    m_addMenu = new QMenu(view());
    m_addMenu->addAction(QStringLiteral("New tax rate..."), this, [this] { newTaxForSender(); });
    m_addMenu->addAction(QStringLiteral("New consolidated tax rate..."), this,
                         [this] { newConsolidatedTaxForSender(); });
    m_tableView->setModel(m_model);
    ZVBRReorderableTableModel::setUpTableForDragging(m_tableView);
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < ColumnTitles.size(); ++column)
        m_tableView->horizontalHeader()->setSectionResizeMode(column,
                                                              QHeaderView::ResizeToContents);
    m_model->setFirstNumberColumn(RateColumnIndex);
    const QStringList segments
        = {QStringLiteral("tableControlAdd"), QStringLiteral("tableControlRemove"),
           QStringLiteral("tableControlEdit")};
    for (int segment = 0; segment < segments.size(); ++segment)
        connect(outlet<QAbstractButton>(segments[segment]), &QAbstractButton::clicked, this,
                [this, segment] { tableControlAction(segment); });
    m_addButton = outlet<QAbstractButton>(segments[0]);
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { tableControlAction(2); });
    connect(m_defaultTaxPopUp, &QComboBox::activated, this, [this] { defaultTaxPopUpAction(); });
    reload();
}

void ZVBRTaxesPreferencePanel::viewWillAppear()
{
    reload();
}

void ZVBRTaxesPreferencePanel::reload()
{
    m_tableData = ZVBRTax::activeTaxes();
    m_model->reload();
    if (!m_defaultTaxPopUp)
        return;
    m_defaultTaxPopUp->clear();
    for (const auto &tax : m_tableData)
        zvbrAddPopUpItem(m_defaultTaxPopUp, tax->name(), QVariant::fromValue(tax),
                         tax->taxID().value_or(-1));
    // A stored default that is no longer listed selects nothing.
    const auto defaultTax = ZVBRTax::defaultTax();
    const int index = defaultTax && defaultTax->taxID()
        ? m_defaultTaxPopUp->findData(*defaultTax->taxID(), ZVBRTagRole)
        : -1;
    m_defaultTaxPopUp->setCurrentIndex(index);
}

QVariant ZVBRTaxesPreferencePanel::cellData(int row, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const auto &tax = m_tableData.at(row);
    const auto yes = [](bool on) { return on ? QStringLiteral("✓") : QString(); };
    switch (column) {
    case 0:
        return tax->name();
    case 1:
        return tax->typeDisplayString();
    case 2:
        return yes(tax->isCollected());
    case 3:
        return yes(tax->isPaid());
    case 4:
        return tax->isConsolidated() ? QString() : tax->currencyCode();
    case RateColumnIndex:
        return ZVBRTaxEditDialogController::percentText(tax->rateAsWholeNumber());
    }
    return {};
}

QList<int> ZVBRTaxesPreferencePanel::selectedRows() const
{
    QList<int> rows;
    if (!m_tableView)
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows()) {
        if (index.row() < m_tableData.size())
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVBRTaxesPreferencePanel::tableControlAction(int segment)
{
    loadViewIfNeeded();
    const QList<int> rows = selectedRows();
    switch (segment) {
    case 0: {
        // Just below the add button, at its left edge.
        const QPoint origin = m_addButton
            ? m_addButton->mapToGlobal(QPoint(4, m_addButton->height() + 5))
            : QCursor::pos();
        m_addMenu->popup(origin, m_addMenu->actions().value(0));
        break;
    }
    case 1:
        if (rows.isEmpty())
            return;
        for (int row : rows) {
            m_tableData.at(row)->setActive(false);
            m_tableData.at(row)->saveChanges();
        }
        reload();
        break;
    case 2:
        if (!rows.isEmpty())
            showEditDialogForTax(m_tableData.at(rows.first()));
        break;
    default:
        break;
    }
}

void ZVBRTaxesPreferencePanel::newTaxForSender()
{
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
    if (!tax)
        return;
    if (const auto open = editDialog()) {
        open->window()->raise();
        return;
    }
    auto dialog = ZVBRTaxEditDialogController::initForTax(tax);
    m_editDialog = dialog;
    QPointer<ZVBRTaxesPreferencePanel> self(this);
    // Read again whatever the result, so the rows never hold edits that were cancelled.
    dialog->runSheetInWindow(view()->window(), [self](qint64) {
        if (self)
            self->reload();
    });
}

std::shared_ptr<ZVBRTaxEditDialogController> ZVBRTaxesPreferencePanel::editDialog() const
{
    const auto dialog = m_editDialog.lock();
    return dialog && dialog->isRunning() ? dialog : nullptr;
}

void ZVBRTaxesPreferencePanel::defaultTaxPopUpAction()
{
    const auto tax
        = zvbrSelectedRepresentedObject(m_defaultTaxPopUp).value<std::shared_ptr<ZVBRTax>>();
    if (tax)
        tax->setAsDefaultTax();
}

void ZVBRTaxesPreferencePanel::moveRow(int from, int to)
{
    if (!zvbrMoveDroppedRecord(m_tableData, from, to))
        return;
    m_model->reload();
    for (int i = 0; i < m_tableData.size(); ++i) {
        m_tableData.at(i)->setDisplayOrder(i);
        m_tableData.at(i)->saveChanges();
    }
    if (m_tableView)
        m_tableView->selectRow(from < to ? to - 1 : to);
}
