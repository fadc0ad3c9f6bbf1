#pragma once

#include "ViewController.h"
#include "ZVBRPDFDocument.h"

#include <QLabel>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QPdfDocument;
class QTemporaryFile;
class ZVBRDocument;

// Shows the stored PDF of anything that has one (a document, a payment) with the actions
// around it: open it in the default viewer, e-mail it, create it, clear it, and approve it
// when the object needs approval (a "pending approval" mark then covers the preview and
// opening and e-mailing wait). The pane knows nothing of the object's class: it asks the
// object through PDFObject, where a missing function is a question the object does not
// answer. Hosts build a new pane for each object and again after a create or clear, which
// the pane asks them for through the parent callback.
class ZVBRGenericPDFViewController : public ViewController
{
    Q_OBJECT
public:
    struct PDFObject
    {
        std::function<std::optional<ZVBRPDFDocument>()> pdfDocument; // required
        std::function<QString()> emailRecipientString;
        std::function<bool()> clearPDFDocument;
        std::function<bool()> requiresApproval;
        std::function<QVariant()> approvedByID;              // with requiresApproval
        std::function<bool(const QVariant &)> setApprovedByID; // with requiresApproval; false: refused
        // Shows the create-PDF dialog; `finished` runs when it closes, whatever the result.
        std::function<void(std::function<void()> finished)> createPDF;
    };
    // What a sales document answers.
    static PDFObject objectForDocument(const std::shared_ptr<ZVBRDocument> &document);

    // nullptr for an object that cannot give a PDF. The parent callback rebuilds the pane.
    static std::shared_ptr<ZVBRGenericPDFViewController> initForObject(const PDFObject &object,
                                                                       std::function<void()> refreshGenericPDFView);
    // With a PDF: the form named after the class; without: "ZVBRNoDocumentAvailableView".
    explicit ZVBRGenericPDFViewController(std::optional<ZVBRPDFDocument> pdfDocument);
    ~ZVBRGenericPDFViewController() override;

    const std::optional<ZVBRPDFDocument> &pdfDocument() const { return m_pdfDocument; }
    QString emailRecipientString() const { return m_emailRecipientString; }
    // The file name the PDF is handed over under: its title with "/" as ":", else "Untitled".
    QString baseName() const;
    QLabel *watermark() const { return m_watermark; }

    void refreshButtonStates();

public slots:
    void openPDFButtonAction();
    void emailPDFButtonAction();
    void createPDFButtonAction();
    void clearPDFButtonAction();
    void approvalButtonAction();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString writeTemporaryFile();
    bool isPendingApproval() const;

    PDFObject m_object;
    std::function<void()> m_parent;
    std::optional<ZVBRPDFDocument> m_pdfDocument;
    QString m_emailRecipientString;
    QPointer<QPdfView> m_pdfView;
    QPointer<QPushButton> m_openPDFButton;
    QPointer<QPushButton> m_emailPDFButton;
    QPointer<QPushButton> m_createPDFButton;
    QPointer<QPushButton> m_clearPDFButton;
    QPointer<QPushButton> m_approvalButton;
    QPointer<QLabel> m_watermark;
    QPdfDocument *m_document = nullptr;
    std::unique_ptr<QTemporaryFile> m_shownFile;
};

// Opens a document's PDF pane in a dialog of its own (create, open, e-mail, clear,
// approve), for hosts without a PDF tab yet: the Vendamo object tab's document list calls
// it for "Create PDF...".
void zvbrShowDocumentPDFPane(const std::shared_ptr<ZVBRDocument> &document);
