/*
 * Lists the opportunities and projects of one contact with their status and document count, and
 * shows the selected record's details below the list. A double-click, or a click in the count
 * column, opens the record. Each of the two buttons creates an opportunity or a project plus a
 * quote or an invoice, then runs a two-page wizard over them. Done saves the wizard's edits; any
 * other ending deletes what was created. The list is read again on each appearance and after each
 * wizard, so model row n always shows m_tableData entry n.
 */
#include "ZVBRContactObjectiveListViewController.h"

#include "GWEstimate.h"
#include "GWConnectorMap.h"
#include "Alert+ZVBR.h"
#include "DLImageLibrary.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "DLRecordSaving.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "Logging.h"
#include "PlainText.h"
#include "ZVBRRefusedSave.h"
#include "ViewController+ZVBR.h"
#include "ZVBRListTable.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRContact.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDetailsGlobalViewController.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

namespace {
// Empty until setObjectOpener is called. Once set, it replaces opening in the main window for
// every instance of this screen.
ZVBRContactObjectiveListViewController::ObjectOpener &objectOpener()
{
    static ZVBRContactObjectiveListViewController::ObjectOpener opener;
    return opener;
}

// Falls back to the application style's standard icons when the image library has no icon of that
// name.
QIcon recordIcon(bool project)
{
    const QIcon icon = DLImageLibrary::iconNamed(project ? QStringLiteral("DLLargeProject")
                                                         : QStringLiteral("DLLargeOpportunity"));
    if (!icon.isNull())
        return icon;
    return QApplication::style()->standardIcon(project ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}
} // namespace

ZVBRContactObjectiveListViewController::ZVBRContactObjectiveListViewController(
    const std::shared_ptr<ZVBRContact> &contact)
    : m_contact(contact)
{
    // Loads the nib; the outlets are read later, in viewDidLoad.
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
}

std::shared_ptr<ZVBRContactObjectiveListViewController>
ZVBRContactObjectiveListViewController::initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    // A bridging object that is not a contact gets no screen, which the stack view turns into a
    // placeholder.
    auto contact = std::dynamic_pointer_cast<ZVBRContact>(object);
    return contact ? std::make_shared<ZVBRContactObjectiveListViewController>(contact) : nullptr;
}

void ZVBRContactObjectiveListViewController::setObjectOpener(ObjectOpener opener)
{
    objectOpener() = std::move(opener);
}

QString ZVBRContactObjectiveListViewController::documentCountTitle(qint64 count)
{
    // One gives "1 document"; zero and any other count take the plural, such as "0 documents".
    return (count == 1 ? QStringLiteral("%1 document") : QStringLiteral("%1 documents")).arg(count);
}

void ZVBRContactObjectiveListViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_descriptionTextField = outlet<QLabel>(QStringLiteral("descriptionTextField"));
    m_quoteButton = outlet<QPushButton>(QStringLiteral("quoteButton"));
    m_invoiceButton = outlet<QPushButton>(QStringLiteral("invoiceButton"));
    // The model is parented to this controller, so it goes when the controller goes.
    m_tableModel = new QStandardItemModel(0, ColumnCount, this);
    m_tableModel->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Documents")});
    zvbrSetUpListTable(m_tableView, m_tableModel, NameColumn);
    // Opens the first selected row, not the index that was double-clicked.
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { doubleClick(); });
    // The document count is the row's link: a click opens the record.
    connect(m_tableView, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == DocumentsColumn)
            editExistingObjectiveAction(index.row());
    });
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { refreshDescriptionText(); });
    connect(m_quoteButton, &QPushButton::clicked, this, [this] { newQuoteAction(); });
    connect(m_invoiceButton, &QPushButton::clicked, this, [this] { newInvoiceAction(); });
}

void ZVBRContactObjectiveListViewController::viewWillAppear()
{
    refreshViews();
}

void ZVBRContactObjectiveListViewController::refreshViews()
{
    loadViewIfNeeded();
    // Replaces the records before the rows are rebuilt in the same order, keeping both lists
    // aligned.
    m_tableData = ZVBRLocalHelper::objectivesForClient(m_contact->model(), true);
    m_tableModel->setRowCount(0);
    for (const auto &record : m_tableData) {
        const auto project = std::dynamic_pointer_cast<GWProject>(record);
        const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(record);
        // A record that is not a project is read as an opportunity.
        const QString status = project ? zvbrStatusString(*project) : zvbrStatusString(*opportunity);
        const qint64 documents = project ? zvbrDocumentCount(*project) : zvbrDocumentCount(*opportunity);
        auto *documentsItem = new QStandardItem(documentCountTitle(documents));
        // The link colour marks the count as clickable, matching the click handler set in
        // viewDidLoad.
        documentsItem->setForeground(m_tableView->palette().link());
        documentsItem->setToolTip(QStringLiteral("Open in a new tab"));
        m_tableModel->appendRow({new QStandardItem(recordIcon(project != nullptr),
                                                   record->valueForKey(QStringLiteral("name")).toString()),
                                 new QStandardItem(status), documentsItem});
    }
    // Clearing the rows can drop the selection, so the description is refreshed from whatever is
    // still selected.
    refreshDescriptionText();
}

void ZVBRContactObjectiveListViewController::refreshDescriptionText()
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    // The bounds check keeps a selected row without a matching record from being read.
    if (rows.isEmpty() || rows.first().row() >= m_tableData.size()) {
        PlainText::show(m_descriptionTextField, QString());
        return;
    }
    PlainText::show(m_descriptionTextField,
                    m_tableData.at(rows.first().row())->valueForKey(QStringLiteral("details")).toString());
}

void ZVBRContactObjectiveListViewController::selectRow(int row)
{
    // A row outside the records, such as -1, clears the selection instead.
    if (row >= 0 && row < m_tableData.size())
        m_tableView->selectRow(row);
    else
        m_tableView->clearSelection();
}

void ZVBRContactObjectiveListViewController::doubleClick()
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        editExistingObjectiveAction(rows.first().row());
}

void ZVBRContactObjectiveListViewController::editExistingObjectiveAction(int row)
{
    if (row >= 0 && row < m_tableData.size())
        editObjective(m_tableData.at(row));
}

void ZVBRContactObjectiveListViewController::editObjective(const std::shared_ptr<DLPObject> &record)
{
    if (!record)
        return;
    // An opener, when set, takes the record in place of the main window.
    if (objectOpener()) {
        objectOpener()(record);
        return;
    }
    auto *window = qobject_cast<DLMainWindowController *>(ZVBRHelper::activeMainWindowController());
    // Logged when there is no active main window or it refuses to show the record.
    if (!window || !window->showObject(record, true))
        HLOG(QStringLiteral("could not open %1 in a new tab").arg(record->stringReferenceIdentifier()));
}

// The completion is told true only when the dialog ends with result 1, and it runs before the list
// refreshes. Callers use false to undo the records they created.
void ZVBRContactObjectiveListViewController::runWizard(const std::shared_ptr<DLPObject> &objectiveRecord,
                                                       const std::shared_ptr<ZVBRDocument> &document,
                                                       std::function<void(bool finished)> completion)
{
    auto dialog = std::make_shared<ZVBRBidrellDialogController>();
    // Page 1 the objective's details, page 2 the new document; Done on page 2 keeps both.
    ZVBRBidrellDialogController::Pages pages;
    pages << ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(
        ZVBRObjective::objectiveForObject(objectiveRecord));
    pages << std::make_shared<ZVBRDocumentEditViewController>(document, dialog);
    dialog->setContentViewControllers(pages);
    dialog->setCurrentViewIndex(0);
    // Held here so the dialog outlives this call while its sheet runs.
    m_wizardDialog = dialog;
    // Weak, so the running sheet does not keep the controller alive; if the controller is gone,
    // the save and the completion still run and only the refresh is skipped.
    std::weak_ptr<ViewController> weakSelf = shared_from_this();
    dialog->runSheetInWindow(nullptr, [weakSelf, objectiveRecord, document, completion = std::move(completion)](qint64 result) {
        auto self = std::static_pointer_cast<ZVBRContactObjectiveListViewController>(weakSelf.lock());
        // Both pages write into the held records as the user types: Done stores them.
        if (result == 1) {
            QList<std::shared_ptr<DLPObject>> held {objectiveRecord, document->estimate()};
            // The document's connector-map row is saved with the rest only when the document has
            // one.
            if (const auto row = document->connectorMap())
                held.append(row);
            DLRecordSaving::saveChanges(objectiveRecord->objectContext(), held);
        }
        completion(result == 1);
        // Finished or undone, the list shows what is left.
        if (self) {
            self->m_wizardDialog.reset();
            self->refreshViews();
        }
    });
}

void ZVBRContactObjectiveListViewController::newQuoteAction()
{
    // The opportunity, the quote and their undoing are one action: its refusal is told once.
    ZVBRRefusalTelling telling;
    // A refusal here is told once, through the telling declared above, and nothing is left to
    // undo.
    const auto opportunity = ZVBRLocalHelper::createOpportunityForClient(m_contact->model(), nullptr);
    if (!opportunity) {
        zvbrTellRefusedSave(QStringLiteral("The new opportunity could not be saved."));
        return;
    }
    const auto quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, opportunity, nullptr);
    if (!quote) {
        // The quote failed, so only the opportunity just created is removed, with no document to
        // delete first.
        undoWizard(nullptr, {opportunity});
        refreshViews();
        return;
    }
    // The callback holds the quote and the opportunity until the wizard ends, so they can still be
    // deleted on cancel.
    runWizard(opportunity, quote, [quote, opportunity](bool finished) {
        if (!finished)
            undoWizard(quote, {opportunity});
    });
}

void ZVBRContactObjectiveListViewController::newInvoiceAction()
{
    ZVBRRefusalTelling telling;
    const auto project = ZVBRLocalHelper::createProjectForClient(m_contact->model(), nullptr);
    if (!project) {
        zvbrTellRefusedSave(QStringLiteral("The new project could not be saved."));
        return;
    }
    const auto objective = ZVBRObjective::objectiveForObject(project);
    // The invoice is made on the new project's opportunity, so undoing it removes both records.
    // The project comes last, so its name is the one used in any refusal message.
    const auto opportunity = objective->opportunity();
    const auto invoice = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr);
    if (!invoice) {
        undoWizard(nullptr, {opportunity, project});
        refreshViews();
        return;
    }
    runWizard(project, invoice, [invoice, opportunity, project](bool finished) {
        if (!finished)
            undoWizard(invoice, {opportunity, project});
    });
}

void ZVBRContactObjectiveListViewController::undoWizard(const std::shared_ptr<ZVBRDocument> &document,
                                                        const QList<std::shared_ptr<DLPObject>> &records)
{
    // The records' own context: a wizard still open at sign-off closes after the signed-in
    // context is cleared, and is undone all the same.
    DLPObjectContext *context = nullptr;
    // Takes the first non-null record's context: for {nullptr, project} it is the project's
    // context.
    for (const auto &record : records)
        context = context ? context : (record ? record->objectContext() : nullptr);
    // With no record to give a context, nothing is deleted and nothing is told.
    if (!context)
        return;
    // Told once, what is kept: the deletion's own refusal is not told besides.
    ZVBRRefusalTelling telling;
    // Removing the job under a document that stays would leave that document without one.
    if (document && !document->deleteDocument()) {
        const QString name = records.isEmpty() ? QString()
                                               : records.last()->valueForKey(QStringLiteral("name")).toString();
        zvbrTellRefusedSave(
            QStringLiteral("The new document could not be deleted, so \"%1\" was kept with it.").arg(name));
        return;
    }
    QString error;
    // Deleting the records and saving happen as one transaction; a failure leaves error holding
    // the reason, which the message below passes on.
    const bool removed = context->performAsOneTransaction([&](QString *failure) {
        for (const auto &record : records) {
            if (record)
                context->deleteObject(record, true);
        }
        return context->saveChanges(failure);
    }, &error);
    if (!removed) {
        const QString name = records.isEmpty() ? QString()
                                               : records.last()->valueForKey(QStringLiteral("name")).toString();
        zvbrTellRefusedSave(QStringLiteral("\"%1\" could not be removed.").arg(name), error);
    }
}
