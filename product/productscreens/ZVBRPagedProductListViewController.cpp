#include "ZVBRPagedProductListViewController.h"

#include "Alert+ZVBR.h"
#include "Interaction.h"
#include "NotificationCenter.h"
#include "TableView+ZVBR.h"
#include "ZVBRCSVWriter.h"
#include "ZVBRFilterPopUps.h"
#include "ZVBRHelper.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRProductService.h"
#include "ZVKFReadSnapshot.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <utility>

namespace {
constexpr const char *FormName = "ZVBRPagedProductListViewController";
constexpr const char *ExportFileName = "export.csv";
constexpr const char *SellingUnitKey = "sellingUnit";

} // namespace

ZVBRPagedProductListViewController::ZVBRPagedProductListViewController(Kind kind, QList<Column> columns)
    : m_kind(kind)
{
    zvbrRegisterInterfaceKitWidgets();
    setNibName(QString::fromLatin1(FormName), zvbrPluginBundle());
    m_request.kind = kind;
    static const QStringList computed = {QStringLiteral("stockQuantity"), QStringLiteral("thresholdQuantity"),
                                         QStringLiteral("convertedBuyPrice"), QStringLiteral("stockValue"),
                                         QStringLiteral("convertedSalePrice")};
    for (const Column &column : columns) {
        if (!column.identifier.isEmpty() && !computed.contains(column.identifier))
            m_request.keyPaths.append(column.identifier);
    }
    // Quantities show with the selling unit, unless the list has a unit column of its own.
    m_unitInQuantities = !m_request.keyPaths.contains(QLatin1String(SellingUnitKey));
    if (m_unitInQuantities)
        m_request.keyPaths.append(QString::fromLatin1(SellingUnitKey));
    m_model = new ZVBRProductListTableModel(
        std::move(columns),
        [this](const ZVBRProductListRow &row, const QString &identifier) {
            // A page is drawn cell by cell: the settings its figures are formatted by (rounding,
            // primary currency) are read once a pass, not once a cell.
            ZVKFReadSnapshot::holdUntilEventLoop();
            return displayText(row, identifier);
        },
        this);
    connect(&m_loader, &ZVBRProductListLoader::statusPosted, this, &ZVBRPagedProductListViewController::statusPosted);
    connect(&m_loader, &ZVBRProductListLoader::rowsLoaded, this, &ZVBRPagedProductListViewController::rowsLoaded);
    connect(&m_loader, &ZVBRProductListLoader::loadFailed, this, &ZVBRPagedProductListViewController::loadFailed);
    connect(&m_loader, &ZVBRProductListLoader::stopped, this, &ZVBRPagedProductListViewController::loadStopped);
    // The catalogue is held from the first load on: products imported, made or removed
    // elsewhere would otherwise never show in (or leave) the list while it lives.
    NotificationCenter::defaultCenter().addObserver(
        static_cast<QObject *>(this), QString::fromLatin1(ZVBRProductService::CatalogueDidChangeNotification),
        [this](const NotificationCenter::Notification &) { catalogueDidChange(); });
}

ZVBRPagedProductListViewController::~ZVBRPagedProductListViewController()
{
    NotificationCenter::defaultCenter().removeObserver(static_cast<QObject *>(this));
}

void ZVBRPagedProductListViewController::viewDidLoad()
{
    m_supplierPopUp = outlet<QComboBox>(QStringLiteral("supplierPopUp"));
    m_groupingPopUp = outlet<QComboBox>(QStringLiteral("groupingPopUp"));
    m_warehousePopUp = outlet<QComboBox>(QStringLiteral("warehousePopUp"));
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    m_searchField = outlet<QLineEdit>(QStringLiteral("searchField"));
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_progressIndicator = outlet<QProgressBar>(QStringLiteral("progressIndicator"));
    m_statusTextField = outlet<QLabel>(QStringLiteral("statusTextField"));
    m_pageBackButton = outlet<QToolButton>(QStringLiteral("pageBackButton"));
    m_pageForwardButton = outlet<QToolButton>(QStringLiteral("pageForwardButton"));

    ZVBRFilterPopUps::fillSupplierPopUp(m_supplierPopUp, QStringLiteral("All suppliers"));
    ZVBRFilterPopUps::fillProductGroupingPopUp(m_groupingPopUp, QStringLiteral("All groupings"));
    ZVBRFilterPopUps::fillWarehousePopUp(m_warehousePopUp, QStringLiteral("All warehouses"));
    m_currencyPopUp->setVisible(false);

    m_tableView->setModel(m_model);
    m_tableView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->horizontalHeader()->setSectionsMovable(true);
    m_tableView->setMinimumWidth(400);
    // Names and descriptions stay on their line; the columns share the list's width.
    m_tableView->setWordWrap(false);
    zvbrShareColumnWidths(m_tableView);
    connect(m_tableView->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &ZVBRPagedProductListViewController::showHeaderMenu);

    connect(m_supplierPopUp, &QComboBox::activated, this, &ZVBRPagedProductListViewController::supplierPopUpAction);
    connect(m_groupingPopUp, &QComboBox::activated, this, &ZVBRPagedProductListViewController::groupingPopUpAction);
    connect(m_warehousePopUp, &QComboBox::activated, this, &ZVBRPagedProductListViewController::warehousePopUpAction);
    connect(m_searchField, &QLineEdit::editingFinished, this,
            &ZVBRPagedProductListViewController::controlTextDidEndEditing);
    connect(outlet<QPushButton>(QStringLiteral("refreshButton")), &QPushButton::clicked, this,
            &ZVBRPagedProductListViewController::refreshButtonAction);
    connect(outlet<QPushButton>(QStringLiteral("exportButton")), &QPushButton::clicked, this,
            &ZVBRPagedProductListViewController::exportToCSVAction);
    connect(m_pageBackButton, &QToolButton::clicked, this, [this] { pageControlAction(0); });
    connect(m_pageForwardButton, &QToolButton::clicked, this, [this] { pageControlAction(1); });

    m_progressIndicator->setVisible(false);
    m_statusTextField->clear();
    refreshPageControlState();
    startLoad();
}

void ZVBRPagedProductListViewController::startLoad()
{
    m_products.clear();
    m_filtered.clear();
    m_pageIndex = 1;
    m_pageCount = 1;
    m_model->setPageRows({});
    if (m_progressIndicator)
        m_progressIndicator->setVisible(true);
    if (m_loading) {
        // The running load is stopped first; what it still sends is dropped, and the new one
        // starts once it has ended (a further change meanwhile waits for the same end).
        if (!m_waitingForStop) {
            m_waitingForStop = true;
            m_loader.stop();
        }
        setStatus(QStringLiteral("Cancelling..."));
        return;
    }
    beginLoad();
}

void ZVBRPagedProductListViewController::beginLoad()
{
    m_loading = true;
    m_loadStatus = QStringLiteral("Refreshing data...");
    setStatus(m_loadStatus);
    m_loader.start(ZVBRHelper::objectContext(), m_request);
}

void ZVBRPagedProductListViewController::loadStopped()
{
    if (!std::exchange(m_waitingForStop, false))
        return;
    beginLoad();
}

void ZVBRPagedProductListViewController::catalogueDidChange()
{
    if (std::exchange(m_reloadScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        if (isViewLoaded() && m_tableView)
            startLoad();
    });
}

void ZVBRPagedProductListViewController::statusPosted(quint64 generation, const QString &status)
{
    if (generation != m_loader.generation())
        return;
    m_loadStatus = status;
    setStatus(status);
}

void ZVBRPagedProductListViewController::rowsLoaded(quint64 generation, const ZVBRProductListRows &rows, bool finished)
{
    if (generation != m_loader.generation())
        return; // from a load that was replaced
    const int firstNew = int(m_products.size());
    m_products.append(rows);
    setStatus(QStringLiteral("Filtering products..."));
    for (int i = firstNew; i < m_products.size(); ++i) {
        if (matchesFilters(m_products.at(i)))
            m_filtered.append(i);
    }
    m_loading = !finished;
    const bool pageWasShort = m_model->rowCount() < ItemsPerPage;
    if (finished || pageWasShort)
        showPage(); // the page grows while it is not full; otherwise only the counts move
    else
        setStatus(m_loadStatus);
    if (finished) {
        m_progressIndicator->setVisible(false);
        emit loadFinished();
    }
}

void ZVBRPagedProductListViewController::loadFailed(quint64 generation, const QString &error)
{
    if (generation != m_loader.generation())
        return;
    m_loading = false;
    if (m_progressIndicator)
        m_progressIndicator->setVisible(false);
    setStatus(QStringLiteral("The products could not be read: %1").arg(error));
    emit loadFinished();
}

bool ZVBRPagedProductListViewController::matchesFilters(const ZVBRProductListRow &row) const
{
    if (m_supplierID && row.supplierOrgID != m_supplierID)
        return false;
    if (m_groupingID && row.productGroupingID != m_groupingID)
        return false;
    return m_filterString.isEmpty() || row.searchText.contains(m_filterString);
}

void ZVBRPagedProductListViewController::refreshFilteredProducts()
{
    setStatus(QStringLiteral("Filtering products..."));
    m_filtered.clear();
    for (int i = 0; i < m_products.size(); ++i) {
        if (matchesFilters(m_products.at(i)))
            m_filtered.append(i);
    }
    m_pageIndex = 1;
    showPage();
}

ZVBRProductListRows ZVBRPagedProductListViewController::filteredProducts() const
{
    ZVBRProductListRows rows;
    rows.reserve(m_filtered.size());
    for (int index : m_filtered)
        rows.append(m_products.at(index));
    return rows;
}

const ZVBRProductListRows &ZVBRPagedProductListViewController::tableData() const
{
    return m_model->pageRows();
}

void ZVBRPagedProductListViewController::refreshTableData()
{
    // The rows are copies made when the catalogue was read: the page's products are read
    // again, so a product changed since (in its editor, say) shows as it is stored now.
    const qsizetype start = qsizetype(m_pageIndex - 1) * ItemsPerPage;
    const qsizetype end = std::min<qsizetype>(m_filtered.size(), start + ItemsPerPage);
    for (qsizetype i = start; i < end; ++i) {
        ZVBRProductListRow &row = m_products[m_filtered.at(i)];
        if (auto product = ZVBRProductService::initWithProductServiceID(row.productServiceID))
            row = ZVBRProductListLoader::rowForProduct(*product, m_request);
    }
    showPage();
}

void ZVBRPagedProductListViewController::showPage()
{
    const qsizetype count = m_filtered.size();
    m_pageCount = std::max<int>(1, int((count + ItemsPerPage - 1) / ItemsPerPage));
    m_pageIndex = std::clamp(m_pageIndex, 1, m_pageCount);
    const qsizetype start = qsizetype(m_pageIndex - 1) * ItemsPerPage;
    const qsizetype end = std::min<qsizetype>(count, start + ItemsPerPage);
    ZVBRProductListRows page;
    page.reserve(end - start);
    for (qsizetype i = start; i < end; ++i)
        page.append(m_products.at(m_filtered.at(i)));
    setStatus(QStringLiteral("Loading table data..."));
    m_model->setPageRows(page);
    // While the catalogue is still being read the status says how far that is.
    if (m_loading)
        setStatus(m_loadStatus);
    else
        setStatus(QStringLiteral("Showing page %1 of %2").arg(m_pageIndex).arg(m_pageCount));
    refreshPageControlState();
}

void ZVBRPagedProductListViewController::refreshPageControlState()
{
    if (!m_pageBackButton)
        return;
    m_pageBackButton->setEnabled(m_pageIndex > 1);
    m_pageForwardButton->setEnabled(m_pageIndex < m_pageCount);
}

QString ZVBRPagedProductListViewController::statusText() const
{
    return m_statusTextField ? m_statusTextField->text() : QString();
}

void ZVBRPagedProductListViewController::setStatus(const QString &text)
{
    if (m_statusTextField)
        m_statusTextField->setText(text);
    emit statusChanged(text);
}

void ZVBRPagedProductListViewController::refreshButtonAction()
{
    refreshTableData();
}

void ZVBRPagedProductListViewController::pageControlAction(int segment)
{
    const int target = segment == 0 ? m_pageIndex - 1 : segment == 1 ? m_pageIndex + 1 : m_pageIndex;
    if (target < 1 || target > m_pageCount || target == m_pageIndex)
        return;
    m_pageIndex = target;
    showPage();
}

void ZVBRPagedProductListViewController::supplierPopUpAction()
{
    m_supplierID = ZVBRFilterPopUps::selectedID(m_supplierPopUp);
    filtersChanged();
}

void ZVBRPagedProductListViewController::groupingPopUpAction()
{
    m_groupingID = ZVBRFilterPopUps::selectedID(m_groupingPopUp);
    filtersChanged();
}

void ZVBRPagedProductListViewController::filtersChanged()
{
    // A load still running is stopped and started again under the new filters; a finished
    // catalogue is filtered again where it is held.
    if (m_loading)
        startLoad();
    else
        refreshFilteredProducts();
}

void ZVBRPagedProductListViewController::warehousePopUpAction()
{
    // The rows carry every warehouse's figures: the page is redrawn, nothing is fetched.
    m_warehouseID = ZVBRFilterPopUps::selectedID(m_warehousePopUp);
    setStatus(QStringLiteral("Obtaining stock quantities..."));
    showPage();
}

void ZVBRPagedProductListViewController::controlTextDidEndEditing()
{
    // Ending the search filters again and shows page 1, the text changed or not.
    m_filterString = ZVBRProductListRow::foldedForSearch(m_searchField->text().trimmed());
    filtersChanged();
}

QVariant ZVBRPagedProductListViewController::cellValue(const ZVBRProductListRow &row, const QString &identifier) const
{
    if (identifier == QLatin1String("stockQuantity"))
        return QVariant::fromValue(row.stockQuantity(m_warehouseID));
    if (identifier == QLatin1String("thresholdQuantity")) {
        const auto threshold = row.threshold(m_warehouseID);
        return threshold ? QVariant::fromValue(*threshold) : QVariant();
    }
    if (identifier.isEmpty())
        return {};
    return row.values.value(identifier);
}

QString ZVBRPagedProductListViewController::displayText(const ZVBRProductListRow &row, const QString &identifier) const
{
    const QVariant value = cellValue(row, identifier);
    if (identifier == QLatin1String("stockQuantity") || identifier == QLatin1String("thresholdQuantity")) {
        const QString unit = m_unitInQuantities ? row.values.value(QLatin1String(SellingUnitKey)).toString()
                                                : QString();
        return ZVBRLocalHelper::quantityString(decimalFromVariant(value), unit);
    }
    return ZVBRProductListTableModel::textOf(value);
}

QVariant ZVBRPagedProductListViewController::exportValue(const ZVBRProductListRow &row, const QString &identifier) const
{
    // The export carries the threshold over all warehouses, whatever warehouse is shown.
    if (identifier == QLatin1String("thresholdQuantity"))
        return QVariant::fromValue(row.thresholdQuantity);
    return cellValue(row, identifier);
}

void ZVBRPagedProductListViewController::exportToCSVAction()
{
    Interaction::SavePanel panel;
    panel.title = QStringLiteral("Export");
    panel.suggestedName = QString::fromLatin1(ExportFileName);
    panel.allowedTypes = {QStringLiteral("csv")};
    const auto path = Interaction::current().runSavePanel(panel);
    if (!path || path->isEmpty())
        return;
    // While the catalogue is still loading the list holds only its first part: the export
    // reads all of it now, so the file has every product the filters keep.
    QString readError;
    std::optional<ZVBRProductListRows> rows;
    if (m_loading) {
        const auto all = ZVBRProductListLoader::readNow(ZVBRHelper::objectContext(), m_request, &readError);
        if (all) {
            rows.emplace();
            for (const ZVBRProductListRow &row : *all) {
                if (matchesFilters(row))
                    rows->append(row);
            }
        }
    } else {
        rows = filteredProducts();
    }
    if (!rows) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The export could not be written."),
                                        QStringLiteral("%1\nThe products could not be read: %2").arg(*path, readError)));
        return;
    }
    qInfo("Export file created at %s...", qPrintable(*path));

    QHeaderView *header = m_tableView->horizontalHeader();
    QList<int> visible;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            visible.append(logical);
    }
    const auto &columns = m_model->columns();
    // Written aside and renamed into place on close, so a failed export leaves the old file.
    ZVBRCSVWriter writer(*path);
    // Every line ends with a delimiter, as the lists' exports always have.
    QStringList titles;
    for (int column : visible)
        titles.append(columns.at(column).title);
    titles.append(QString());
    writer.writeLineOfFields(titles);
    for (const ZVBRProductListRow &row : std::as_const(*rows)) {
        if (writer.hasFailed())
            break;
        QStringList fields;
        for (int column : visible)
            fields.append(ZVBRProductListTableModel::textOf(exportValue(row, columns.at(column).identifier)));
        fields.append(QString());
        writer.writeLineOfFields(fields);
    }
    if (!writer.closeStream() || writer.hasFailed()) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The export could not be written."),
                                        QStringLiteral("%1\n%2").arg(*path, writer.errorString())));
    }
}

void ZVBRPagedProductListViewController::toggleColumn(int column)
{
    QHeaderView *header = m_tableView->horizontalHeader();
    if (column < 0 || column >= header->count())
        return;
    const bool show = header->isSectionHidden(column);
    header->setSectionHidden(column, !show);
    // A hidden column's room goes to the others; a shown one takes its share.
    zvbrShareColumnWidths(m_tableView);
}

void ZVBRPagedProductListViewController::showHeaderMenu(const QPoint &position)
{
    QMenu menu;
    QHeaderView *header = m_tableView->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        QAction *action = menu.addAction(m_model->columns().at(logical).title);
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(logical));
        connect(action, &QAction::triggered, this, [this, logical] { toggleColumn(logical); });
    }
    menu.exec(header->mapToGlobal(position));
}
