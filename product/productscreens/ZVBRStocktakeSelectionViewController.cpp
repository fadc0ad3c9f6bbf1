/*
 * Lists stocktakes in a table and starts, deletes and opens them. refreshTableData reads either
 * all stocktakes or only active ones, depending on the check box. It keeps them in m_tableData and
 * rebuilds the item model in the same order, so a selected table row indexes m_tableData directly.
 * The add and remove buttons go through tableControlAction. The open button and a double click
 * open the selected row. Opening hands a count sheet to the presenter, which shows a dialog by
 * default, and the list is read again when the sheet completes.
 */
#include "ZVBRStocktakeSelectionViewController.h"

#include "Alert+ZVBR.h"
#include "DLImageLibrary.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRAlertPopUp.h"
#include "ZVBRStocktake.h"
#include "ZVBRStocktakeEditViewController.h"
#include "ZVBRWarehouse.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {
QString dateText(const QDateTime &date)
{
    // An invalid date, such as the finalised date of an active stocktake, gives an empty cell.
    return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat) : QString();
}

void showRefusal(const QString &title, const QString &message)
{
    zvbrRunAlert(zvbrAlertWithTitle(title, message, {QStringLiteral("OK")}));
}
} // namespace

ZVBRStocktakeSelectionViewController::ZVBRStocktakeSelectionViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
    setIdentifier(QStringLiteral("ZVBRStocktakeSelectionViewController"));
    m_model = new QStandardItemModel(this);
    // This default presenter can be replaced through setSheetPresenter. Whatever replaces it must
    // call the completion for the list to be read again after a sheet closes.
    m_presenter = [](std::shared_ptr<ZVBRStocktakeEditViewController> sheet, std::function<void(qint64)> completion) {
        zvbrShowAsDialogWithCompletion(std::move(sheet), std::move(completion));
    };
}

ZVBRStocktakeSelectionViewController::~ZVBRStocktakeSelectionViewController() = default;

void ZVBRStocktakeSelectionViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_showFinalisedCheckBox = outlet<QCheckBox>(QStringLiteral("showFinalisedCheckBox"));
    m_tableView->setModel(m_model);
    connect(m_tableView, &QTableView::doubleClicked, this, &ZVBRStocktakeSelectionViewController::doubleClick);
    connect(m_showFinalisedCheckBox, &QCheckBox::toggled, this,
            &ZVBRStocktakeSelectionViewController::showFinalisedCheckBoxAction);
    // The two tool buttons map onto segments 0 and 1 of tableControlAction.
    connect(outlet<QToolButton>(QStringLiteral("addButton")), &QToolButton::clicked, this,
            [this] { tableControlAction(0); });
    connect(outlet<QToolButton>(QStringLiteral("removeButton")), &QToolButton::clicked, this,
            [this] { tableControlAction(1); });
    connect(outlet<QPushButton>(QStringLiteral("openButton")), &QPushButton::clicked, this,
            &ZVBRStocktakeSelectionViewController::doubleClick);
    refreshTableData();
}

void ZVBRStocktakeSelectionViewController::refreshTableData()
{
    // Loading the view first makes sure the check box outlet exists before it is read.
    view();
    m_tableData = m_showFinalisedCheckBox->isChecked() ? ZVBRStocktake::allStocktakes()
                                                       : ZVBRStocktake::activeStocktakes();
    // clear() also removes the header labels, so they are set again on every refresh.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QString(), QStringLiteral("Warehouse"),
                                        QStringLiteral("Started"), QStringLiteral("Finalised")});
    // The first column ("isFinalised") marks a finalised stocktake with a padlock; an active
    // one shows nothing there.
    const QIcon padlock = DLImageLibrary::iconNamed(QStringLiteral("lock-locked"));
    for (const auto &stocktake : std::as_const(m_tableData)) {
        const auto warehouse = stocktake->warehouse();
        // The first column has no text. Only a finalised stocktake gets the padlock icon, along
        // with an accessible label so the mark can be read out.
        auto *finalised = new QStandardItem;
        if (stocktake->isFinalised()) {
            finalised->setIcon(padlock);
            finalised->setData(QStringLiteral("Finalised"), Qt::AccessibleTextRole);
        }
        m_model->appendRow({finalised, new QStandardItem(warehouse ? warehouse->name() : QString()),
                            new QStandardItem(dateText(stocktake->createDate())),
                            new QStandardItem(dateText(stocktake->finalisedDate()))});
    }
    zvbrShareColumnWidths(m_tableView);
}

void ZVBRStocktakeSelectionViewController::showFinalisedCheckBoxAction()
{
    refreshTableData();
}

void ZVBRStocktakeSelectionViewController::tableControlAction(int segment)
{
    // Any segment other than 0 or 1 does nothing.
    if (segment == 0)
        newStocktake();
    else if (segment == 1)
        deleteSelectedStocktake();
}

void ZVBRStocktakeSelectionViewController::selectRow(int row)
{
    view();
    m_tableView->selectRow(row);
}

int ZVBRStocktakeSelectionViewController::selectedRow() const
{
    // Returns -1 before the view is loaded or when nothing is selected. With several rows
    // selected, the first one in selection order is used.
    if (!m_tableView || !m_tableView->selectionModel())
        return -1;
    const auto rows = m_tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ZVBRStocktakeSelectionViewController::newStocktake()
{
    Interaction::Alert alert = zvbrAlertWithTitle(QStringLiteral("Please select a warehouse..."),
                                                  QStringLiteral("Warehouse:"),
                                                  {QStringLiteral("OK"), QStringLiteral("Cancel")});
    ZVBRAlertPopUp popUp;
    for (const auto &warehouse : ZVBRWarehouse::activeWarehouses())
        popUp.addItem(warehouse->name(), QVariant::fromValue(warehouse), warehouse->warehouseID().value_or(0));
    // With no active warehouse the user is refused before any menu is shown.
    if (popUp.items().empty()) {
        showRefusal(QStringLiteral("Error creating new stocktake."), QStringLiteral("There is no active warehouse."));
        return;
    }
    if (const auto defaultWarehouse = ZVBRWarehouse::defaultWarehouse())
        popUp.selectItemWithTag(defaultWarehouse->warehouseID().value_or(0));
    popUp.applyTo(alert);
    const auto answer = zvbrRunAlert(alert);
    // Button 0 is OK. Cancel, or any other way out, ends here without creating anything.
    if (answer.buttonIndex() != 0)
        return;
    const auto chosen = popUp.chosenItem(answer);
    if (!chosen)
        return;
    // At most one active stocktake is allowed per warehouse. The edit sheet checks again on save,
    // because another user may start one in between.
    if (ZVBRStocktake::activeStocktakeForWarehouseID(chosen->tag)) {
        showRefusal(QStringLiteral("Active stocktake exists for warehouse."),
                    QStringLiteral("Please finalise the existing stocktake before starting a new stocktake."));
        return;
    }
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(chosen->tag);
    if (!stocktake) {
        showRefusal(QStringLiteral("Error creating new stocktake."), QStringLiteral("Unknown error."));
        return;
    }
    // A new stocktake opens straight away in its count sheet.
    openStocktake(stocktake);
}

void ZVBRStocktakeSelectionViewController::deleteSelectedStocktake()
{
    const int row = selectedRow();
    // The bounds check also covers a selection that no longer matches m_tableData.
    if (row < 0 || row >= m_tableData.size())
        return;
    const auto stocktake = m_tableData.at(row);
    // The list may be older than the stocktake: whether it may still go is decided on the
    // stored row, under its lock.
    QString reason;
    // The refusal reason comes from the stocktake, with a generic message when it gives none. The
    // list is read again whether or not the delete worked, so it shows what is actually stored.
    if (!stocktake->deleteStocktake(&reason))
        showRefusal(QStringLiteral("Unable to delete stocktake."),
                    reason.isEmpty() ? QStringLiteral("The stocktake could not be deleted.") : reason);
    refreshTableData();
}

void ZVBRStocktakeSelectionViewController::doubleClick()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_tableData.size())
        return;
    openStocktake(m_tableData.at(row));
}

void ZVBRStocktakeSelectionViewController::openStocktake(const std::shared_ptr<ZVBRStocktake> &stocktake)
{
    // A null stocktake gives no sheet, so nothing opens.
    auto sheet = ZVBRStocktakeEditViewController::initWithStocktake(stocktake);
    if (!sheet)
        return;
    // Read again whatever the result: a sheet closed unsaved may have changed the record in memory.
    std::weak_ptr<ViewController> self = weak_from_this();
    m_presenter(sheet, [this, self](qint64) {
        if (self.lock())
            refreshTableData();
    });
}
