/*
 * Previews a document rendered through a chosen report template and then creates its PDF. The
 * template pop-up selects a report wrapper; its options (the document's own when that template was
 * its last, else the saved defaults, else all the template offers) are filtered in validateOptions
 * and mirrored into the check boxes, the bank account and terms pop-ups and the header field.
 * Every change to these or to the header pane redraws the preview into a temporary folder. Create
 * PDF hands the options to the document, can fulfil pending stock, closes the window and may send
 * the document to accounting.
 */
#include "ZVBRDocumentEditPreviewViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "PdfView+ZVBR.h"
#include "GWEstimate.h"
#include "Logging.h"
#include "MCReportGenerator.h"
#include "MCReportWrapper.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "WindowController.h"
#include "ZVBRDefaults.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRNumberingManager.h"
#include "ZVBRPlugin.h"
#include "ZVBRProductService.h"
#include "ZVBRPluginServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// Keys in the options map: two record choices and the header text, plus the three check-box
// options that turn them on.
const QString BankAccountKey = QString::fromLatin1(ZVBRDocument::BankAccountOption);
const QString TermsKey = QString::fromLatin1(ZVBRDocument::TermsAndConditionsOption);
const QString HeaderTextKey = QString::fromLatin1(ZVBRDocument::HeaderTextOption);
const QString BankingOption = QStringLiteral("showBankingDetails");
const QString TermsOption = QStringLiteral("showTermsAndConditions");
const QString HeaderOption = QStringLiteral("changeHeaderText");

// Strips the bank account and terms record choices, so saved template defaults keep which options
// are on but not the records chosen for one document.
QVariantMap withoutRecords(QVariantMap options)
{
    options.remove(BankAccountKey);
    options.remove(TermsKey);
    return options;
}

// The record ID of the chosen item; invalid for "None" or nothing.
QVariant chosenRecordID(const QComboBox *popUp)
{
    if (!popUp || popUp->currentIndex() < 0 || !zvbrSelectedRepresentedObject(popUp).isValid())
        return QVariant();
    return QVariant::fromValue(zvbrSelectedTag(popUp));
}

} // namespace

ZVBRDocumentEditPreviewViewController::ZVBRDocumentEditPreviewViewController(std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    zvbrRegisterPdfViewForForms();
    zvbrInitFromNIB(*this);
    setTitle(m_document ? QStringLiteral("Create PDF – %1").arg(m_document->displayName()) : QStringLiteral("Create PDF"));
}

ZVBRDocumentEditPreviewViewController::~ZVBRDocumentEditPreviewViewController() = default;

void ZVBRDocumentEditPreviewViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_templatePopUp = outlet<QComboBox>(QStringLiteral("templatePopUp"));
    m_pdfView = outlet<QPdfView>(QStringLiteral("pdfView"));
    m_sendToAccountingCheckBox = outlet<QCheckBox>(QStringLiteral("sendToAccountingCheckBox"));
    m_headerTextField = outlet<QLineEdit>(QStringLiteral("headerTextField"));
    m_bankAccountPopUp = outlet<QComboBox>(QStringLiteral("bankAccountPopUp"));
    m_termsAndConditionsPopUp = outlet<QComboBox>(QStringLiteral("termsAndConditionsPopUp"));
    m_summaryView = outlet<ZVBRContainerView>(QStringLiteral("summaryView"));
    // Each check box's "identifier" property is its key in the options; optionControl,
    // updateEnabledStates and updateControlsFromOptions all find boxes by it.
    for (const char *name :
         {"showDocumentNameCheckBox", "showObjectiveNameCheckBox", "changeHeaderTextCheckBox",
          "showDocumentCommentsCheckBox", "showObjectiveDetailsCheckBox", "showPaymentNotesCheckBox",
          "showBankingDetailsCheckBox", "showTermsAndConditionsCheckBox", "showProductImageCheckBox",
          "showQuantityCheckBox", "showRateCheckBox", "showDiscountCheckBox", "showTaxCheckBox",
          "showProductCodeCheckBox", "showDescriptionCheckBox", "showSkuCheckBox", "showInternalNotesCheckBox",
          "showActivityDateCheckBox", "showActivityWorkerCheckBox"}) {
        QCheckBox *box = outlet<QCheckBox>(QString::fromLatin1(name));
        m_optionControls.append(box);
        // clicked comes only from the user, not from setChecked, so updateControlsFromOptions does
        // not run this action again.
        connect(box, &QCheckBox::clicked, this, &ZVBRDocumentEditPreviewViewController::optionsCheckBoxAction);
    }
    // activated likewise comes only from a user's choice, not from the selections made in code in
    // fillBankAccounts and fillTerms.
    connect(m_templatePopUp, &QComboBox::activated, this, &ZVBRDocumentEditPreviewViewController::templatePopUpDidChange);
    connect(m_bankAccountPopUp, &QComboBox::activated, this,
            &ZVBRDocumentEditPreviewViewController::bankAccountPopUpAction);
    connect(m_termsAndConditionsPopUp, &QComboBox::activated, this,
            &ZVBRDocumentEditPreviewViewController::termsAndConditionsPopUpAction);
    connect(m_headerTextField, &QLineEdit::editingFinished, this,
            &ZVBRDocumentEditPreviewViewController::headerTextDidEndEditing);
    connect(outlet<QPushButton>(QStringLiteral("saveTemplateOptionsButton")), &QPushButton::clicked, this,
            &ZVBRDocumentEditPreviewViewController::saveTemplateOptionsButtonAction);
    connect(outlet<QPushButton>(QStringLiteral("createPDFButton")), &QPushButton::clicked, this,
            &ZVBRDocumentEditPreviewViewController::createPDFAction);
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            &ZVBRDocumentEditPreviewViewController::closeDialog);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    // Send to accounting: on for supplier orders and invoices, never before approval.
    const auto *plugin = ZVBRPluginServices::instance();
    if (m_document && ZVBRDocument::accountingConnector()) {
        // The accounting plugin's name labels the box, with a generic word when it has none.
        const QString name = plugin && !plugin->accountingPluginName().isEmpty() ? plugin->accountingPluginName()
                                                                                 : QStringLiteral("accounting");
        m_sendToAccountingCheckBox->setText(QStringLiteral("Send to %1").arg(name));
        m_sendToAccountingCheckBox->setEnabled(true);
        m_sendToAccountingCheckBox->setChecked(m_document->isSupplierOrder() || m_document->isInvoice());
        // Approval outranks the document type: such a document is not sent from this dialog.
        if (m_document->requiresApproval()) {
            m_sendToAccountingCheckBox->setChecked(false);
            m_sendToAccountingCheckBox->setEnabled(false);
        }
    } else {
        m_sendToAccountingCheckBox->setChecked(false);
        // Without an accounting connector the box is hidden and unchecked, so createPDFAction
        // never sends.
        m_sendToAccountingCheckBox->setVisible(false);
    }

    m_reportWrappers = m_document ? m_document->availableReportWrappers() : QList<std::shared_ptr<MCReportWrapper>>();
    m_templatePopUp->clear();
    for (qsizetype i = 0; i < m_reportWrappers.size(); ++i)
        zvbrAddPopUpItem(m_templatePopUp, m_reportWrappers.at(i)->displayName(), QVariant(), i);
    // The document's header fields, as in the editor; every edit redraws the preview.
    QPointer<ZVBRDocumentEditPreviewViewController> self(this);
    m_summaryPane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(m_document, [self] {
        if (self)
            self->summaryViewValuesDidChange();
    });
    m_summaryView->setContentViewController(m_summaryPane);
    // The header fields joined the form last; Tab reaches them before the preview and the
    // buttons below it, as they read.
    QWidget *previous = nullptr;
    // Walks the focus chain once around, keeping the last Tab-focusable widget inside the header
    // pane.
    for (QWidget *w = m_summaryView->nextInFocusChain(); w && w != m_summaryView;
         w = w->nextInFocusChain()) {
        if (m_summaryView->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            previous = w;
    }
    for (QWidget *next : {outlet<QWidget>(QStringLiteral("pdfView")), static_cast<QWidget *>(m_sendToAccountingCheckBox),
                          outlet<QWidget>(QStringLiteral("cancelButton")),
                          outlet<QWidget>(QStringLiteral("createPDFButton"))}) {
        // Each widget follows the one before it; a missing outlet is skipped without breaking the
        // chain.
        if (previous && next)
            QWidget::setTabOrder(previous, next);
        if (next)
            previous = next;
    }

    // The template used last for this document comes first.
    if (m_document) {
        const QString used = m_document->reportWrapperName();
        for (qsizetype i = 0; i < m_reportWrappers.size(); ++i) {
            // If several templates share the name the last one is selected; without a match the
            // selection is left as it was.
            if (!used.isEmpty() && m_reportWrappers.at(i)->displayName() == used)
                zvbrSelectItemWithTag(m_templatePopUp, i);
        }
    }
    // Called directly, since selecting an item from code does not emit activated.
    templatePopUpDidChange();
}

std::shared_ptr<MCReportWrapper> ZVBRDocumentEditPreviewViewController::selectedReportWrapper() const
{
    if (!m_templatePopUp || m_templatePopUp->currentIndex() < 0)
        return nullptr;
    // value returns null for a tag outside the list.
    return m_reportWrappers.value(zvbrSelectedTag(m_templatePopUp));
}

QCheckBox *ZVBRDocumentEditPreviewViewController::optionControl(const QString &key) const
{
    for (QCheckBox *box : m_optionControls) {
        if (box->property("identifier").toString() == key)
            return box;
    }
    // Null when no box carries that identifier.
    return nullptr;
}

void ZVBRDocumentEditPreviewViewController::summaryViewValuesDidChange()
{
    // The header pane has written the change; the preview is drawn from what is saved.
    if (!m_document)
        return;
    m_document->saveToConnectorMap();
    zvbrSaveDocumentEdits(*m_document);
    refreshPDFView();
}

void ZVBRDocumentEditPreviewViewController::templatePopUpDidChange()
{
    const auto wrapper = selectedReportWrapper();
    std::optional<QVariantMap> options;
    // The document's own arguments apply only when it was last rendered with this very template;
    // an empty name never matches.
    if (wrapper && m_document && m_document->reportWrapperName() == wrapper->displayName()
        && !m_document->reportWrapperName().isEmpty())
        options = m_document->reportWrapperArguments();
    if (!options && wrapper) {
        const ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
        const QVariant stored = defaults ? defaults->templateOptionDataForReportWrapperName(wrapper->displayName())
                                         : QVariant();
        // Defaults stored in any other form are ignored, and the template starts as if seen for
        // the first time.
        if (stored.metaType().id() == QMetaType::QVariantMap)
            options = stored.toMap();
    }
    // A null pointer tells validateOptions that nothing was stored.
    validateOptions(options ? &*options : nullptr);
    updateEnabledStates();
    updateControlsFromOptions();
    refreshPDFView();
}

void ZVBRDocumentEditPreviewViewController::validateOptions(const QVariantMap *stored)
{
    const auto wrapper = selectedReportWrapper();
    // The template's info dictionary lists the options it offers, each true when available.
    const QVariantMap available = wrapper ? wrapper->infoDictionary().value(QStringLiteral("ZVBRAvailableTemplateOptions")).toMap()
                                          : QVariantMap();
    m_options.clear();
    if (stored) {
        // What the template no longer offers goes (the values too, unless offered).
        for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
            // Example: stored options on for tax and for banking, with a template that offers only
            // tax, keep tax alone; an offered option stored as off is kept off.
            if (available.value(it.key()).toBool())
                m_options.insert(it.key(), it.value());
        }
        // The values follow their options: kept while the option is.
        if (stored->value(HeaderOption).toBool() && available.value(HeaderOption).toBool())
            m_options.insert(HeaderTextKey, stored->value(HeaderTextKey));
        return;
    }
    // A template seen for the first time starts with all it offers on.
    for (auto it = available.cbegin(); it != available.cend(); ++it) {
        // Only the on-off options start on; records and header text start empty.
        if (it.value().toBool())
            m_options.insert(it.key(), true);
    }
}

void ZVBRDocumentEditPreviewViewController::updateEnabledStates()
{
    const auto wrapper = selectedReportWrapper();
    const QVariantMap available = wrapper ? wrapper->infoDictionary().value(QStringLiteral("ZVBRAvailableTemplateOptions")).toMap()
                                          : QVariantMap();
    for (QCheckBox *box : m_optionControls)
        box->setEnabled(available.value(box->property("identifier").toString()).toBool());
}

void ZVBRDocumentEditPreviewViewController::fillBankAccounts(bool on)
{
    m_bankAccountPopUp->clear();
    if (on) {
        // "None" sits first, so selecting index 0 means no account.
        zvbrAddPopUpItem(m_bankAccountPopUp, QStringLiteral("None"));
        zvbrAddPopUpSeparator(m_bankAccountPopUp);
        ZVBRLocalHelper::addBankAccountItemsToMenu(m_bankAccountPopUp);
        m_bankAccountPopUp->setCurrentIndex(0);
        // A chosen account stays chosen while it is still offered.
        const QVariant chosen = m_options.value(BankAccountKey);
        if (chosen.isValid())
            zvbrSelectItemWithTag(m_bankAccountPopUp, chosen.toLongLong());
        // Whatever the pop-up ends on decides: when it shows no account record, the stored account
        // is removed.
        if (!chosenRecordID(m_bankAccountPopUp).isValid())
            m_options.remove(BankAccountKey);
    } else {
        // Banking off empties the list and drops the stored account.
        m_options.remove(BankAccountKey);
    }
    m_bankAccountPopUp->setEnabled(on);
}

void ZVBRDocumentEditPreviewViewController::fillTerms(bool on)
{
    m_termsAndConditionsPopUp->clear();
    if (on) {
        ZVBRLocalHelper::addTermsAndConditionsItemsToMenu(m_termsAndConditionsPopUp);
        // There is no "None" item here: turning terms on picks the first listed record, replacing
        // any stored choice, and an empty list removes the choice.
        m_termsAndConditionsPopUp->setCurrentIndex(m_termsAndConditionsPopUp->count() > 0 ? 0 : -1);
        const QVariant id = chosenRecordID(m_termsAndConditionsPopUp);
        if (id.isValid())
            m_options.insert(TermsKey, id);
        else
            m_options.remove(TermsKey);
    } else {
        m_options.remove(TermsKey);
    }
    m_termsAndConditionsPopUp->setEnabled(on);
}

void ZVBRDocumentEditPreviewViewController::headerTextChanged(bool on)
{
    // Turning the option off also clears the typed text, so no header text is kept.
    if (!on)
        m_headerTextField->clear();
    m_headerTextField->setEnabled(on);
    // The options follow the field: empty text removes the key.
    if (m_headerTextField->text().isEmpty())
        m_options.remove(HeaderTextKey);
    else
        m_options.insert(HeaderTextKey, m_headerTextField->text());
}

void ZVBRDocumentEditPreviewViewController::updateControlsFromOptions()
{
    // m_updating stops refreshPDFView while the controls are set; templatePopUpDidChange draws
    // once afterwards.
    m_updating = true;
    for (QCheckBox *box : m_optionControls) {
        const QString key = box->property("identifier").toString();
        const bool on = m_options.value(key).toBool();
        box->setChecked(on);
        if (key == BankingOption) {
            fillBankAccounts(on);
        } else if (key == HeaderOption) {
            // The field is filled before headerTextChanged copies it back into the options.
            m_headerTextField->setText(on ? m_options.value(HeaderTextKey).toString() : QString());
            headerTextChanged(on);
        } else if (key == TermsOption) {
            fillTerms(on);
        }
    }
    m_updating = false;
}

void ZVBRDocumentEditPreviewViewController::optionsCheckBoxAction()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    const QString key = box->property("identifier").toString();
    const bool on = box->isChecked();
    if (key == BankingOption)
        fillBankAccounts(on);
    else if (key == TermsOption)
        fillTerms(on);
    else if (key == HeaderOption)
        headerTextChanged(on);
    // The option is stored as the box now shows it, after its dependent control was filled or
    // cleared.
    m_options.insert(key, on);
    refreshPDFView();
}

void ZVBRDocumentEditPreviewViewController::bankAccountPopUpAction()
{
    const QVariant id = chosenRecordID(m_bankAccountPopUp);
    if (id.isValid())
        m_options.insert(BankAccountKey, id);
    else
        m_options.remove(BankAccountKey);
    refreshPDFView();
}

void ZVBRDocumentEditPreviewViewController::termsAndConditionsPopUpAction()
{
    const QVariant id = chosenRecordID(m_termsAndConditionsPopUp);
    if (id.isValid())
        m_options.insert(TermsKey, id);
    else
        m_options.remove(TermsKey);
    refreshPDFView();
}

void ZVBRDocumentEditPreviewViewController::headerTextDidEndEditing()
{
    // Same rule as headerTextChanged; runs on the field's editingFinished and from
    // createPDFAction.
    if (m_headerTextField->text().isEmpty())
        m_options.remove(HeaderTextKey);
    else
        m_options.insert(HeaderTextKey, m_headerTextField->text());
    refreshPDFView();
}

void ZVBRDocumentEditPreviewViewController::saveTemplateOptionsButtonAction()
{
    const auto wrapper = selectedReportWrapper();
    ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    // Nothing happens without a template or shared defaults; only a refused write is reported.
    if (wrapper && defaults
        && !defaults->setTemplateOptionDataForReportWrapperName(withoutRecords(m_options), wrapper->displayName()))
        zvbrTellRefusedSave(QStringLiteral("The template options could not be saved."));
}

void ZVBRDocumentEditPreviewViewController::refreshPDFView()
{
    const auto wrapper = selectedReportWrapper();
    // Skipped while the controls are being filled, and when there is no template or document.
    if (!wrapper || !m_document || m_updating)
        return;
    // The preview uses the current options, which nothing has saved yet.
    auto generator = m_document->reportGeneratorForReportWrapper(wrapper, {}, m_options);
    generator->setOperatingMode(MCReportGenerator::PreviewMode);
    // A private folder of the dialog's own, gone when the dialog goes.
    if (!m_previewFolder)
        m_previewFolder = std::make_unique<QTemporaryDir>();
    const QString path = m_previewFolder->filePath(QStringLiteral("Document Preview.pdf"));
    QString error;
    if (!generator->generateReport(&error) || !generator->deliverToFile(path, &error)) {
        // The earlier preview stays.
        HLOG(QStringLiteral("Preview not drawn: %1").arg(error));
        return;
    }
    // Parented to this controller; on a failed load it is deleted at once.
    auto *preview = new QPdfDocument(this);
    if (preview->load(path) != QPdfDocument::Error::None) {
        delete preview;
        return;
    }
    m_pdfView->setDocument(preview);
    // The old document is deleted only after the view holds the new one, so the view never points
    // at a deleted document.
    delete m_preview;
    m_preview = preview;
    ++m_previewCount;
}

void ZVBRDocumentEditPreviewViewController::fulfillPendingStock(ZVBRDocument &document, PendingStockAction action)
{
    if (action == NoAction)
        return;
    for (const auto &line : document.lineItems()) {
        const auto product = line->productService();
        // Lines without a product, or whose product is not inventoried, are left alone.
        if (!product || !product->isInventoried())
            continue;
        // Fulfil-all sets the fulfilled quantity to the line's units; the other choice leaves it
        // to fulfillAvailableStock.
        if (action == FulfillAllStock)
            line->setFulfilledQuantity(line->units());
        else
            line->fulfillAvailableStock();
    }
}

void ZVBRDocumentEditPreviewViewController::createPDFAction()
{
    // A header text being typed counts.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // Called directly as well, so the options hold the field's text even without an
    // editingFinished; it also redraws the preview.
    headerTextDidEndEditing();
    // Banking on with no account stops here, before any question is asked or stock moves.
    if (m_options.value(BankingOption).toBool() && !m_options.value(BankAccountKey).isValid()) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("No bank account selected!")));
        return;
    }
    // The question about pending stock comes first. The stock moves once the PDF is known to
    // render and before the PDF that is stored is rendered, so it shows the delivery; a
    // failed creation moves none.
    PendingStockAction stock = NoAction;
    if (m_document->isInvoice() && m_document->hasPendingLineItems()) {
        Interaction::Alert alert = zvbrAlertWithTitle(QStringLiteral("Line items with pending stock detected on invoice..."),
                                                      QStringLiteral("Please select an action:"), {QStringLiteral("OK")});
        alert.accessory.kind = Interaction::AccessoryKind::PopUp;
        alert.accessory.popUpTitles = {QStringLiteral("No action required"), QStringLiteral("Fulfill all stock"),
                                       QStringLiteral("Fulfill available stock")};
        const auto answer = zvbrRunAlert(alert);
        // The chosen pop-up index is cast straight to a PendingStockAction, clamped to 0 to 2; for
        // any other document the action stays NoAction.
        stock = PendingStockAction(std::clamp(answer.popUpIndex, 0, 2));
    }
    auto document = m_document;
    std::function<void()> fulfil;
    if (stock != NoAction)
        fulfil = [document, stock] { fulfillPendingStock(*document, stock); };
    // Closed whether or not a PDF was stored (the failure was shown); the hand-over of a
    // document left without one opens this dialog anew.
    document->createPDFForReportWrapper(selectedReportWrapper(), m_options, false, fulfil);
    // Read before the dialog's window closes.
    const bool sendToAccounting = m_sendToAccountingCheckBox->isChecked();
    closeDialog();
    if (sendToAccounting)
        document->sendToAccountingPlugin();
}

void ZVBRDocumentEditPreviewViewController::closeDialog()
{
    // Without a window controller nothing is closed.
    if (WindowController *window = windowController())
        window->close();
}
