#pragma once

#include "ViewController.h"

#include <QList>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPdfView>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class MCReportWrapper;
class QPdfDocument;
class QTemporaryDir;
class ZVBRContainerView;
class ZVBRDocument;
class ZVBRDocumentEditGenericSubViewController;

// The create-PDF dialog of a document: choose one of the templates made for its type,
// switch the template's layout options on and off (only those it offers), pick a bank
// account and terms, override the header text, correct the number, name and dates, and
// watch a live preview; Create makes the PDF (which stores it and locks the document),
// fulfils pending stock on an invoice when asked, and hands the document to the accounting
// plug-in when its box is on.
//
// The options dictionary holds each option's flag, "headerText", and the chosen bank
// account's and terms' IDs under "bankAccount" and "termsAndConditions".
class ZVBRDocumentEditPreviewViewController : public ViewController
{
    Q_OBJECT
public:
    // The choices of the pending-stock question.
    enum PendingStockAction { NoAction = 0, FulfillAllStock = 1, FulfillAvailableStock = 2 };

    explicit ZVBRDocumentEditPreviewViewController(std::shared_ptr<ZVBRDocument> document);
    ~ZVBRDocumentEditPreviewViewController() override;

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    QList<std::shared_ptr<MCReportWrapper>> reportWrappers() const { return m_reportWrappers; }
    QVariantMap reportWrapperArguments() const { return m_options; }
    // nullptr when there are no templates.
    std::shared_ptr<MCReportWrapper> selectedReportWrapper() const;
    // The option check boxes in the order the dialog walks them.
    QList<QCheckBox *> optionControls() const { return m_optionControls; }
    QCheckBox *optionControl(const QString &key) const;
    // The preview shown (nullptr before one was drawn) and how many were drawn.
    QPdfDocument *previewDocument() const { return m_preview; }
    int previewCount() const { return m_previewCount; }
    // The document's header fields shown above the preview.
    std::shared_ptr<ZVBRDocumentEditGenericSubViewController> summaryPane() const { return m_summaryPane; }

    // Moves the stock the choice asks for on every inventoried line (all of it, or what is
    // available to the line).
    static void fulfillPendingStock(ZVBRDocument &document, PendingStockAction action);

public slots:
    void templatePopUpDidChange();
    void optionsCheckBoxAction();
    void bankAccountPopUpAction();
    void termsAndConditionsPopUpAction();
    void headerTextDidEndEditing();
    void saveTemplateOptionsButtonAction();
    void createPDFAction();
    void summaryViewValuesDidChange();
    void refreshPDFView();

protected:
    void viewDidLoad() override;

private:
    void validateOptions(const QVariantMap *stored);
    void updateEnabledStates();
    void updateControlsFromOptions();
    void fillBankAccounts(bool on);
    void fillTerms(bool on);
    void headerTextChanged(bool on);
    void closeDialog();

    std::shared_ptr<ZVBRDocument> m_document;
    QList<std::shared_ptr<MCReportWrapper>> m_reportWrappers;
    QVariantMap m_options;
    QList<QCheckBox *> m_optionControls;
    QPointer<QComboBox> m_templatePopUp;
    QPointer<QPdfView> m_pdfView;
    QPointer<QCheckBox> m_sendToAccountingCheckBox;
    QPointer<QLineEdit> m_headerTextField;
    QPointer<QComboBox> m_bankAccountPopUp;
    QPointer<QComboBox> m_termsAndConditionsPopUp;
    QPointer<ZVBRContainerView> m_summaryView;
    std::shared_ptr<ZVBRDocumentEditGenericSubViewController> m_summaryPane;
    QPdfDocument *m_preview = nullptr;
    std::unique_ptr<QTemporaryDir> m_previewFolder;
    int m_previewCount = 0;
    bool m_updating = false;
};
