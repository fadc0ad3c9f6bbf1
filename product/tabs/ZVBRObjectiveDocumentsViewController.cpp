#include "ZVBRObjectiveDocumentsViewController.h"

#include "Alert+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDocumentsModel.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginServices.h"
#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

std::shared_ptr<ZVBRObjectiveDocumentsViewController>
ZVBRObjectiveDocumentsViewController::initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    auto objective = std::dynamic_pointer_cast<ZVBRObjective>(object);
    if (!objective)
        return nullptr;
    return std::make_shared<ZVBRObjectiveDocumentsViewController>(std::move(objective));
}

ZVBRObjectiveDocumentsViewController::ZVBRObjectiveDocumentsViewController(std::shared_ptr<ZVBRObjective> objective)
    : m_objective(std::move(objective))
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Documents"));
}

ZVBRObjectiveDocumentsViewController::~ZVBRObjectiveDocumentsViewController()
{
    // The pane's view sits in the container; hand it back before the widgets go.
    if (m_containerView)
        m_containerView->setContentViewController(nullptr);
}

void ZVBRObjectiveDocumentsViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_addButton = outlet<QToolButton>(QStringLiteral("addButton"));
    m_removeButton = outlet<QToolButton>(QStringLiteral("removeButton"));
    m_sendToAccountingButton = outlet<QPushButton>(QStringLiteral("sendToAccountingButton"));
    m_containerView = outlet<ZVBRContainerView>(QStringLiteral("containerView"));

    m_model = new ZVBRObjectiveDocumentsModel(m_tableView);
    m_tableView->setModel(m_model);
    m_tableView->verticalHeader()->hide();
    m_tableView->setWordWrap(false);
    zvbrShareColumnWidths(m_tableView, ZVBRObjectiveDocumentsModel::DocumentColumn);
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { showEditViewForSelectedDocument(); });
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { refreshGenericPDFView(); });
    // A refresh empties the preview but keeps the selection: a click on the selected row
    // brings its preview back.
    connect(m_tableView, &QTableView::clicked, this, [this] {
        if (!m_containerView->contentViewController())
            refreshGenericPDFView();
    });
    connect(m_removeButton, &QToolButton::clicked, this, [this] { deleteSelectedDocument(); });
    connect(m_sendToAccountingButton, &QPushButton::clicked, this, [this] { sendToAccountingButtonAction(); });

    auto *plugin = ZVBRPluginServices::instance();
    const QString connectorName = plugin ? plugin->accountingPluginName() : QString();
    if (!connectorName.isEmpty() && ZVBRDocument::accountingConnector())
        m_sendToAccountingButton->setText(QStringLiteral("Send to %1...").arg(connectorName));
    else
        m_sendToAccountingButton->hide();

    buildMenu();
    refreshTableData();
}

void ZVBRObjectiveDocumentsViewController::viewDidAppear()
{
    refreshTableData();
    // The list first takes the room its columns want, the preview what is left; once the
    // splitter has its width.
    QPointer<QSplitter> splitter = optionalOutlet<QSplitter>(QStringLiteral("splitter"));
    QPointer<QTableView> table = m_tableView;
    QTimer::singleShot(0, splitter, [splitter, table] { zvbrGiveListItsWidth(splitter, table); });
}

void ZVBRObjectiveDocumentsViewController::buildMenu()
{
    // Decided once per loaded view, from the settings at that moment.
    m_menu = new QMenu(m_addButton);
    const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
    const bool supplierOrders = ZVBRLocalHelper::supplierOrdersEnabled();
    struct Entry
    {
        const char *title;
        unsigned type;
        bool shown;
    };
    const Entry plain[] = {
        {"New quote...", ZVBRDocument::Quote, true},
        {"New sales order...", ZVBRDocument::SalesOrder, stockControl},
        {"New proforma invoice...", ZVBRDocument::Proforma, true},
        {"New invoice...", ZVBRDocument::Invoice, true},
        {"New supplier order...", ZVBRDocument::SupplierOrder, supplierOrders},
        {"New packing slip...", ZVBRDocument::PackingSlip, supplierOrders},
    };
    const Entry fromSelected[] = {
        {"New quote from selected...", ZVBRDocument::Quote, true},
        {"New sales order from selected...", ZVBRDocument::SalesOrder, stockControl},
        {"New proforma invoice from selected...", ZVBRDocument::Proforma, true},
        {"New invoice from selected...", ZVBRDocument::Invoice, true},
        {"New supplier order from selected...", ZVBRDocument::SupplierOrder, supplierOrders},
        {"New packing slip from selected...", ZVBRDocument::PackingSlip, supplierOrders},
    };
    for (const Entry &entry : plain) {
        if (entry.shown)
            m_menu->addAction(QString::fromUtf8(entry.title), this, [this, type = entry.type] { newDocument(type, false); });
    }
    m_menu->addSeparator();
    for (const Entry &entry : fromSelected) {
        if (!entry.shown)
            continue;
        // Supplier orders from a document are made one per supplier by their own dialog.
        if (entry.type == ZVBRDocument::SupplierOrder)
            m_menu->addAction(QString::fromUtf8(entry.title), this, [this] { newSupplierOrdersFromSelected(); });
        else
            m_menu->addAction(QString::fromUtf8(entry.title), this, [this, type = entry.type] { newDocument(type, true); });
    }
    // Window-manufacturing jobs only: a quote whose lines come from the job's statistics.
    if (ZVBRFeature::currentUserHasFeatureWithID(
            QString::fromLatin1(ZVBRLumafenHelper::LumafenFeatureID))) {
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("New quote from job statistics..."), this,
                          [this] { newQuoteFromJobStatistics(); });
    }
    m_addButton->setMenu(m_menu);
}

std::shared_ptr<ZVBRDocument> ZVBRObjectiveDocumentsViewController::selectedDocument() const
{
    if (!m_tableView || !m_model)
        return nullptr;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->documentAt(rows.first().row());
}

void ZVBRObjectiveDocumentsViewController::selectDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    selectRowQuietly(document);
    refreshGenericPDFView();
}

void ZVBRObjectiveDocumentsViewController::selectRowQuietly(
    const std::shared_ptr<ZVBRDocument> &document)
{
    loadViewIfNeeded();
    const int row = document ? m_model->rowOfDocument(document) : -1;
    {
        // A reset model reselects its old row without telling: the caller sees to the pane.
        const QSignalBlocker quiet(m_tableView->selectionModel());
        if (row < 0)
            m_tableView->clearSelection();
        else
            m_tableView->selectRow(row);
    }
    m_tableView->viewport()->update();
    m_removeButton->setEnabled(row >= 0);
}

void ZVBRObjectiveDocumentsViewController::refreshTableData()
{
    loadViewIfNeeded();
    // The selection survives a re-read by identity, never by position.
    const auto selected = selectedDocument();
    m_tableData = m_objective->documents();
    m_model->setDocuments(m_tableData);
    selectRowQuietly(selected);
    // What the list showed beside it may have changed or gone: the preview is emptied.
    m_containerView->setContentViewController(nullptr);
}

void ZVBRObjectiveDocumentsViewController::refreshGenericPDFView()
{
    const auto document = selectedDocument();
    m_removeButton->setEnabled(document != nullptr);
    if (!document || (document->documentTypeCode() == ZVBRDocument::SupplierOrder
                      && !ZVBRLocalHelper::currentUserCanViewCosts())) {
        m_containerView->setContentViewController(nullptr);
        return;
    }
    std::weak_ptr<ViewController> self = shared_from_this();
    // The pane calls back once it made or cleared the PDF, which numbers the document and
    // changes its status: its row shows them at once, the rest of the list stays as read.
    auto pane = ZVBRGenericPDFViewController::initForObject(
        ZVBRGenericPDFViewController::objectForDocument(document), [self, document] {
            if (auto me = self.lock()) {
                auto *controller = static_cast<ZVBRObjectiveDocumentsViewController *>(me.get());
                controller->m_model->refreshDocument(document);
                controller->refreshGenericPDFView();
            }
        });
    m_containerView->setContentViewController(pane);
}

void ZVBRObjectiveDocumentsViewController::showEditViewForSelectedDocument()
{
    if (const auto document = selectedDocument())
        showEditViewForDocument(document);
}

void ZVBRObjectiveDocumentsViewController::showEditViewForDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    if (!document)
        return;
    std::weak_ptr<ViewController> self = shared_from_this();
    document->showEditDialog([self, document](qint64) {
        if (auto me = self.lock()) {
            auto *controller = static_cast<ZVBRObjectiveDocumentsViewController *>(me.get());
            controller->refreshTableData();
        }
    });
}

void ZVBRObjectiveDocumentsViewController::newDocument(unsigned typeCode, bool fromSelected)
{
    const auto parent = fromSelected ? selectedDocument() : nullptr;
    if (fromSelected && !parent)
        return;
    const auto document = ZVBRDocument::createDocumentWithType(typeCode, m_objective->opportunity(), parent);
    if (!document)
        return;
    refreshTableData();
    selectDocument(document);
    showEditViewForDocument(document);
}

void ZVBRObjectiveDocumentsViewController::newQuoteFromJobStatistics()
{
    const auto quote
        = ZVBRLumafenObjectiveStatistics::createQuoteFromJobStatistics(m_objective->opportunity());
    if (!quote)
        return;
    refreshTableData();
    selectDocument(quote);
    showEditViewForDocument(quote);
}

void ZVBRObjectiveDocumentsViewController::deleteSelectedDocument()
{
    const auto document = selectedDocument();
    if (!document)
        return;
    const auto answer = zvbrRunAlert(zvbrAlertWithTitle(
        QStringLiteral("Delete \"%1\"?").arg(document->displayName()),
        QStringLiteral("The document and its lines are deleted. This cannot be undone."),
        {QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    if (answer.buttonIndex() != 0)
        return;
    // Refused (it moved stock, or could not be saved): the document has told the user, and it
    // stays listed and selected.
    (void)document->deleteDocument();
    refreshTableData();
}

void ZVBRObjectiveDocumentsViewController::sendToAccountingButtonAction()
{
    const auto document = selectedDocument();
    if (!document)
        return;
    // The list stays as it is; it is read again when the tab next appears.
    document->sendToAccountingPlugin();
}

void ZVBRObjectiveDocumentsViewController::newSupplierOrdersFromSelected()
{
    const auto document = selectedDocument();
    if (!document)
        return;
    // Whatever the selected document's type: its lines with a product are offered.
    auto dialog = ZVBRSalesOrderLineItemsToSupplierOrdersDialog::initWithSalesOrder(document);
    QPointer<ZVBRObjectiveDocumentsViewController> self(this);
    dialog->runSheetInWindow(nullptr, [self](qint64) {
        if (self)
            self->refreshTableData();
    });
}
