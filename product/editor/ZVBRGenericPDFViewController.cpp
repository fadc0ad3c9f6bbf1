/*
 * Builds and drives the PDF pane. objectForDocument wraps a sales document in PDFObject callbacks,
 * and initForObject asks that object for its PDF once, then makes a pane holding that copy.
 * viewDidLoad connects whichever buttons the form has and shows the PDF from a temporary file.
 * Each action asks the object through its callbacks. After a create, a clear or a refused
 * approval, the action calls the parent callback so the host can rebuild the pane, because the
 * pane never reads its PDF copy again. zvbrShowDocumentPDFPane is one such host: its dialog swaps
 * in a freshly made pane on each rebuild.
 */
#include "ZVBRGenericPDFViewController.h"

#include "Alert+ZVBR.h"
#include "Bundle.h"
#include "PdfView+ZVBR.h"
#include "GWUser.h"
#include "Interaction.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Approval.h"
#include "ZVBRDocumentEditPreviewViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRTemporaryPDFFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QTemporaryFile>
#include <QUrlQuery>

namespace {

// The form loaded when the object gives no PDF. viewDidLoad looks up every outlet as optional, so
// this form does not need the PDF view or any of the buttons.
const char *const NoDocumentNib = "ZVBRNoDocumentAvailableView";

// Lets refreshButtonStates skip outlets the loaded form lacks, since their QPointer is null.
void setShown(QWidget *widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

} // namespace

ZVBRGenericPDFViewController::PDFObject
ZVBRGenericPDFViewController::objectForDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    // A null document gives an object with no pdfDocument callback, and initForObject turns that
    // into nullptr.
    PDFObject object;
    if (!document)
        return object;
    // Each callback captures the shared_ptr, so the document lives as long as any pane or copy of
    // this object. The PDF is read when the callback is called, not now.
    object.pdfDocument = [document]() { return document->pdfDocument(); };
    object.emailRecipientString = [document]() { return document->emailRecipientString(); };
    object.clearPDFDocument = [document]() { return document->clearPDFDocument(); };
    object.requiresApproval = [document]() { return document->requiresApproval(); };
    object.approvedByID = [document]() { return document->approvedByID(); };
    // What the pane built from this object shows, and so what its user approves.
    const auto shown = document->pdfDocument();
    // The bytes shown at build time are captured and passed to zvbrApproveShownPDF, tying the
    // approval to that PDF. With no stored PDF, an empty array is captured.
    object.setApprovedByID = [document, shownPDF = shown ? shown->data : QByteArray()](const QVariant &userID) {
        QString error;
        if (zvbrApproveShownPDF(*document, userID, shownPDF, &error))
            return true;
        const QString notSaved = QStringLiteral("The approval could not be saved.");
        // A failure whose error equals ZVBRApprovalOfReplacedPDFReason gets a plain alert with
        // that text. Any other failure goes to zvbrTellRefusedSave. Both return false, which makes
        // the pane ask for a rebuild.
        if (error == QLatin1String(ZVBRApprovalOfReplacedPDFReason))
            zvbrRunAlert(zvbrAlertWithTitle(notSaved, error));
        else
            zvbrTellRefusedSave(notSaved, error);
        return false;
    };
    // The pane passes its parent callback as `finished`. That callback runs whatever the dialog's
    // result is, so a fresh pane is built even after a cancel.
    object.createPDF = [document](std::function<void()> finished) {
        auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(document);
        zvbrShowAsDialogWithCompletion(dialog, [finished](qint64) {
            if (finished)
                finished();
        });
    };
    return object;
}

std::shared_ptr<ZVBRGenericPDFViewController>
ZVBRGenericPDFViewController::initForObject(const PDFObject &object, std::function<void()> refreshGenericPDFView)
{
    // pdfDocument is the only callback required; the pane hides or skips whatever an empty one
    // would drive.
    if (!object.pdfDocument)
        return nullptr;
    // The PDF is fetched only here. The constructor picks the form from whether it is present, and
    // the pane keeps this copy until it is rebuilt.
    auto pane = std::make_shared<ZVBRGenericPDFViewController>(object.pdfDocument());
    pane->m_object = object;
    pane->m_parent = std::move(refreshGenericPDFView);
    // The recipient is asked only when there is a PDF to send.
    if (pane->m_pdfDocument && object.emailRecipientString)
        pane->m_emailRecipientString = object.emailRecipientString();
    return pane;
}

ZVBRGenericPDFViewController::ZVBRGenericPDFViewController(std::optional<ZVBRPDFDocument> pdfDocument)
    : m_pdfDocument(std::move(pdfDocument))
{
    zvbrRegisterPdfViewForForms();
    if (m_pdfDocument)
        zvbrInitFromNIB(*this);
    else
        setNibName(QString::fromLatin1(NoDocumentNib), zvbrPluginBundle());
}

ZVBRGenericPDFViewController::~ZVBRGenericPDFViewController() = default;

QString ZVBRGenericPDFViewController::baseName() const
{
    QString title = m_pdfDocument ? m_pdfDocument->title : QString();
    // For example, a title "A/B" becomes "A:B", because "/" separates folders in the path the
    // temporary file is written to.
    title.replace(QLatin1Char('/'), QLatin1Char(':'));
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

void ZVBRGenericPDFViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Every outlet is optional, so this one viewDidLoad serves both the PDF form and the
    // no-document form.
    m_pdfView = optionalOutlet<QPdfView>(QStringLiteral("pdfView"));
    m_openPDFButton = optionalOutlet<QPushButton>(QStringLiteral("openPDFButton"));
    m_emailPDFButton = optionalOutlet<QPushButton>(QStringLiteral("emailPDFButton"));
    m_createPDFButton = optionalOutlet<QPushButton>(QStringLiteral("createPDFButton"));
    m_clearPDFButton = optionalOutlet<QPushButton>(QStringLiteral("clearPDFButton"));
    m_approvalButton = optionalOutlet<QPushButton>(QStringLiteral("approvalButton"));
    auto connectButton = [this](QPushButton *button, void (ZVBRGenericPDFViewController::*action)()) {
        if (button)
            connect(button, &QPushButton::clicked, this, action);
    };
    connectButton(m_openPDFButton, &ZVBRGenericPDFViewController::openPDFButtonAction);
    connectButton(m_emailPDFButton, &ZVBRGenericPDFViewController::emailPDFButtonAction);
    connectButton(m_createPDFButton, &ZVBRGenericPDFViewController::createPDFButtonAction);
    connectButton(m_clearPDFButton, &ZVBRGenericPDFViewController::clearPDFButtonAction);
    connectButton(m_approvalButton, &ZVBRGenericPDFViewController::approvalButtonAction);
    // Without a way to create one, the empty pane offers no Create button.
    if (!m_pdfDocument && m_createPDFButton)
        m_createPDFButton->setVisible(bool(m_object.createPDF));

    if (m_pdfDocument && m_pdfView) {
        // QtPdf reads from a file; the copy goes when the pane does.
        m_shownFile = std::make_unique<QTemporaryFile>();
        // The PDF is loaded only if all its bytes were written and flushed. Otherwise the view
        // stays empty, but the watermark is still set up.
        if (m_shownFile->open() && m_shownFile->write(m_pdfDocument->data) == m_pdfDocument->data.size()
            && m_shownFile->flush()) {
            // Parented to the controller, so Qt deletes it with the pane. It loads the temporary
            // file, which stays in m_shownFile for the pane's life.
            m_document = new QPdfDocument(this);
            m_document->load(m_shownFile->fileName());
            m_pdfView->setDocument(m_document);
            m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
            m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        }
        QWidget *viewport = m_pdfView->viewport();
        // A child of the viewport, not the view, so it covers only the page area. Mouse events
        // pass through it to the pages.
        m_watermark = new QLabel(viewport);
        m_watermark->setObjectName(QStringLiteral("watermark"));
        const Bundle *bundle = zvbrPluginBundle();
        // Without the plugin bundle the path is empty and the label gets a null pixmap.
        const QString image = bundle ? bundle->pathForResource(QStringLiteral("pending_approval"), QStringLiteral("png"))
                                     : QString();
        m_watermark->setPixmap(QPixmap(image));
        m_watermark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_watermark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_watermark->setGeometry(viewport->rect());
        // The filter resizes the watermark whenever the viewport is resized; see eventFilter.
        viewport->installEventFilter(this);
    }
    // Sets the visibility of whatever the loaded form holds, in both forms.
    refreshButtonStates();
}

bool ZVBRGenericPDFViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only viewport resizes are acted on, and each event is still handed to the base class.
    if (m_watermark && m_pdfView && watched == m_pdfView->viewport() && event->type() == QEvent::Resize)
        m_watermark->setGeometry(m_pdfView->viewport()->rect());
    return ViewController::eventFilter(watched, event);
}

bool ZVBRGenericPDFViewController::isPendingApproval() const
{
    // Pending only when both callbacks exist, approval is required and approvedByID gives an
    // invalid QVariant. An object without approval callbacks is never pending.
    return m_object.requiresApproval && m_object.requiresApproval() && m_object.approvedByID
           && !m_object.approvedByID().isValid();
}

void ZVBRGenericPDFViewController::refreshButtonStates()
{
    // Clear is shown whenever the object can clear, whether or not a PDF is shown.
    setShown(m_clearPDFButton, bool(m_object.clearPDFDocument));
    const bool pending = isPendingApproval();
    // While pending, the watermark and the approve button replace open and e-mail, so no
    // unapproved PDF leaves from these buttons.
    setShown(m_watermark, pending);
    setShown(m_approvalButton, pending);
    setShown(m_openPDFButton, !pending);
    setShown(m_emailPDFButton, !pending);
}

QString ZVBRGenericPDFViewController::writeTemporaryFile()
{
    if (!m_pdfDocument)
        return QString();
    QString error;
    // Returns an empty path when there is no PDF or the write failed. Failures are alerted here,
    // so callers only test for empty.
    const QString path = ZVBRTemporaryPDFFile::writePDF(m_pdfDocument->data, baseName(), &error);
    if (path.isEmpty())
        zvbrRunAlert(zvbrAlertWithMessage(error));
    return path;
}

void ZVBRGenericPDFViewController::openPDFButtonAction()
{
    const QString path = writeTemporaryFile();
    if (!path.isEmpty())
        Interaction::current().openUrlOrTell(
            QUrl::fromLocalFile(path),
            QStringLiteral("The PDF “%1”").arg(QFileInfo(path).fileName()));
}

void ZVBRGenericPDFViewController::emailPDFButtonAction()
{
    const QString path = writeTemporaryFile();
    if (path.isEmpty())
        return;
    // The desktop's mail program composes the message; clients that understand "attach"
    // attach the file.
    QUrl mail(QStringLiteral("mailto:") + m_emailRecipientString);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), baseName());
    query.addQueryItem(QStringLiteral("attach"), QUrl::fromLocalFile(path).toString());
    mail.setQuery(query);
    const QString what = m_emailRecipientString.isEmpty()
        ? QStringLiteral("An e-mail with the PDF")
        : QStringLiteral("An e-mail to %1 with the PDF").arg(m_emailRecipientString);
    Interaction::current().openUrlOrTell(mail, what, path);
}

void ZVBRGenericPDFViewController::createPDFButtonAction()
{
    if (!m_object.createPDF)
        return;
    // The callback is copied into the lambda, so nothing of this pane is used when `finished`
    // runs. The pane may already have been replaced by then.
    auto parent = m_parent;
    m_object.createPDF([parent]() {
        if (parent)
            parent();
    });
}

void ZVBRGenericPDFViewController::clearPDFButtonAction()
{
    if (!m_object.clearPDFDocument)
        return;
    // The object drops its stored PDF. The host then rebuilds, because this pane still holds the
    // old copy.
    m_object.clearPDFDocument();
    if (m_parent)
        m_parent();
}

void ZVBRGenericPDFViewController::approvalButtonAction()
{
    // Checked before the object is asked, so an unauthorised user changes nothing.
    if (!ZVBRLocalHelper::currentUserCanApproveSales()) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("This user is not authorised to approve sales")));
        return;
    }
    const auto user = ZVBRHelper::activeUser();
    // With no setApprovedByID or no active user, nothing is approved and the states are only
    // refreshed. After a successful approval, approvedByID is expected to be valid, so the refresh
    // hides the watermark.
    if (m_object.setApprovedByID && user && !m_object.setApprovedByID(user->userID())) {
        // Show the document as it is now; the pane may be replaced, so nothing of it is used after.
        if (m_parent)
            m_parent();
        else
            refreshButtonStates();
        return;
    }
    refreshButtonStates();
}

void zvbrShowDocumentPDFPane(const std::shared_ptr<ZVBRDocument> &document)
{
    if (!document)
        return;
    // The dialog shows a fresh pane whenever the PDF was made or cleared.
    auto rebuild = std::make_shared<std::function<void()>>();
    // Panes capture the rebuild function weakly. Once the window's completion is released, the
    // function is freed and a later parent call does nothing.
    std::weak_ptr<std::function<void()>> again = rebuild;
    auto makePane = [document, again]() {
        auto pane = ZVBRGenericPDFViewController::initForObject(
            ZVBRGenericPDFViewController::objectForDocument(document), [again]() {
                if (auto call = again.lock())
                    (*call)();
            });
        // pane is non-null here: objectForDocument always sets pdfDocument for a document, and a
        // null document returned above.
        pane->setTitle(document->displayName());
        return pane;
    };
    auto dialog = ZVBRDialogController::create(makePane());
    std::weak_ptr<ZVBRDialogController> weakDialog = dialog;
    *rebuild = [weakDialog, makePane]() {
        if (auto dialog = weakDialog.lock())
            dialog->setContentViewController(makePane());
    };
    // The completion holds the rebuilding until the window closes.
    dialog->runWindow([rebuild](qint64) {});
}
