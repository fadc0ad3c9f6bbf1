// The document editor's line tab: the line table and its model, totals, currency, opening the
// line editor, and dragging rows into a new order.
#include "ZVBRDocumentEditLineItemsViewController.h"

#include "CalendarDay.h"
#include "Decimal.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentLineItemTableCellView.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemBulkEditViewController.h"
#include "ZVBRLineItemCurrencyRateViewController.h"
#include "ZVBRLineItemEditorSubViewController.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"
#include "ZVKFReadSnapshot.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QToolButton>
#include <QUuid>
#include <algorithm>

namespace {

// Key paths of the columns that removeColumns and tableViewDisplayText treat specially. Each must
// equal an identifier the form lists, or removing it does nothing and it is shown like any other
// column.
const QString PendingQuantity = QStringLiteral("pendingQuantity");
const QString ReservedQuantity = QStringLiteral("reservedQuantity");
const QString ActivityWorker = QStringLiteral("derivedActivityUser.contact.name");
const QString ActivityDate = QStringLiteral("derivedActivityDate");
const QString Markup = QStringLiteral("markup");
const QString EffectiveMargin = QStringLiteral("effectiveMargin");
const QString SalePrice = QStringLiteral("salePriceString");
const QString CostRate = QStringLiteral("cachedCostOfGoodsCurrencyRate");
const QString SalesRate = QStringLiteral("cachedSalesCurrencyRate");
const QString CostOfGoods = QStringLiteral("costOfGoodsString");
const QString Subtotal = QStringLiteral("subtotalString");
const QString Discount = QStringLiteral("discountInDollarsString");
const QString Freight = QStringLiteral("freightInSalesCurrencyString");
const QString Total = QStringLiteral("totalString");
const QString TaxTotal = QStringLiteral("taxTotalString");
const QString TotalIncludingTaxes = QStringLiteral("totalIncludingTaxesString");

// JSON keys of the drag payload that writeRowsWithIndexes writes and readPayload reads.
const QString OwnerKey = QStringLiteral("owner");
const QString RowsKey = QStringLiteral("rows");

// Reads a drag payload: the table it came from and the rows it names; nullopt when garbled.
struct DragPayload
{
    // The drag identity of the tab whose table the rows came from (its m_dragOwner).
    QString owner;
    // Row indexes in that table, ascending once readPayload returns.
    QList<int> rows;
};

// Any flaw rejects the whole payload: a missing format, bad JSON, a non-object, an owner that is
// not a string, or rows that are not an array. An empty row list is rejected as well.
std::optional<DragPayload> readPayload(const QMimeData *data)
{
    const QString type = QString::fromLatin1(ZVBRDocumentEditLineItemsViewController::DragType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(data->data(type), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonObject object = json.object();
    if (!object.value(OwnerKey).isString() || !object.value(RowsKey).isArray())
        return std::nullopt;
    DragPayload payload;
    payload.owner = object.value(OwnerKey).toString();
    for (const QJsonValue &row : object.value(RowsKey).toArray()) {
        if (!row.isDouble())
            return std::nullopt;
        const double value = row.toDouble();
        // Each row must be a whole number from 0 to INT_MAX, so 2.5 or -1 rejects the whole
        // payload. Sorting afterwards makes rows.first() the smallest dragged row.
        if (value != double(qint64(value)) || value < 0 || value > double(std::numeric_limits<int>::max()))
            return std::nullopt;
        payload.rows.append(int(value));
    }
    if (payload.rows.isEmpty())
        return std::nullopt;
    std::sort(payload.rows.begin(), payload.rows.end());
    return payload;
}

// Right alignment goes to every column except the four text ones, so an identifier not in this
// list counts as a number column.
bool isNumberColumn(const QString &identifier)
{
    static const QStringList texts{QStringLiteral("name"), QStringLiteral("idCode"), ActivityWorker,
                                   ActivityDate};
    return !texts.contains(identifier);
}

} // namespace

// The line table's model: rows are the tab's lines, columns the key paths the tab kept.
class ZVBRDocumentEditLineItemsViewController::TableModel : public QAbstractTableModel
{
public:
    explicit TableModel(ZVBRDocumentEditLineItemsViewController *tab)
        : QAbstractTableModel(tab)
        , m_tab(tab)
    { }

    void reload()
    {
        // A full reset makes the view read the row count again after m_tableData was replaced.
        beginResetModel();
        endResetModel();
    }
    // m_columns may only change between these two calls, which bracket removeColumn's edit as one
    // reset.
    void columnsWillChange() { beginResetModel(); }
    void columnsDidChange() { endResetModel(); }
    bool beginMove(int source, int destination)
    {
        // Returns Qt's verdict: Qt refuses to move a row onto itself or just below itself, cases
        // acceptDrop already skips.
        return beginMoveRows(QModelIndex(), source, source, QModelIndex(), destination);
    }
    void endMove() { endMoveRows(); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat: a valid parent has no children.
        return parent.isValid() ? 0 : m_tab->numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_tab->m_columns.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only horizontal sections have titles; vertical headers and sections past the columns get
        // nothing.
        if (orientation != Qt::Horizontal || section < 0 || section >= m_tab->m_columns.size())
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_tab->m_columns.at(section).title;
        return QVariant();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index past the kept columns, for instance during a column reset, shows nothing.
        if (!index.isValid() || index.column() >= m_tab->m_columns.size())
            return QVariant();
        const QString &identifier = m_tab->m_columns.at(index.column()).identifier;
        if (role == Qt::DisplayRole) {
            // A paint asks cell by cell: the lines it shows are read a list at a time.
            ZVKFReadSnapshot::holdUntilEventLoop();
            return m_tab->tableViewDisplayText(identifier, index.row());
        }
        // Alignment follows isNumberColumn; other roles fall through to the empty QVariant.
        if (role == Qt::TextAlignmentRole && isNumberColumn(identifier))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Drops land between rows; the invalid index stands for "after the last row".
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(DragType)}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        // The view passes one index per selected cell, so a row selected across six columns
        // arrives six times; it is kept once.
        QList<int> rows;
        for (const QModelIndex &index : indexes)
            if (index.isValid() && !rows.contains(index.row()))
                rows.append(index.row());
        return m_tab->writeRowsWithIndexes(rows);
    }
    // Rows leave only as a move, but a drop is accepted as move or copy, and acceptDrop reorders
    // the same way for both.
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const override
    {
        return m_tab->validateDrop(data, dropRow(row, parent));
    }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent) override
    {
        // IgnoreAction has nothing to apply and is reported as handled.
        if (action == Qt::IgnoreAction)
            return true;
        return m_tab->acceptDrop(data, dropRow(row, parent));
    }

private:
    // A drop onto a row goes before it; a drop below the last row goes to the end.
    int dropRow(int row, const QModelIndex &parent) const
    {
        // Dropping between rows 1 and 2 gives row 2. Dropping on row 3 gives its parent index and
        // so row 3, placing the line before it. Dropping below the last of 5 rows gives row -1
        // with no parent, and so 5.
        if (row >= 0)
            return row;
        if (parent.isValid())
            return parent.row();
        return rowCount();
    }

    // A plain back pointer; the tab deletes the model in its own destructor, so the model never
    // outlives it.
    ZVBRDocumentEditLineItemsViewController *m_tab;
};

// A new random drag identity per tab makes validateDrop refuse rows dragged from another tab's
// table, whose indexes name another document's lines.
ZVBRDocumentEditLineItemsViewController::ZVBRDocumentEditLineItemsViewController(
    std::shared_ptr<ZVBRDocument> document, std::weak_ptr<ZVBRDialogController> dialogController)
    : m_document(std::move(document))
    , m_dialogController(std::move(dialogController))
    , m_dragOwner(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The tab identifies and titles itself "Line Items".
    setIdentifier(QStringLiteral("Line Items"));
    setTitle(QStringLiteral("Line Items"));
    zvbrInitFromNIB(*this);
    // Without a document no currency formatter is set here; viewWillAppear and
    // currencyPopUpDidChange set it again from the document's code.
    if (m_document)
        m_currencyFormatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode());
}

// Only windows registered as ClosesWithTab are closed, and only those whose weak pointer still
// resolves. StoresItself windows finish on their own, and their completions check a QPointer to
// this tab first.
ZVBRDocumentEditLineItemsViewController::~ZVBRDocumentEditLineItemsViewController()
{
    // Windows that hand their work to this tab must not outlive it.
    for (const auto &opened : std::as_const(m_closingWithTab))
        if (const auto dialog = opened.lock())
            dialog->close();
    // The base class hides the view after this part is gone: the table and its header must
    // not read the rows or call back into this part then.
    if (m_tableView) {
        // Disconnecting, detaching the model and then deleting it, in that order, keeps the view
        // from reading a deleted model; nulling m_model makes refreshViewElements return early.
        m_tableView->horizontalHeader()->disconnect(this);
        m_tableView->disconnect(this);
        m_tableView->setModel(nullptr);
    }
    if (m_currencyPopUp)
        m_currencyPopUp->disconnect(this);
    delete m_model;
    m_model = nullptr;
}

// ---- Outlets

QTableView *ZVBRDocumentEditLineItemsViewController::tableView()
{
    // The outlet accessors load the view first, so they work before the tab was ever shown.
    loadViewIfNeeded();
    return m_tableView;
}

QToolButton *ZVBRDocumentEditLineItemsViewController::segment(int segment)
{
    loadViewIfNeeded();
    // An index outside the four buttons gives nullptr instead of failing.
    return segment >= 0 && segment < m_segments.size() ? m_segments.at(segment).data() : nullptr;
}

QComboBox *ZVBRDocumentEditLineItemsViewController::currencyPopUp()
{
    loadViewIfNeeded();
    return m_currencyPopUp;
}

QGroupBox *ZVBRDocumentEditLineItemsViewController::totalsBox()
{
    loadViewIfNeeded();
    return m_totalsBox;
}

QGroupBox *ZVBRDocumentEditLineItemsViewController::profitabilityBox()
{
    loadViewIfNeeded();
    return m_profitabilityBox;
}

QLabel *ZVBRDocumentEditLineItemsViewController::label(const QString &outletName)
{
    loadViewIfNeeded();
    return optionalOutlet<QLabel>(outletName);
}

// Model order, hidden columns included, after removeColumns took out the ones this document or
// user does not get.
QStringList ZVBRDocumentEditLineItemsViewController::columnIdentifiers() const
{
    QStringList identifiers;
    for (const Column &column : m_columns)
        identifiers << column.identifier;
    return identifiers;
}

// Visual order as the user arranged it, hidden sections skipped; the bound check drops any header
// section without a kept column.
QStringList ZVBRDocumentEditLineItemsViewController::visibleColumnIdentifiers()
{
    QStringList identifiers;
    QHeaderView *header = tableView()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical) && logical < m_columns.size())
            identifiers << m_columns.at(logical).identifier;
    }
    return identifiers;
}

QString ZVBRDocumentEditLineItemsViewController::autosaveName()
{
    // The layout is kept per document type, shared by every document of that type; without a
    // document the type reads as 0.
    const unsigned type = m_document ? m_document->documentTypeCode() : 0;
    return QString::fromLatin1(AutosaveNameFormat).arg(type);
}

int ZVBRDocumentEditLineItemsViewController::columnIndex(const QString &identifier) const
{
    // A linear search by identifier, with -1 for a column that is absent or was removed.
    for (int column = 0; column < m_columns.size(); ++column)
        if (m_columns.at(column).identifier == identifier)
            return column;
    return -1;
}

// ---- Loading and appearing

void ZVBRDocumentEditLineItemsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    m_totalsBox = outlet<QGroupBox>(QStringLiteral("totalsBox"));
    m_profitabilityBox = outlet<QGroupBox>(QStringLiteral("profitabilityBox"));
    m_subtotalLabel = outlet<QLabel>(QStringLiteral("subtotalLabel"));
    m_taxesLabel = outlet<QLabel>(QStringLiteral("taxesLabel"));
    m_totalLabel = outlet<QLabel>(QStringLiteral("totalLabel"));
    m_costOfGoodsLabel = outlet<QLabel>(QStringLiteral("costOfGoodsLabel"));
    m_discountLabel = outlet<QLabel>(QStringLiteral("discountLabel"));
    m_profitPercentageLabel = outlet<QLabel>(QStringLiteral("profitPercentageLabel"));
    m_profitLabel = outlet<QLabel>(QStringLiteral("profitLabel"));
    // Each button's place in this list is the index it passes to tableControlAction, which
    // compares it with AddSegment, RemoveSegment, ActionsSegment and CurrencyRatesSegment, so the
    // order matters.
    for (const char *name : {"addSegment", "removeSegment", "actionsSegment", "currencyRatesSegment"})
        m_segments.append(outlet<QToolButton>(QString::fromLatin1(name)));
    for (int index = 0; index < m_segments.size(); ++index)
        connect(m_segments.at(index), &QToolButton::clicked, this, [this, index] { tableControlAction(index); });

    // The form names the columns (key paths of a line) and their titles.
    const QStringList identifiers = m_tableView->property("columnIdentifiers").toStringList();
    const QStringList titles = m_tableView->property("columnTitles").toStringList();
    // A column without a title is titled by its identifier: five identifiers and four titles leave
    // the fifth column showing its key path.
    for (int column = 0; column < identifiers.size(); ++column)
        m_columns.append({identifiers.at(column), column < titles.size() ? titles.at(column) : identifiers.at(column)});

    // The model must exist before refreshViewElements, which returns early without it.
    m_model = new TableModel(this);
    m_tableView->setModel(m_model);
    m_tableView->setDragEnabled(true);
    m_tableView->setAcceptDrops(true);
    // The viewport receives the drops, so it must accept them as well as the table.
    m_tableView->viewport()->setAcceptDrops(true);
    m_tableView->setDropIndicatorShown(true);
    // A double click edits whatever is selected: one line in the line editor, several in the bulk
    // editor.
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { showLineItemEditView(); });

    refreshViewElements();

    m_currencyPopUp->clear();
    // Each item carries its currency code as data, which findData and currentData look up later.
    for (const auto &currency : ZVBRCurrency::offeredCurrencies())
        m_currencyPopUp->addItem(currency->currencyCode(), currency->currencyCode());
    connect(m_currencyPopUp, &QComboBox::activated, this, [this] { currencyPopUpDidChange(); });

    buildAddMenu();
    buildActionsMenu();
    // Removal comes first because it shifts column indexes. The form's hidden columns come next,
    // and the saved layout last so it overrides them; the header menu is built only after that,
    // from the columns and states left.
    removeColumns();
    for (const QString &hidden : m_tableView->property("hiddenColumnIdentifiers").toStringList())
        if (const int column = columnIndex(hidden); column >= 0)
            m_tableView->horizontalHeader()->setSectionHidden(column, true);
    restoreColumnLayout();
    // The lines' names take the room the figures leave.
    zvbrShareColumnWidths(m_tableView, columnIndex(QStringLiteral("name")));
    setupHeaderMenu(m_tableView);
    QHeaderView *header = m_tableView->horizontalHeader();
    // The user puts the columns in the order of their choice; the layout keeps it.
    header->setSectionsMovable(true);
    // Every resize and move is saved, except while restoreColumnLayout runs, which blocks
    // saveColumnLayout.
    connect(header, &QHeaderView::sectionResized, this, [this] { saveColumnLayout(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { saveColumnLayout(); });
}

void ZVBRDocumentEditLineItemsViewController::buildAddMenu()
{
    m_addMenu = new QMenu(m_tableView);
    m_addMenu->addAction(QStringLiteral("Add existing product/service..."), this,
                         [this] { addProductLineItemAction(); });
    m_addMenu->addAction(QStringLiteral("Add custom product/service..."), this,
                         [this] { addCustomProductLineItemAction(); });
    // Sets of saved lines are offered for every document except supplier orders, including when
    // there is no document.
    if (!m_document || !m_document->isSupplierOrder()) {
        m_addMenu->addSeparator();
        m_addMenu->addAction(QStringLiteral("Add line items from saved set..."), this,
                             [this] { addLineItemFromSetAction(); });
    }
}

void ZVBRDocumentEditLineItemsViewController::buildActionsMenu()
{
    m_actionsMenu = new QMenu(m_tableView);
    const unsigned type = m_document ? m_document->documentTypeCode() : 0;
    const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
    // Adds an entry that calls the given member function on this tab.
    const auto add = [this](const char *title, void (ZVBRDocumentEditLineItemsViewController::*action)()) {
        m_actionsMenu->addAction(QString::fromLatin1(title), this, [this, action] { (this->*action)(); });
    };
    if (type == ZVBRDocument::Quote)
        add("Set quote as won...", &ZVBRDocumentEditLineItemsViewController::quoteIsWonAction);
    if (type == ZVBRDocument::Quote
        && ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_OrderAcknowledgement")))
        add("Acknowledge order...", &ZVBRDocumentEditLineItemsViewController::acknowledgeOrderAction);
    if (type == ZVBRDocument::SalesOrder) {
        add("Reserve available stock...", &ZVBRDocumentEditLineItemsViewController::reserveAvailableStockAction);
        add("Create supplier order...", &ZVBRDocumentEditLineItemsViewController::createSupplierOrderAction);
    }
    if (type == ZVBRDocument::Invoice && stockControl) {
        add("Fulfill all pending stock...", &ZVBRDocumentEditLineItemsViewController::fulfillAllStockAction);
        add("Fulfill all available stock...", &ZVBRDocumentEditLineItemsViewController::fulfillAvailableStockAction);
    }
    if (type == ZVBRDocument::Invoice && ZVBRDocument::rightsUsageConnector())
        add("Refresh additional usage fees...", &ZVBRDocumentEditLineItemsViewController::refreshAdditionalUsageFees);
    if (type == ZVBRDocument::SupplierOrder)
        add("Receive stock...", &ZVBRDocumentEditLineItemsViewController::receiveStockAction);
    // Every type except supplier orders gets "Save as line item set...", after a separator when
    // other entries came before it.
    if (type != ZVBRDocument::SupplierOrder) {
        if (!m_actionsMenu->isEmpty())
            m_actionsMenu->addSeparator();
        add("Save as line item set...", &ZVBRDocumentEditLineItemsViewController::saveAsLineItemSetAction);
    }
    // An empty menu leaves the actions button disabled in viewWillAppear.
    m_actionsMenuAttached = !m_actionsMenu->isEmpty();
}

void ZVBRDocumentEditLineItemsViewController::removeColumn(const QString &identifier)
{
    // An absent identifier is skipped, so removing a column twice, or one the form never listed,
    // is harmless.
    const int column = columnIndex(identifier);
    if (column < 0)
        return;
    m_model->columnsWillChange();
    m_columns.removeAt(column);
    m_model->columnsDidChange();
}

void ZVBRDocumentEditLineItemsViewController::removeColumns()
{
    const unsigned type = m_document ? m_document->documentTypeCode() : 0;
    const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
    const bool supplierOrder = type == ZVBRDocument::SupplierOrder;
    // Pending quantity stays only with stock control, and only for sales orders, invoices and
    // supplier orders; reserved quantity only for sales orders with stock control.
    if (!(stockControl
          && (type == ZVBRDocument::SalesOrder || type == ZVBRDocument::Invoice || supplierOrder)))
        removeColumn(PendingQuantity);
    if (!(stockControl && type == ZVBRDocument::SalesOrder))
        removeColumn(ReservedQuantity);
    if (type != ZVBRDocument::Invoice) {
        removeColumn(ActivityWorker);
        removeColumn(ActivityDate);
    }
    // Supplier orders lose markup, margin, sale price and both rates, and the profitability box is
    // hidden.
    if (supplierOrder) {
        for (const QString &identifier : {Markup, EffectiveMargin, SalePrice, CostRate, SalesRate})
            removeColumn(identifier);
        m_profitabilityBox->setHidden(true);
    }
    // A user who may not see costs loses the cost column and the profitability box; on a supplier
    // order every money column and the totals box go too, otherwise markup and margin.
    if (!ZVBRLocalHelper::currentUserCanViewCosts()) {
        removeColumn(CostOfGoods);
        m_profitabilityBox->setHidden(true);
        if (supplierOrder) {
            for (const QString &identifier : {Subtotal, Discount, Freight, Total, TaxTotal, TotalIncludingTaxes})
                removeColumn(identifier);
            m_totalsBox->setHidden(true);
        } else {
            removeColumn(Markup);
            removeColumn(EffectiveMargin);
        }
    }
}

void ZVBRDocumentEditLineItemsViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    if (!m_document)
        return;
    const QString code = m_document->currencyCode();
    // A currency that is not offered leaves the pop-up on its previous selection.
    const int item = m_currencyPopUp->findData(code);
    if (item >= 0)
        m_currencyPopUp->setCurrentIndex(item);
    m_currencyFormatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code);
    refreshViewElements();
    // A locked document disables adding, removing, changing currency and dragging; the
    // currency-rate view stays open to it.
    const bool editable = !m_document->isLocked();
    m_segments.at(AddSegment)->setEnabled(editable);
    m_segments.at(RemoveSegment)->setEnabled(editable);
    m_currencyPopUp->setEnabled(editable);
    m_tableView->setDragEnabled(editable);
    m_segments.at(ActionsSegment)->setEnabled(m_actionsMenuAttached);
    m_segments.at(CurrencyRatesSegment)->setEnabled(true);
}

// ---- Rows and totals

void ZVBRDocumentEditLineItemsViewController::refreshViewElements()
{
    // Before the view loads, or once the destructor nulled the model, there is nothing to refresh.
    if (!isViewLoaded() || !m_model)
        return;
    // The lines and the totals over them: one read of the lines' records.
    const ZVKFReadSnapshot snapshot;
    // The list is replaced before the reset, so the model reads the new lines; without a document
    // the table is empty and the labels keep what they had.
    m_tableData = m_document ? m_document->lineItems() : QList<std::shared_ptr<ZVBRLineItem>>();
    m_model->reload();
    if (!m_document)
        return;

    // The formatter is built from the document's current code, so the totals follow a currency
    // change at once.
    const ZVBRNumberFormatter formatter
        = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode());
    m_subtotalLabel->setText(formatter.stringFromNumber(m_document->subtotal()));
    m_taxesLabel->setText(formatter.stringFromNumber(m_document->taxTotal()));
    m_totalLabel->setText(formatter.stringFromNumber(m_document->total()));
    // The profit figures are left as they are while their box is hidden.
    if (m_profitabilityBox->isHidden())
        return;
    m_costOfGoodsLabel->setText(formatter.stringFromNumber(m_document->costOfGoodsTotal()));
    m_discountLabel->setText(formatter.stringFromNumber(m_document->discountTotal()));
    m_profitPercentageLabel->setText(
        ZVBRLineItemEditorSubViewController::percentString(m_document->effectiveMargin()));
    m_profitLabel->setText(formatter.stringFromNumber(m_document->profitTotal()));
}

QVariant ZVBRDocumentEditLineItemsViewController::tableViewObjectValue(const QString &columnIdentifier,
                                                                        int row) const
{
    // A row outside the kept lines reads as an invalid value.
    if (row < 0 || row >= m_tableData.size())
        return QVariant();
    return KVC::valueForKeyPath(KVC::wrap(m_tableData.at(row)), columnIdentifier);
}

QString ZVBRDocumentEditLineItemsViewController::tableViewDisplayText(const QString &columnIdentifier,
                                                                       int row) const
{
    const QVariant value = tableViewObjectValue(columnIdentifier, row);
    // Markup and margin are shown as percentages before anything else. Dates are shown as short
    // days.
    if (columnIdentifier == Markup || columnIdentifier == EffectiveMargin)
        return ZVBRLineItemEditorSubViewController::percentString(decimalFromVariant(value));
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        return CalendarDay::shortText(date);
    }
    // A value given as a string stays as written, even one that would read as a number. Rates use
    // the currency-rate format, other numbers the quantity format, with the line's unit only for
    // pending and reserved stock.
    if (const auto number = decimalFromVariant(value); number && value.metaType().id() != QMetaType::QString) {
        if (columnIdentifier == CostRate || columnIdentifier == SalesRate)
            return ZVBRLocalHelper::currencyRateString(*number);
        // Pending and reserved stock count in the line's own unit, as its units do.
        const bool stock = columnIdentifier == PendingQuantity || columnIdentifier == ReservedQuantity;
        return ZVBRLocalHelper::quantityString(*number, stock ? m_tableData.at(row)->unitName() : QString());
    }
    // Everything else, an invalid value included, is shown as its text.
    return value.toString();
}

// ---- Segmented control, currency, double click

void ZVBRDocumentEditLineItemsViewController::tableControlAction(int segment)
{
    QToolButton *button = this->segment(segment);
    // A disabled button does nothing, even when it is called directly.
    if (!button || !button->isEnabled())
        return;
    QMenu *menu = segment == AddSegment ? m_addMenu : (segment == ActionsSegment ? actionsMenu() : nullptr);
    if (menu) {
        // Just below-right of the control's corner, like a pull-down.
        const QPoint origin = button->mapToGlobal(QPoint(4, button->height() + 5));
        // The menu opens with its first entry active.
        menu->popup(origin, menu->actions().value(0));
        return;
    }
    if (segment == RemoveSegment)
        removeSelectedLines();
    else if (segment == CurrencyRatesSegment)
        showCurrenciesRateView();
}

QList<int> ZVBRDocumentEditLineItemsViewController::selectedRows()
{
    QList<int> rows;
    // Rows come ascending and only within m_tableData; without a selection model the list is
    // empty.
    if (!tableView()->selectionModel())
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        if (index.row() < m_tableData.size())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVBRDocumentEditLineItemsViewController::removeSelectedLines()
{
    // Lines are collected by row before any deletion, because m_tableData and its indexes stay as
    // they are until the refresh at the end.
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    for (int row : rows)
        lines.append(m_tableData.at(row));
    // A line that refuses (it moved stock, or could not be saved) has said why and stays; the
    // lines are one action, told of once.
    ZVBRRefusalTelling telling;
    for (const auto &line : lines)
        (void)line->deleteLineItem();
    refreshViewElements();
}

void ZVBRDocumentEditLineItemsViewController::showLineItemEditView()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // One row opens the line editor; several open the bulk editor, and nothing opens when that
    // editor cannot be made for them.
    if (rows.size() == 1) {
        openLineEditor(m_tableData.at(rows.first()));
        return;
    }
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    for (int row : rows)
        lines.append(m_tableData.at(row));
    auto bulk = ZVBRLineItemBulkEditViewController::initWithLineItems(lines);
    if (!bulk)
        return;
    QPointer<ZVBRDocumentEditLineItemsViewController> self(this);
    // Its Edit button stores the lines.
    opened(zvbrShowAsDialogWithCompletion(bulk, [self](qint64 result) {
        // A result of 0 leaves the table as it is.
        if (self && result != 0)
            self->refreshViewElements();
    }), OpenedWindow::StoresItself);
}

void ZVBRDocumentEditLineItemsViewController::openLineEditor(const std::shared_ptr<ZVBRLineItem> &line)
{
    if (!line)
        return;
    QPointer<ZVBRDocumentEditLineItemsViewController> self(this);
    // The editor stores the line as it closes, whether or not this tab is still there.
    opened(zvbrShowAsDialogWithCompletion(ZVBRLineItemEditorViewController::initWithLineItem(line),
                                          [self](qint64) {
                                              if (self)
                                                  self->refreshViewElements();
                                          }),
           OpenedWindow::StoresItself);
}

void ZVBRDocumentEditLineItemsViewController::opened(const std::shared_ptr<ZVBRDialogController> &dialog,
                                                     OpenedWindow lifetime)
{
    // Every window becomes the last opened; only ClosesWithTab ones are kept to be closed by the
    // destructor.
    m_lastOpenedDialog = dialog;
    if (lifetime == OpenedWindow::ClosesWithTab)
        m_closingWithTab.append(dialog);
}

void ZVBRDocumentEditLineItemsViewController::showCurrenciesRateView()
{
    if (!m_document)
        return;
    auto dialog = ZVBRDialogController::create(std::make_shared<ZVBRLineItemCurrencyRateViewController>(m_document));
    // Its recalculation stores the rates.
    opened(dialog, OpenedWindow::StoresItself);
    QPointer<ZVBRDocumentEditLineItemsViewController> self(this);
    dialog->runWindow([self](qint64) {
        if (self)
            self->refreshViewElements();
    });
}

void ZVBRDocumentEditLineItemsViewController::currencyPopUpDidChange()
{
    if (!m_document)
        return;
    // An item without a code does nothing.
    const QString code = m_currencyPopUp->currentData().toString();
    if (code.isEmpty())
        return;
    if (!m_document->setCurrencyCode(code)) {
        // Refused (the document said why): the pop-up goes back to the currency it kept.
        const int kept = m_currencyPopUp->findData(m_document->currencyCode());
        if (kept >= 0)
            m_currencyPopUp->setCurrentIndex(kept);
    }
    // The formatter follows the document's code either way, the new one or the one it kept.
    m_currencyFormatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode());
    refreshViewElements();
}

// ---- Dragging

QMimeData *ZVBRDocumentEditLineItemsViewController::writeRowsWithIndexes(const QList<int> &rows) const
{
    // Rows 3 and 1 are written as {"owner":<this tab's identity>,"rows":[1,3]}, compact, under
    // DragType.
    QJsonArray list;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    for (int row : sorted)
        list.append(row);
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DragType),
                  QJsonDocument(QJsonObject{{OwnerKey, m_dragOwner}, {RowsKey, list}}).toJson(QJsonDocument::Compact));
    return data;
}

bool ZVBRDocumentEditLineItemsViewController::validateDrop(const QMimeData *data, int proposedRow) const
{
    // A locked document's lines stay in the order its PDF shows.
    const auto payload = readPayload(data);
    // A payload from another tab, a garbled one, a missing document or a locked one all refuse the
    // drop.
    if (!payload || payload->owner != m_dragOwner || !m_document || m_document->isLocked())
        return false;
    const int count = int(m_tableData.size());
    // With 4 lines, targets 0 to 4 are valid, 4 meaning after the last line, and the smallest
    // dragged row must be below 4.
    return payload->rows.first() < count && proposedRow >= 0 && proposedRow <= count;
}

bool ZVBRDocumentEditLineItemsViewController::acceptDrop(const QMimeData *data, int row)
{
    if (!validateDrop(data, row))
        return false;
    // Only the first of the dragged rows moves.
    const int source = readPayload(data)->rows.first();
    // Onto itself or onto the row below it: the order stays.
    if (row != source && row != source + 1) {
        // Moving row 2 to target 5 takes it out and inserts it at 4, the target less the row
        // removed above it; a target of 0 puts it first.
        const bool moved = m_model->beginMove(source, row);
        const auto line = m_tableData.takeAt(source);
        m_tableData.insert(source < row ? row - 1 : row, line);
        if (moved)
            m_model->endMove();
    }
    // Every line takes its index as its order, whether it moved or not, and the order is stored at
    // once.
    for (int index = 0; index < m_tableData.size(); ++index)
        m_tableData.at(index)->setLineItemOrder(index);
    saveContext();
    return true;
}
