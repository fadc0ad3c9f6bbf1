/*
 * Lists every document of one type created within a date range and drives the table that shows
 * them. The constructor fixes the columns, each a title plus a function that reads a document, and
 * drops those ruled out by the type, stock control, cost rights or the lack of an accounting
 * connector. viewDidLoad then wires the outlets, a ZVBRColumnTableModel that asks cellData and
 * setCellData by row and column, and the header's column menu. The side bar sets the timeframe,
 * search text and won filter, then calls refreshTableData, which reads, filters and orders
 * m_tableData oldest first and reloads the model. Sorting, selection, the menu and export all work
 * from m_tableData and m_columns, so every column number the model and header use is an index into
 * m_columns.
 */
#include "ZVBRDocumentSummaryViewController.h"

#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "DLPObject.h"
#include "GWOpportunity.h"
#include "Interaction.h"
#include "Logging.h"
#include "ZVBRRefusedSave.h"
#include "NSString+ZVKF.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRCSVWriter.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+ReadAhead.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginServices.h"
#include "ZVKFReadSnapshot.h"

#include <QHeaderView>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// The identifier of the only checkable column; the constructor, viewDidLoad, cellData and
// setCellData all find it by this text, so it must equal the identifier given to that column in
// m_columns.
const QString AccountingStatusColumn = QStringLiteral("accountingStatus");

// A strict order by creation date, used only with stable_sort, so documents created at the same
// moment keep their previous relative order.
bool createdEarlier(const std::shared_ptr<ZVBRDocument> &a, const std::shared_ptr<ZVBRDocument> &b)
{
    return a->createDate() < b->createDate();
}

// A missing record gives an empty name, so a document without an opportunity or contact shows a
// blank cell and can match a search only through its other fields.
QString nameOf(const std::shared_ptr<DLPObject> &record)
{
    return record ? record->valueForKey(QStringLiteral("name")).toString() : QString();
}

// The order of two cell values: amounts and dates by value, anything else as folded text.
bool lessThan(const QVariant &a, const QVariant &b)
{
    // The first test that either side passes decides, and the other side is converted to match
    // with toDateTime, toBool or decimalFromVariant, so the order of these checks matters when a
    // column mixes types.
    if (a.metaType().id() == QMetaType::QDateTime || b.metaType().id() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime();
    if (a.metaType().id() == QMetaType::Bool || b.metaType().id() == QMetaType::Bool)
        return a.toBool() < b.toBool();
    // A value that decimalFromVariant cannot read sorts as Decimal().
    if (a.metaType() == QMetaType::fromType<Decimal>() || b.metaType() == QMetaType::fromType<Decimal>())
        return decimalFromVariant(a).value_or(Decimal()) < decimalFromVariant(b).value_or(Decimal());
    // Text is folded with the same zvkfFoldedForSearch the search filter uses before the
    // locale-aware compare.
    return QString::localeAwareCompare(zvkfFoldedForSearch(a.toString()), zvkfFoldedForSearch(b.toString())) < 0;
}

QString exportText(const QVariant &value)
{
    // The table's cells also pass dates through here, so the table and the CSV show the same date
    // text.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return CalendarDay::shortText(date);
    }
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

} // namespace

ZVBRDocumentSummaryViewController::ZVBRDocumentSummaryViewController(unsigned documentType)
    : m_documentType(documentType)
{
    zvbrInitFromNIB(*this);
    setTitle(ZVBRDocument::documentTypeDisplayString(documentType));

    // A column built this way has no sortValue, so it sorts by the value it shows.
    auto column = [](const char *identifier, const char *title,
                     std::function<QVariant(ZVBRDocument &)> value) {
        return Column {QString::fromLatin1(identifier), QString::fromLatin1(title),
                       std::move(value)};
    };
    // This order is the order of the table's columns, the header menu's actions and the CSV
    // fields; Total alone is written out in full to give it a sortValue, total() as a variant, so
    // it sorts by amount and not by its formatted text.
    m_columns = {
        column("estimateNumber", "Number",
               [](ZVBRDocument &d) { return QVariant(d.estimateNumber()); }),
        column("name", "Name", [](ZVBRDocument &d) { return QVariant(d.name()); }),
        column("createDate", "Date", [](ZVBRDocument &d) { return QVariant(d.createDate()); }),
        column("primaryContact.name", "Contact",
               [](ZVBRDocument &d) { return QVariant(nameOf(d.primaryContact())); }),
        column("opportunity.name", "Opportunity",
               [](ZVBRDocument &d) { return QVariant(nameOf(d.opportunity())); }),
        column("statusDisplayString", "Status",
               [](ZVBRDocument &d) { return QVariant(d.statusDisplayString()); }),
        column("stockFulfillmentStatusString", "Fulfilment",
               [](ZVBRDocument &d) { return QVariant(d.stockFulfillmentStatusString()); }),
        column("paymentStatusString", "Payment",
               [](ZVBRDocument &d) { return QVariant(d.paymentStatusString()); }),
        {QStringLiteral("totalString"), QStringLiteral("Total"),
         [](ZVBRDocument &d) { return QVariant(d.totalString()); },
         [](ZVBRDocument &d) { return toVariant(d.total()); }},
        column("accountingStatus", "Sent",
               [](ZVBRDocument &d) { return QVariant(d.accountingStatus()); }),
    };
    // Columns that mean nothing for this type, or that the user may not see, are left out.
    auto drop = [this](const QString &identifier) {
        // Removing an identifier that is not in the list does nothing, which is why fulfilment and
        // payment may be dropped twice below.
        m_columns.erase(std::remove_if(m_columns.begin(), m_columns.end(),
                                       [&](const Column &c) { return c.identifier == identifier; }),
                        m_columns.end());
    };
    if (!ZVBRLocalHelper::stockControlEnabled())
        drop(QStringLiteral("stockFulfillmentStatusString"));
    // Fulfilment and payment are kept only for invoices and supplier orders; for example a quote
    // loses both, and an invoice with stock control off keeps payment only.
    if (documentType != ZVBRDocument::Invoice && documentType != ZVBRDocument::SupplierOrder) {
        drop(QStringLiteral("stockFulfillmentStatusString"));
        drop(QStringLiteral("paymentStatusString"));
    }
    // Supplier orders lose their total and payment columns for a user that currentUserCanViewCosts
    // refuses.
    if (documentType == ZVBRDocument::SupplierOrder
        && !ZVBRLocalHelper::currentUserCanViewCosts()) {
        drop(QStringLiteral("totalString"));
        drop(QStringLiteral("paymentStatusString"));
    }
    // Without an accounting connector the Sent column is left out, and
    // columnIndex(AccountingStatusColumn) then gives -1, which viewDidLoad and setCellData check
    // for.
    if (!ZVBRDocument::accountingConnector())
        drop(AccountingStatusColumn);
}

ZVBRDocumentSummaryViewController::~ZVBRDocumentSummaryViewController() = default;

// A linear search over m_columns; -1 when the identifier was dropped in the constructor, so
// callers must check before using the result as an index.
int ZVBRDocumentSummaryViewController::columnIndex(const QString &identifier) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].identifier == identifier)
            return i;
    }
    return -1;
}

void ZVBRDocumentSummaryViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_addButton = outlet<QToolButton>(QStringLiteral("addButton"));
    m_removeButton = outlet<QToolButton>(QStringLiteral("removeButton"));
    m_sendToAccountingButton = outlet<QPushButton>(QStringLiteral("sendToAccountingButton"));
    m_exportButton = outlet<QPushButton>(QStringLiteral("exportButton"));

    QStringList titles;
    for (const Column &column : std::as_const(m_columns))
        titles.append(column.title);
    // The model holds no data of its own: it asks for the row count and every cell through these
    // callbacks, so m_tableData must only change together with a call to m_model->reload().
    m_model = new ZVBRColumnTableModel(
        titles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, m_tableView);
    // Only the Sent column, when present, gets check boxes; a tick comes back through setSetData
    // to setCellData.
    const int accountingColumn = columnIndex(AccountingStatusColumn);
    if (accountingColumn >= 0)
        m_model->setCheckableColumn(accountingColumn);
    m_model->setSetData([this](int row, int column, const QVariant &value, int role) {
        return setCellData(row, column, value, role);
    });
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editors never open on a cell; the only change the table takes is the Sent check state.
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setWordWrap(false);
    m_tableView->verticalHeader()->hide();
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Columns are sized to the rows in view: sizing them to a year of rows would work out
    // every cell of every row before the first one shows.
    m_tableView->verticalHeader()->setResizeContentsPrecision(0);
    header->setResizeContentsPrecision(0);
    zvbrShareColumnWidths(m_tableView);
    // A header click reorders m_tableData itself through sortByColumn rather than through a proxy
    // model, so row numbers in the view stay indexes into m_tableData.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { sortByColumn(column, order); });

    connect(m_tableView, &QTableView::doubleClicked, this, [this] { showEstimateAction(); });
    // The add and remove buttons are segments 0 and 1 of tableControlAction.
    connect(m_addButton, &QToolButton::clicked, this, [this] { tableControlAction(0); });
    connect(m_removeButton, &QToolButton::clicked, this, [this] { tableControlAction(1); });
    connect(m_sendToAccountingButton, &QPushButton::clicked, this,
            [this] { sendToAccountingAction(); });
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportToCSVAction(); });
    // Held as a QPointer and checked in followSelection, so a button that is absent or already
    // destroyed is skipped.
    QPointer<QPushButton> objectiveButton
        = outlet<QPushButton>(QStringLiteral("showObjectiveButton"));
    connect(objectiveButton, &QPushButton::clicked, this, [this] { showObjectiveAction(); });
    // The actions on the selection are offered only while there is one.
    auto followSelection = [this, objectiveButton] {
        const bool any = m_tableView->selectionModel()->hasSelection();
        m_removeButton->setEnabled(any);
        m_sendToAccountingButton->setEnabled(any);
        if (objectiveButton)
            objectiveButton->setEnabled(any);
    };
    // It runs on each selection change and after each model reset, and once right away so the
    // buttons start disabled while nothing is selected.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            followSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, followSelection);
    followSelection();

    // This must come after setModel, since it reads which header sections exist and are hidden.
    setupHeaderMenu();
}

void ZVBRDocumentSummaryViewController::viewDidAppear()
{
    auto *plugin = ZVBRPluginServices::instance();
    // Without the plugin services instance the name is empty and the button stays hidden, even
    // when a connector exists.
    const QString connectorName = plugin ? plugin->accountingPluginName() : QString();
    if (ZVBRDocument::accountingConnector() && !connectorName.isEmpty()) {
        m_sendToAccountingButton->setText(QStringLiteral("Send to %1...").arg(connectorName));
        m_sendToAccountingButton->show();
    } else {
        m_sendToAccountingButton->hide();
    }
    // Only supplier orders can be added from this table; tableControlAction also ignores segment 0
    // for other types.
    m_addButton->setEnabled(m_documentType == ZVBRDocument::SupplierOrder);
    // Back from another side-bar item the rows are oldest first again, as the header says,
    // whatever column they were sorted by before.
    sortByCreateDate();
}

// Only stores the range; nothing is read again until refreshTableData.
void ZVBRDocumentSummaryViewController::setTimeframeStartDate(const QDateTime &start,
                                                              const QDateTime &end)
{
    m_startDate = start;
    m_endDate = end;
}

void ZVBRDocumentSummaryViewController::refreshTableData()
{
    // Makes sure m_model and m_tableView exist, since the side bar may call this before the view
    // has loaded.
    loadViewIfNeeded();
    // The filters read every row, and the first sizing of the columns the rows in view: a
    // list at a time.
    const ZVKFReadSnapshot snapshot;
    QList<std::shared_ptr<ZVBRDocument>> rows
        = ZVBRDocument::documentsForDocumentType(m_documentType, m_startDate, m_endDate);
    // The parties are read for all rows at once, since both filters below read each document's
    // opportunity and primary contact.
    zvbrReadPartiesOfDocuments(rows);
    // Only documents whose opportunity is in the Won state stay; a document with no opportunity is
    // dropped.
    if (m_wonOppFilterActive) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const auto &document) {
                                      const auto opportunity = document->opportunity();
                                      return !opportunity
                                          || opportunity->opportunityStateType()
                                          != GWOpportunity::Won;
                                  }),
                   rows.end());
    }
    // A document stays when the folded search text is found in its name, number, opportunity name
    // or contact name; for example, part of an estimate number keeps every document whose number
    // contains it.
    if (!m_filterString.isEmpty()) {
        const QString needle = zvkfFoldedForSearch(m_filterString);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&needle](const auto &document) {
                                      for (const QString &text :
                                           {document->name(), document->estimateNumber(),
                                            nameOf(document->opportunity()),
                                            nameOf(document->primaryContact())}) {
                                          if (zvkfFoldedForSearch(text).contains(needle))
                                              return false;
                                      }
                                      return true;
                                  }),
                   rows.end());
    }
    // A refresh always ends oldest first, whatever column the user sorted by, and the header
    // indicator is reset to match.
    std::stable_sort(rows.begin(), rows.end(), createdEarlier);
    m_tableData = rows;
    m_model->reload();
    showCreateDateSortIndicator();
}

void ZVBRDocumentSummaryViewController::sortByCreateDate()
{
    // The selection is taken as documents before the reorder and found again by estimateID
    // afterwards, since rows move with the sort.
    const auto selected = selectedDocuments();
    std::stable_sort(m_tableData.begin(), m_tableData.end(), createdEarlier);
    m_model->reload();
    selectDocuments(selected);
    showCreateDateSortIndicator();
}

void ZVBRDocumentSummaryViewController::showCreateDateSortIndicator()
{
    // The rows are already in that order: the header only shows it.
    const QSignalBlocker quiet(m_tableView->horizontalHeader());
    // The blocker keeps setSortIndicator from emitting sortIndicatorChanged, which would call
    // sortByColumn and sort a second time.
    m_tableView->horizontalHeader()->setSortIndicator(columnIndex(QStringLiteral("createDate")),
                                                      Qt::AscendingOrder);
}

// An out-of-range column gives an invalid QVariant, which the CSV writes as empty text.
QVariant ZVBRDocumentSummaryViewController::valueForColumn(ZVBRDocument &document, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    return m_columns[column].value(document);
}

QVariant ZVBRDocumentSummaryViewController::cellData(int row, int column, int role) const
{
    // Indexes outside the current rows or columns give an empty value.
    if (row < 0 || row >= m_tableData.size() || column < 0 || column >= m_columns.size())
        return {};
    // A paint asks cell by cell: the rows it shows are read a list at a time, their parties
    // (named by key) at the first cell.
    if (ZVKFReadSnapshot::holdUntilEventLoop())
        zvbrReadPartiesOfDocuments(m_tableData);
    const bool accounting = m_columns[column].identifier == AccountingStatusColumn;
    // The Sent column shows only a check box and never text: accountingStatus gives the state, and
    // every other role is empty.
    if (accounting) {
        if (role == Qt::CheckStateRole)
            return m_tableData[row]->accountingStatus() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Other columns answer only DisplayRole, so any other role falls back to the view's defaults.
    if (role != Qt::DisplayRole)
        return {};
    const QVariant value = valueForColumn(*m_tableData[row], column);
    // Dates show as the same short text the export writes.
    if (value.metaType().id() == QMetaType::QDateTime)
        return exportText(value);
    return value;
}

bool ZVBRDocumentSummaryViewController::setCellData(int row, int column, const QVariant &value,
                                                    int role)
{
    // Only a check-state change on the Sent column is taken; with that column dropped, columnIndex
    // gives -1 and every edit returns false.
    if (role != Qt::CheckStateRole || column != columnIndex(AccountingStatusColumn))
        return false;
    // The value is compared with Qt::Checked as an int, so a partially checked state counts as
    // unticked.
    setAccountingStatusForRow(value.toInt() == Qt::Checked, row);
    return true;
}

// After writing the override it is read back: a save the database refused leaves the stored mark,
// so a difference from the requested one is how the refusal is found and reported.
void ZVBRDocumentSummaryViewController::setAccountingStatusForRow(bool sent, int row)
{
    if (row < 0 || row >= m_tableData.size())
        return;
    ZVBRDocument &document = *m_tableData[row];
    // Ticking always writes the override; unticking writes only when the override was set, so a
    // box ticked because of accountingStatus for some other reason stays ticked and nothing is
    // saved.
    if (sent)
        document.setAccountingStatusOverride(true);
    else if (document.accountingStatusOverride())
        document.setAccountingStatusOverride(false);
    else
        return;
    // Refused by the database, the document keeps the mark as stored, and so does its box.
    if (document.accountingStatusOverride() != sent)
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The sent mark could not be saved.")));
}

void ZVBRDocumentSummaryViewController::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const auto selected = selectedDocuments();
    // Each row's key is worked out once, from sortValue when the column has one and otherwise from
    // the shown value, rather than on every comparison.
    QList<std::pair<QVariant, std::shared_ptr<ZVBRDocument>>> keyed;
    for (const auto &document : std::as_const(m_tableData))
        keyed.append({m_columns[column].sortValue ? m_columns[column].sortValue(*document)
                                                  : valueForColumn(*document, column),
                       document});
    // stable_sort keeps equal keys in their current order, so sorting by status after a refresh
    // leaves each status group oldest first; descending swaps the arguments rather than negating
    // the result, which keeps that stability.
    std::stable_sort(keyed.begin(), keyed.end(), [order](const auto &a, const auto &b) {
        return order == Qt::AscendingOrder ? lessThan(a.first, b.first)
                                           : lessThan(b.first, a.first);
    });
    m_tableData.clear();
    for (const auto &entry : keyed)
        m_tableData.append(entry.second);
    m_model->reload();
    // The selection follows its documents to their new rows.
    selectDocuments(selected);
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRDocumentSummaryViewController::selectedDocuments() const
{
    QList<std::shared_ptr<ZVBRDocument>> documents;
    // Before the view has loaded there is no table and so nothing selected.
    if (!m_tableView)
        return documents;
    QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    // Sorting by row makes the result follow the table's order, so first() is the topmost selected
    // document, the one the single-document actions use.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : rows) {
        // A row beyond m_tableData is skipped.
        if (index.row() < m_tableData.size())
            documents.append(m_tableData[index.row()]);
    }
    return documents;
}

void ZVBRDocumentSummaryViewController::selectDocuments(
    const QList<std::shared_ptr<ZVBRDocument>> &documents)
{
    loadViewIfNeeded();
    m_tableView->clearSelection();
    QItemSelection selection;
    for (int row = 0; row < m_tableData.size(); ++row) {
        for (const auto &document : documents) {
            // Documents are matched by estimateID rather than by pointer, so a document read again
            // by a refresh is still found; each match selects its whole row.
            if (document->estimateID() == m_tableData[row]->estimateID())
                selection.select(m_model->index(row, 0),
                                 m_model->index(row, m_model->columnCount() - 1));
        }
    }
    // With an empty selection this leaves nothing selected, for example when none of the documents
    // is still listed.
    m_tableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QList<int> ZVBRDocumentSummaryViewController::visibleColumns() const
{
    QList<int> visible;
    QHeaderView *header = m_tableView->horizontalHeader();
    // Walks the header's visual positions and returns logical indexes, so the export follows the
    // order the columns are shown in and leaves hidden ones out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            visible.append(logical);
    }
    return visible;
}

void ZVBRDocumentSummaryViewController::setupHeaderMenu()
{
    QHeaderView *header = m_tableView->horizontalHeader();
    m_headerMenu = new QMenu(header);
    // One checkable action per column, in m_columns order, so an action's index equals its column;
    // aboutToShow and toggleColumn rely on that.
    for (int column = 0; column < m_columns.size(); ++column) {
        QAction *action = m_headerMenu->addAction(m_columns[column].title);
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        connect(action, &QAction::triggered, this, [this, column] { toggleColumn(column); });
    }
    // The marks follow the columns each time the menu opens.
    connect(m_headerMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction *> actions = m_headerMenu->actions();
        for (int column = 0; column < actions.size(); ++column)
            actions[column]->setChecked(!m_tableView->horizontalHeader()->isSectionHidden(column));
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        header, &QHeaderView::customContextMenuRequested, this,
        [this, header](const QPoint &point) { m_headerMenu->popup(header->mapToGlobal(point)); });
}

void ZVBRDocumentSummaryViewController::toggleColumn(int column)
{
    QHeaderView *header = m_tableView->horizontalHeader();
    if (column < 0 || column >= header->count())
        return;
    // show is true when the column was hidden, so each call flips it.
    const bool show = header->isSectionHidden(column);
    header->setSectionHidden(column, !show);
    // Keeps the menu's mark in step when the call did not come from the menu.
    if (m_headerMenu && column < m_headerMenu->actions().size())
        m_headerMenu->actions()[column]->setChecked(show);
    // A shown column takes its share of the table; a hidden one's room goes to the others.
    zvbrShareColumnWidths(m_tableView);
}

void ZVBRDocumentSummaryViewController::showEstimateAction()
{
    const auto selected = selectedDocuments();
    if (selected.isEmpty())
        return;
    // A weak pointer lets the edit dialog outlive this controller: its completion refreshes the
    // table only if the controller still exists.
    std::weak_ptr<ViewController> self = shared_from_this();
    // With several rows selected only the topmost document is opened.
    selected.first()->showEditDialog([self](qint64) {
        if (auto me = self.lock())
            static_cast<ZVBRDocumentSummaryViewController *>(me.get())->refreshTableData();
    });
}

void ZVBRDocumentSummaryViewController::showObjectiveAction()
{
    const auto selected = selectedDocuments();
    if (selected.isEmpty())
        return;
    // Opens the topmost selected document's objective; a document without one does nothing.
    if (const auto objective = selected.first()->objective())
        objective->showAsSlideOver();
}

void ZVBRDocumentSummaryViewController::sendToAccountingAction()
{
    const auto selected = selectedDocuments();
    // Only the topmost selected document is sent, even when several are selected.
    if (!selected.isEmpty())
        selected.first()->sendToAccountingPlugin();
}

void ZVBRDocumentSummaryViewController::tableControlAction(int segment)
{
    if (segment == 1) {
        const auto selected = selectedDocuments();
        if (selected.isEmpty())
            return;
        // One document is named by its display name and more are counted; for example three
        // selected give "3 documents".
        const QString what = selected.size() == 1
            ? QStringLiteral("\"%1\"").arg(selected.first()->displayName())
            : QStringLiteral("%1 documents").arg(selected.size());
        const auto answer = zvbrRunAlert(zvbrAlertWithTitle(
            QStringLiteral("Delete %1?").arg(what),
            QStringLiteral("The documents and their lines are deleted. This cannot be undone."),
            {QStringLiteral("Delete"), QStringLiteral("Cancel")}));
        // Button 0 is Delete; Cancel or any other answer deletes nothing.
        if (answer.buttonIndex() != 0)
            return;
        // A document that moved stock refuses with its own alert and stays listed; documents
        // the database refuses to delete are told of once.
        ZVBRRefusalTelling telling;
        // Deleting goes on past a refused document, and the table is read again afterwards, so
        // whatever remains stays listed.
        for (const auto &document : selected)
            (void)document->deleteDocument(); // a refusal is told by the document, once here
        refreshTableData();
    } else if (segment == 0 && m_documentType == ZVBRDocument::SupplierOrder) {
        const auto order
            = ZVBRDocument::createDocumentWithType(ZVBRDocument::SupplierOrder, nullptr, nullptr);
        // When no order could be created nothing is opened.
        if (!order)
            return;
        std::weak_ptr<ViewController> self = shared_from_this();
        order->showEditDialog([self](qint64) {
            if (auto me = self.lock())
                static_cast<ZVBRDocumentSummaryViewController *>(me.get())->refreshTableData();
        });
    }
}

bool ZVBRDocumentSummaryViewController::writeCSVToPath(const QString &path, QString *error) const
{
    // The columns are taken once, so the title line and every row have the same fields in the same
    // order.
    const QList<int> visible = visibleColumns();
    // Written aside and renamed into place on close, so a failed export leaves the old file.
    ZVBRCSVWriter writer(path);
    // Every line ends with a delimiter, as files exported before did.
    QStringList titles;
    for (int column : visible)
        titles.append(m_columns[column].title);
    titles.append(QString());
    writer.writeLineOfFields(titles);
    // Rows are written in m_tableData order, so the file follows the table's current sort.
    for (const auto &document : m_tableData) {
        // Writing stops at the first failure; the error is reported after the stream is closed.
        if (writer.hasFailed())
            break;
        QStringList fields;
        for (int column : visible)
            fields.append(exportText(valueForColumn(*document, column)));
        fields.append(QString());
        writer.writeLineOfFields(fields);
    }
    // The stream is closed even after a failure, and true needs both a successful close and no
    // failure while writing; otherwise the writer's errorString fills error.
    const bool closed = writer.closeStream();
    if (closed && !writer.hasFailed())
        return true;
    // error may be null when the caller does not want the text.
    if (error)
        *error = writer.errorString();
    return false;
}

void ZVBRDocumentSummaryViewController::exportToCSVAction()
{
    Interaction::SavePanel panel;
    panel.title = QStringLiteral("Export");
    panel.suggestedName = QStringLiteral("export.csv");
    panel.allowedTypes = {QStringLiteral("csv")};
    const auto path = Interaction::current().runSavePanel(panel);
    // A cancelled panel or an empty path writes nothing.
    if (!path || path->isEmpty())
        return;
    HLOG(QStringLiteral("%1").arg(*path));
    QString error;
    // On failure the path and the writer's error are shown together in one alert; success is only
    // logged.
    if (!writeCSVToPath(*path, &error)) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The export could not be written."),
                                        QStringLiteral("%1\n%2").arg(*path, error),
                                        {QStringLiteral("OK")}));
        return;
    }
    HLOG(QStringLiteral("Export file created at %1...").arg(*path));
}
