#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "FileSizeLimit.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWOrganization.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "MCReportLocator.h"
#include "MCReportWrapper.h"
#include "PdfText.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "ViewController+ZVBR.h"
#include "WindowController.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRBankAccount.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDefaults.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRDocumentEditPreviewViewController.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberingManager.h"
#include "ZVBRProductService.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRWarehouse.h"
#include "TestDeadline.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QTest>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QUrlQuery>

namespace {

// Only for the picture, whose result nothing asserts: some pages never darken the part looked
// at, so this is a settle, not a deadline.
constexpr int PictureSettleMs = 5000;


Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = QDir(qEnvironmentVariable("VENDAMO_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    widget->show();
    QApplication::processEvents();
    // QtPdf draws pages on a thread of its own: the picture waits until a page shows (or
    // is taken without it when none shows in time: it is only a picture).
    if (auto *pdfView = widget->findChild<QPdfView *>()) {
        if (pdfView->document()) {
            (void)QTest::qWaitFor([pdfView] {
                const QImage image = pdfView->viewport()->grab().toImage();
                // Below the pending-approval mark, where the page has its lines.
                for (int y = image.height() / 3; y < image.height() * 2 / 3; y += 3) {
                    for (int x = image.width() / 8; x < image.width() * 7 / 8; x += 3) {
                        if (qGray(image.pixel(x, y)) < 128)
                            return true;
                    }
                }
                return false;
            }, PictureSettleMs);
        }
    }
    EXPECT_TRUE(widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

bool isShown(QWidget *widget)
{
    return widget && !widget->isHidden();
}

class PDFScreensTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        MCReportLocator::sharedReportLocator().setUserTemplatesFolder(userTemplates.path());
    }

    std::shared_ptr<ZVBRDocument> quote(const QString &name = QStringLiteral("Bathroom / laundry"))
    {
        auto document = ZVBRDocument::initWithEstimate(newEstimate(false, name));
        document->setDocumentTypeCode(ZVBRDocument::Quote);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        line->setName(QStringLiteral("Vanity unit"));
        line->setCostOfGoods(D("300"));
        line->setSalePrice(D("480"));
        EXPECT_TRUE(save());
        return document;
    }

    QVariantMap allOn()
    {
        QVariantMap options;
        for (const QString &key : ZVBRDocument::layoutOptionKeys())
            options.insert(key, true);
        return options;
    }

    QTemporaryDir userTemplates;
};

} // namespace

TEST_F(PDFScreensTest, PaneWithoutAPDFOffersCreate)
{
    auto document = quote();
    int refreshed = 0;
    auto pane = ZVBRGenericPDFViewController::initForObject(ZVBRGenericPDFViewController::objectForDocument(document),
                                                            [&] { ++refreshed; });
    ASSERT_TRUE(pane);
    QWidget *view = pane->view();
    EXPECT_TRUE(pane->loadError().isEmpty()) << pane->loadError().toStdString();
    EXPECT_TRUE(isShown(view->findChild<QPushButton *>(QStringLiteral("createPDFButton"))));
    EXPECT_FALSE(view->findChild<QPushButton *>(QStringLiteral("openPDFButton")));
    saveScreenshot(view, QStringLiteral("ZVBRGenericPDFViewController-empty"));

    // An object that cannot give a PDF gets no pane.
    EXPECT_FALSE(ZVBRGenericPDFViewController::initForObject({}, {}));
}

TEST_F(PDFScreensTest, PaneOpensAndMailsThePDFUnderTheDocumentsName)
{
    auto document = quote();
    ASSERT_TRUE(document->createPDFForReportWrapper(nullptr, allOn(), false));
    int refreshed = 0;
    auto pane = ZVBRGenericPDFViewController::initForObject(ZVBRGenericPDFViewController::objectForDocument(document),
                                                            [&] { ++refreshed; });
    QWidget *view = pane->view();
    view->resize(560, 700);
    EXPECT_TRUE(isShown(view->findChild<QPushButton *>(QStringLiteral("openPDFButton"))));
    EXPECT_TRUE(isShown(view->findChild<QPushButton *>(QStringLiteral("clearPDFButton"))));
    EXPECT_FALSE(isShown(pane->watermark())) << "no approval needed";
    EXPECT_EQ(pane->baseName(), QStringLiteral("Bathroom : laundry"));
    saveScreenshot(view, QStringLiteral("ZVBRGenericPDFViewController"));

    ScriptedInteraction script;
    pane->openPDFButtonAction();
    pane->emailPDFButtonAction();
    ASSERT_EQ(script.openedUrls().size(), 2);
    const QString opened = script.openedUrls().first().toLocalFile();
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("Bathroom : laundry.pdf"));
    EXPECT_EQ(QFile::permissions(QFileInfo(opened).absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions()) << "the folder is the user's own";
    EXPECT_TRUE(TestSupport::pdfTextContains(TestSupport::pdfPageTexts(opened).join(QString()), QStringLiteral("Vanity unit")));
    const QUrl mail = script.openedUrls().last();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(mail.path().isEmpty()) << "the quote's party has no address";
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Bathroom : laundry"));
    EXPECT_EQ(QUrl(QUrlQuery(mail).queryItemValue(QStringLiteral("attach"), QUrl::FullyDecoded)).toLocalFile(), opened);

    // A copy that cannot be written whole (a full disk) is told and not opened, and the copy
    // written before stays whole; it used to be cut short and opened as if whole.
    const QByteArray before = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_GT(before.size(), 1024);
    script.acknowledge();
    {
        FileSizeLimit limit(rlim_t(std::min<qsizetype>(before.size() / 2, 4096)));
        ASSERT_TRUE(limit.isActive());
        pane->openPDFButtonAction();
    }
    EXPECT_EQ(script.openedUrls().size(), 2) << "nothing more opened";
    ASSERT_EQ(script.alerts().size(), 1);
    const QString told = script.alerts().first().alert.messageText + u'\n'
                         + script.alerts().first().alert.informativeText;
    EXPECT_TRUE(told.contains(QStringLiteral("File too large"))) << told.toStdString();
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // Clearing asks the host to rebuild the pane.
    pane->clearPDFButtonAction();
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(document->isLocked());
}

// The e-mail goes to the address of the party the document bills, kept with the party
// as the host keeps it; an organisation billed gets it as a person does.
// A document with a long name (longer than a file name may be) still gets its PDF: stored,
// opened and mailed under its name cut between whole characters to what a file name holds.
TEST_F(PDFScreensTest, ALongNameIsCutToAFileNameBetweenCharacters)
{
    const struct
    {
        const char *name;
        QString documentName;
    } cases[] = {
        {"CJK", QString(100, QChar(0x6F22))},
        {"Latin", QString(300, QLatin1Char('a'))},
        {"emoji", QString::fromUtf8("\xF0\x9F\x9B\x81").repeated(70)},
        {"accents", QString::fromUtf8("e\xCC\x81").repeated(90)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = quote(c.documentName);
        ScriptedInteraction script;
        ASSERT_TRUE(document->createPDFForReportWrapper(nullptr, allOn(), false));
        const auto stored = document->estimate()->estimatePDF();
        ASSERT_TRUE(stored);
        QString error;
        EXPECT_TRUE(TestSupport::pdfTextContains(TestSupport::pdftotextOf(stored->rawData(), &error),
                                                 QStringLiteral("Vanity unit")))
            << error.toStdString();
        auto pane = ZVBRGenericPDFViewController::initForObject(
            ZVBRGenericPDFViewController::objectForDocument(document), [] {});
        pane->view();
        pane->openPDFButtonAction();
        EXPECT_EQ(script.openedUrls().size(), 1);
        if (script.openedUrls().isEmpty())
            continue;
        const QString opened = QFileInfo(script.openedUrls().first().toLocalFile()).fileName();
        for (const QString &file : {stored->fileName(), opened}) {
            EXPECT_LE(file.toUtf8().size(), 255) << file.toStdString();
            ASSERT_TRUE(file.endsWith(QStringLiteral(".pdf"))) << file.toStdString();
            QString base = file.chopped(4);
            if (!c.documentName.startsWith(base)) // the stored file starts with the number
                base = base.mid(base.indexOf(QLatin1Char('-')) + 1);
            EXPECT_GT(base.size(), 60) << file.toStdString();
            EXPECT_TRUE(c.documentName.startsWith(base)) << file.toStdString();
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, c.documentName);
            characters.setPosition(base.size());
            EXPECT_TRUE(characters.isAtBoundary()) << "cut inside a character: " << file.toStdString();
        }
    }
}

TEST_F(PDFScreensTest, PaneMailsThePDFToTheBilledPartysAddress)
{
    db->person->setCustomValueForKey(QStringLiteral("ada@lovelace.example"),
                                     QStringLiteral("emailAddress"));
    db->organization->setCustomValueForKey(QStringLiteral("accounts@engines.example"),
                                           QStringLiteral("emailAddress"));
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> party;
        QString address;
    } cases[] = {
        {"person", db->person, QStringLiteral("ada@lovelace.example")},
        {"organisation", db->organization, QStringLiteral("accounts@engines.example")},
    };
    for (const auto &c : cases) {
        auto document = quote();
        document->setBillingContact(c.party);
        ASSERT_TRUE(save()) << c.name;
        ASSERT_TRUE(document->createPDFForReportWrapper(nullptr, allOn(), false)) << c.name;
        EXPECT_EQ(document->emailRecipientString(), c.address) << c.name;
        auto pane = ZVBRGenericPDFViewController::initForObject(
            ZVBRGenericPDFViewController::objectForDocument(document), [] {});
        pane->view();
        ScriptedInteraction script;
        pane->emailPDFButtonAction();
        ASSERT_EQ(script.openedUrls().size(), 1) << c.name;
        EXPECT_EQ(script.openedUrls().constFirst().path(), c.address) << c.name;
    }
}

// On a computer with no PDF viewer and no e-mail program, Open and E-mail say so, naming the
// PDF and where it was saved, rather than doing nothing.
TEST_F(PDFScreensTest, PaneSaysWhereThePDFIsWhenNothingOpensIt)
{
    auto document = quote();
    ASSERT_TRUE(document->createPDFForReportWrapper(nullptr, allOn(), false));
    auto pane = ZVBRGenericPDFViewController::initForObject(
        ZVBRGenericPDFViewController::objectForDocument(document), [] {});
    pane->view();
    ScriptedInteraction script;
    script.setOpenUrlResult(false);
    script.acknowledge().acknowledge();
    pane->openPDFButtonAction();
    pane->emailPDFButtonAction();
    ASSERT_EQ(script.openedUrls().size(), 2);
    const QString path = script.openedUrls().first().toLocalFile();
    ASSERT_EQ(script.questions().size(), 2);
    const Interaction::Alert &open = script.questions().at(0).alert;
    EXPECT_EQ(open.messageText,
              QStringLiteral("The PDF “Bathroom : laundry.pdf” could not be opened."));
    EXPECT_TRUE(open.informativeText.contains(path)) << open.informativeText.toStdString();
    const Interaction::Alert &mail = script.questions().at(1).alert;
    EXPECT_EQ(mail.messageText, QStringLiteral("An e-mail with the PDF could not be opened."));
    EXPECT_TRUE(mail.informativeText.contains(QStringLiteral("No e-mail program")))
        << mail.informativeText.toStdString();
    EXPECT_TRUE(mail.informativeText.contains(path)) << mail.informativeText.toStdString();
}

TEST_F(PDFScreensTest, PaneWaitsForApprovalAndOffersNoClearToPayments)
{
    auto document = quote();
    ASSERT_TRUE(document->createPDFForReportWrapper(nullptr, allOn(), false));
    QVariant approver;
    ZVBRGenericPDFViewController::PDFObject object;
    object.pdfDocument = [&] { return std::optional(ZVBRPDFDocument{document->pdfDocument()->data, QString()}); };
    object.requiresApproval = [] { return true; };
    object.approvedByID = [&] { return approver; };
    object.setApprovedByID = [&](const QVariant &id) {
        approver = id;
        return true;
    };
    auto pane = ZVBRGenericPDFViewController::initForObject(object, {});
    QWidget *view = pane->view();
    view->resize(560, 700);
    EXPECT_EQ(pane->baseName(), QStringLiteral("Untitled"));
    EXPECT_TRUE(isShown(pane->watermark()));
    EXPECT_TRUE(isShown(view->findChild<QPushButton *>(QStringLiteral("approvalButton"))));
    EXPECT_FALSE(isShown(view->findChild<QPushButton *>(QStringLiteral("openPDFButton"))));
    EXPECT_FALSE(isShown(view->findChild<QPushButton *>(QStringLiteral("emailPDFButton"))));
    EXPECT_FALSE(isShown(view->findChild<QPushButton *>(QStringLiteral("clearPDFButton")))) << "like a payment";
    saveScreenshot(view, QStringLiteral("ZVBRGenericPDFViewController-pending-approval"));

    {
        ScriptedInteraction script;
        script.acknowledge();
        pane->approvalButtonAction();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("This user is not authorised to approve sales"));
        EXPECT_FALSE(approver.isValid());
    }
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalTeamID"), db->team->teamID()));
    pane->approvalButtonAction();
    EXPECT_EQ(approver, db->user->userID());
    EXPECT_FALSE(isShown(pane->watermark()));
    EXPECT_TRUE(isShown(view->findChild<QPushButton *>(QStringLiteral("openPDFButton"))));
}

TEST_F(PDFScreensTest, DialogOffersWhatTheTemplateOffers)
{
    QFile plain(QDir(userTemplates.path()).filePath(QStringLiteral("plain.html")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("<script type=\"application/x-report-info\">{\"DisplayName\": \"Plain quote\", \"TypeIdentifier\": \"Estimate\","
                " \"Behaviors\": [\"MCReportOnePrintBehavior\"], \"Info\": {\"ZVBRDocumentType\": \"Quote\"}}</script>"
                "<h1>{{ object.name }}</h1>");
    plain.close();
    auto account = std::make_shared<ZVBRBankAccount>();
    account->setName(QStringLiteral("Trading account"));
    account->setActive(true);
    ASSERT_TRUE(account->saveChanges());
    auto terms = std::make_shared<ZVBRTermsAndConditions>();
    terms->setName(QStringLiteral("Standard terms"));
    terms->setTermsAndConditionsString(QTextDocumentFragment::fromPlainText(QStringLiteral("Pay within 14 days.")));
    terms->setActive(true);
    ASSERT_TRUE(terms->saveChanges());

    auto document = quote();
    auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(document);
    QWidget *view = dialog->view();
    view->resize(1100, 800);
    ASSERT_TRUE(dialog->loadError().isEmpty()) << dialog->loadError().toStdString();
    ASSERT_EQ(dialog->reportWrappers().size(), 2);
    EXPECT_EQ(dialog->selectedReportWrapper()->displayName(), QStringLiteral("Quote"));
    // First time: all the template offers is on, and a preview is drawn.
    EXPECT_EQ(dialog->optionControls().size(), 19);
    for (QCheckBox *box : dialog->optionControls())
        EXPECT_TRUE(box->isEnabled() && box->isChecked()) << box->objectName().toStdString();
    ASSERT_TRUE(dialog->previewDocument());
    EXPECT_GE(dialog->previewDocument()->pageCount(), 1);
    // Terms on: the first record is chosen and passed; banking on: "None" chosen.
    EXPECT_EQ(dialog->reportWrapperArguments().value(QStringLiteral("termsAndConditions")),
              QVariant::fromValue(*terms->termsAndConditionsID()));
    auto *bank = view->findChild<QComboBox *>(QStringLiteral("bankAccountPopUp"));
    EXPECT_EQ(bank->currentText(), QStringLiteral("None"));
    saveScreenshot(view, QStringLiteral("ZVBRDocumentEditPreviewViewController"));

    {
        // Creating without an account is refused before anything is made.
        ScriptedInteraction script;
        script.acknowledge();
        dialog->createPDFAction();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("No bank account selected!"));
        EXPECT_FALSE(document->isLocked());
    }

    // Header text: cleared with its option.
    QCheckBox *header = dialog->optionControl(QStringLiteral("changeHeaderText"));
    auto *headerField = view->findChild<QLineEdit *>(QStringLiteral("headerTextField"));
    headerField->setText(QStringLiteral("Estimate"));
    dialog->headerTextDidEndEditing();
    EXPECT_EQ(dialog->reportWrapperArguments().value(QStringLiteral("headerText")), QStringLiteral("Estimate"));
    header->click();
    EXPECT_TRUE(headerField->text().isEmpty());
    EXPECT_FALSE(headerField->isEnabled());
    EXPECT_FALSE(dialog->reportWrapperArguments().contains(QStringLiteral("headerText")));

    // Saved defaults never hold records.
    bank->setCurrentIndex(2);
    dialog->bankAccountPopUpAction();
    EXPECT_EQ(dialog->reportWrapperArguments().value(QStringLiteral("bankAccount")), QVariant::fromValue(*account->bankAccountID()));
    dialog->saveTemplateOptionsButtonAction();
    const QVariantMap saved = ZVBRDefaults::sharedDefaults()->templateOptionDataForReportWrapperName(QStringLiteral("Quote")).toMap();
    EXPECT_FALSE(saved.contains(QStringLiteral("bankAccount")));
    EXPECT_FALSE(saved.contains(QStringLiteral("termsAndConditions")));
    EXPECT_EQ(saved.value(QStringLiteral("changeHeaderText")), false);

    // A template without options offers nothing.
    auto *templates = view->findChild<QComboBox *>(QStringLiteral("templatePopUp"));
    templates->setCurrentIndex(1);
    dialog->templatePopUpDidChange();
    for (QCheckBox *box : dialog->optionControls())
        EXPECT_FALSE(box->isEnabled() || box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(dialog->reportWrapperArguments().isEmpty());
    // Back to the first: its saved defaults come back.
    templates->setCurrentIndex(0);
    dialog->templatePopUpDidChange();
    EXPECT_FALSE(dialog->optionControl(QStringLiteral("changeHeaderText"))->isChecked());
    EXPECT_TRUE(dialog->optionControl(QStringLiteral("showSku"))->isChecked());

    // Create with an account: stored, remembered, numbered.
    bank->setCurrentIndex(2);
    dialog->bankAccountPopUpAction();
    dialog->createPDFAction();
    EXPECT_TRUE(document->isLocked());
    EXPECT_EQ(document->estimateNumber(), QStringLiteral("1"));
    EXPECT_EQ(document->reportWrapperName(), QStringLiteral("Quote"));
    EXPECT_FALSE(document->reportWrapperArguments().contains(QStringLiteral("bankAccount")));
}

// Create and Save (the template options) while the database refuses every write: each is told
// once, no PDF is stored, the document stays unlocked and unnumbered, the options stay as
// stored; once the database takes writes again, Create stores the PDF. (A full disk under the
// embedded database also refuses the settings file, which says so once of its own.)
TEST_F(PDFScreensTest, ACreateOrSaveTheDatabaseRefusesIsToldOnceAndStoresNothing)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto account = std::make_shared<ZVBRBankAccount>();
    account->setName(QStringLiteral("Trading account"));
    account->setActive(true);
    ASSERT_TRUE(account->saveChanges());
    auto document = quote();
    const auto storedPDFs = [this] {
        auto other = db->openAnotherContext();
        return other ? other->objectsForEntityNamed(QStringLiteral("FileStorage")).size() : -1;
    };
    const auto pdfs = storedPDFs();
    const QVariant optionsBefore
        = ZVBRDefaults::sharedDefaults()->templateOptionDataForReportWrapperName(QStringLiteral("Quote"));
    // The settings file's own word is answered aside; every other alert is scripted.
    struct Script : ScriptedInteraction
    {
        AlertAnswer runAlert(const Alert &alert) override
        {
            if (alert.messageText == QStringLiteral("Your settings could not be saved.")) {
                AlertAnswer answer;
                answer.button = FirstButton;
                return answer;
            }
            return ScriptedInteraction::runAlert(alert);
        }
    };
    const auto toldOfTheDatabase = [](const ScriptedInteraction &script) {
        QStringList told;
        for (const auto &question : script.alerts())
            told << question.alert.messageText + QStringLiteral(" / ") + question.alert.informativeText;
        return told;
    };

    const auto open = [&] {
        auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(document);
        dialog->view()->resize(1100, 800);
        auto *bank = dialog->view()->findChild<QComboBox *>(QStringLiteral("bankAccountPopUp"));
        EXPECT_TRUE(bank);
        if (bank) {
            bank->setCurrentIndex(bank->findText(QStringLiteral("Trading account")));
            dialog->bankAccountPopUpAction();
        }
        return dialog;
    };
    {
        SCOPED_TRACE("Save template options");
        auto dialog = open();
        ASSERT_FALSE(db->context().hasChanges()) << "opening the dialog writes nothing";
        Script script;
        script.acknowledge();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            dialog->saveTemplateOptionsButtonAction();
        }
        EXPECT_EQ(toldOfTheDatabase(script),
                  QStringList({QStringLiteral("Vendamo / The template options could not be saved.")}));
        EXPECT_EQ(ZVBRDefaults::sharedDefaults()->templateOptionDataForReportWrapperName(QStringLiteral("Quote")),
                  optionsBefore);
    }
    {
        SCOPED_TRACE("Create");
        auto dialog = open();
        ASSERT_TRUE(save());
        Script script;
        script.acknowledge();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            dialog->createPDFAction();
        }
        EXPECT_EQ(toldOfTheDatabase(script).size(), 1) << toldOfTheDatabase(script).join(QStringLiteral("\n")).toStdString();
        EXPECT_FALSE(document->isLocked());
        EXPECT_TRUE(document->estimateNumber().isEmpty()) << "no number is taken";
        EXPECT_EQ(storedPDFs(), pdfs);
        EXPECT_FALSE(db->context().hasChanges()) << "nothing is left for a later save";
    }
    {
        SCOPED_TRACE("Create, with room again");
        auto dialog = open();
        dialog->createPDFAction();
        EXPECT_TRUE(document->isLocked());
        EXPECT_EQ(storedPDFs(), pdfs + 1);
    }
}

// Opening the dialog on a quote without a name or due date writes nothing; the PDF made from
// it stores the name and due date it shows, so the stored quote reads as it went out.
TEST_F(PDFScreensTest, TheDefaultsAPDFShowsAreStoredWithIt)
{
    auto account = std::make_shared<ZVBRBankAccount>();
    account->setName(QStringLiteral("Trading account"));
    account->setActive(true);
    ASSERT_TRUE(account->saveChanges());
    auto document = quote(QString());
    ASSERT_TRUE(document->estimate()->name().isEmpty());
    ASSERT_FALSE(document->estimate()->dueDate().isValid());
    auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(document);
    dialog->view()->resize(1100, 800);
    auto *bank = dialog->view()->findChild<QComboBox *>(QStringLiteral("bankAccountPopUp"));
    ASSERT_TRUE(bank);
    bank->setCurrentIndex(bank->findText(QStringLiteral("Trading account")));
    dialog->bankAccountPopUpAction();
    EXPECT_FALSE(db->context().hasChanges()) << "opening the dialog writes nothing";
    const QString shownName = document->name();
    const QDateTime shownDue = document->dueDate();
    dialog->createPDFAction();
    ASSERT_TRUE(document->isLocked());
    EXPECT_FALSE(db->context().hasChanges());
    EXPECT_EQ(document->estimate()->name(), shownName);
    EXPECT_EQ(document->estimate()->dueDate(), shownDue);
}

TEST_F(PDFScreensTest, HeaderFieldsAboveThePreviewRedrawIt)
{
    auto document = quote(QStringLiteral("Ensuite"));
    auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(document);
    QWidget *view = dialog->view();
    view->resize(1100, 800);
    view->show();
    QApplication::processEvents();
    auto pane = dialog->summaryPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->view()->isVisible());
    EXPECT_EQ(pane->documentNameTextField()->text(), QStringLiteral("Ensuite"));
    const int drawn = dialog->previewCount();
    ASSERT_GE(drawn, 1);

    pane->documentNameTextField()->setText(QStringLiteral("Ensuite and laundry"));
    emit pane->documentNameTextField()->editingFinished();
    EXPECT_EQ(document->name(), QStringLiteral("Ensuite and laundry"));
    EXPECT_EQ(dialog->previewCount(), drawn + 1) << "a new name redraws";

    pane->dueDatePicker()->setDateValue(QDate(2026, 6, 30));
    emit pane->dueDatePicker()->action(pane->dueDatePicker());
    EXPECT_EQ(document->dueDate().toLocalTime().date(), QDate(2026, 6, 30));
    EXPECT_EQ(dialog->previewCount(), drawn + 2) << "a new date redraws";
}

namespace {

// The create-PDF dialogs running, whatever opened them.
QList<ZVBRDialogController *> runningPDFDialogs()
{
    QList<ZVBRDialogController *> running;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog
            = dynamic_cast<ZVBRDialogController *>(WindowController::controllerForWindow(window));
        if (dialog && dialog->isRunning()
            && std::dynamic_pointer_cast<ZVBRDocumentEditPreviewViewController>(
                dialog->contentViewController()))
            running.append(dialog);
    }
    return running;
}

class AccountingConnector : public ZVBRAccountingConnector
{
public:
    bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &) override { return false; }
    bool respondsToSendDocument() const override { return true; }
    void sendDocument(const std::shared_ptr<ZVBRDocument> &) override { ++documentsSent; }
    void sendEstimate(const std::shared_ptr<GWEstimate> &) override { }

    int documentsSent = 0;
};

// An invoice for 4 of a stocked product, and templates for invoices that show each line's
// delivery, or that fail once nothing is pending (only after the stock moved for the PDF),
// or that never render.
class PDFStockTest : public PDFScreensTest
{
protected:
    void SetUp() override
    {
        PDFScreensTest::SetUp();
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
        ASSERT_TRUE(plugin->setStockControlEnabled(true));
        product = ZVBRProductService::initWithProductService(db->product);
        product->setIsInventoried(true);
        warehouse = *ZVBRWarehouse::defaultWarehouse()->warehouseID();
        invoice = ZVBRDocument::initWithEstimate(newEstimate(false, QStringLiteral("Widgets")));
        invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
        invoice->setWarehouseID(warehouse);
        line = ZVBRLineItem::createLineItemForDocument(invoice, product);
        line->setUnits(D("4"));
        line->setName(QStringLiteral("Widget"));
        setStock("10");
        writeTemplate("Delivery",
                      "{{#each object.lineItems as line}}<p>{{ line.name }}: fulfilled {{ "
                      "line.fulfilledQuantity }},"
                      " pending {{ line.pendingQuantity }}</p>{{/each}}");
        writeTemplate("Fails once delivered",
                      "{{#each object.lineItems as line}}{{#if line.pendingQuantity}}<p>pending</p>"
                      "{{else}}{{ line.name | nosuchfilter }}{{/if}}{{/each}}");
        writeTemplate("Broken", "{{#if object.name}}");
        ASSERT_TRUE(invoice->hasPendingLineItems());
    }
    void TearDown() override
    {
        for (ZVBRDialogController *dialog : runningPDFDialogs())
            dialog->closeWithResult(0);
        ZVBRDocument::setAccountingConnector(nullptr);
        PDFScreensTest::TearDown();
    }
    void setStock(const char *quantity)
    {
        product->setStockForWarehouseID(warehouse, D(quantity));
        ASSERT_TRUE(product->saveToConnectorMap());
        ASSERT_TRUE(save());
    }
    void writeTemplate(const char *name, const char *body)
    {
        QFile file(QDir(userTemplates.path())
                       .filePath(QString::fromLatin1(name) + QStringLiteral(".html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<script type=\"application/x-report-info\">{\"DisplayName\": \"");
        file.write(name);
        file.write(
            "\", \"TypeIdentifier\": \"Estimate\", \"Behaviors\": [\"MCReportOnePrintBehavior\"],"
            " \"Info\": {\"ZVBRDocumentType\": \"Invoice\"}}</script>");
        file.write(body);
    }
    // The dialog in a window of its own, on the template named.
    std::shared_ptr<ZVBRDocumentEditPreviewViewController> openDialog(const QString &templateName)
    {
        auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(invoice);
        zvbrShowAsDialogWithCompletion(dialog,
                                       [this](qint64 result) { closedWith.append(result); });
        auto *templates = dialog->view()->findChild<QComboBox *>(QStringLiteral("templatePopUp"));
        templates->setCurrentIndex(templates->findText(templateName));
        dialog->templatePopUpDidChange();
        EXPECT_EQ(dialog->selectedReportWrapper()->displayName(), templateName);
        return dialog;
    }
    // Create, answering the pending-stock question with the choice given (and acknowledging
    // the failure when one is expected).
    QList<ScriptedInteraction::Question> create(ZVBRDocumentEditPreviewViewController &dialog,
                                                int stockChoice, bool fails)
    {
        ScriptedInteraction script;
        script.choosePopUp(stockChoice);
        if (fails)
            script.acknowledge();
        dialog.createPDFAction();
        return script.alerts();
    }
    Decimal fulfilled() const
    {
        return ZVBRLineItem::initWithLineItem(line->lineItem())->fulfilledQuantity();
    }
    Decimal stock() const
    {
        return ZVBRProductService::initWithProductService(db->product)
            ->stockQuantityAtWarehouseID(warehouse);
    }
    QString nextInvoiceNumber()
    {
        return ZVBRNumberingManager(&db->context()).nextNumberForTypeString(QStringLiteral("2"));
    }

    std::shared_ptr<ZVBRProductService> product;
    qint64 warehouse = 0;
    std::shared_ptr<ZVBRDocument> invoice;
    std::shared_ptr<ZVBRLineItem> line;
    QList<qint64> closedWith;
};

} // namespace

TEST_F(PDFStockTest, TheStoredPDFShowsTheStockFulfilledForIt)
{
    auto dialog = openDialog(QStringLiteral("Delivery"));
    const auto alerts = create(*dialog, 1, false);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().alert.messageText,
              QStringLiteral("Line items with pending stock detected on invoice..."));
    EXPECT_EQ(alerts.first().alert.accessory.popUpTitles,
              QStringList({"No action required", "Fulfill all stock", "Fulfill available stock"}));
    ASSERT_TRUE(invoice->isLocked());
    EXPECT_EQ(fulfilled(), D("4"));
    EXPECT_EQ(stock(), D("6"));
    const QString text
        = TestSupport::pdfPageTexts(invoice->estimate()->estimatePDF()->rawData()).join(QString());
    EXPECT_TRUE(
        TestSupport::pdfTextContains(text, QStringLiteral("Widget: fulfilled 4, pending 0")))
        << text.toStdString();
    EXPECT_EQ(closedWith, QList<qint64>({0}));
}

TEST_F(PDFStockTest, AFailedCreationMovesNoStockAndClosesTheDialog)
{
    const struct
    {
        const char *templateName;
        const char *why;
    } cases[] = {
        {"Broken", "the template never renders: nothing is moved"},
        {"Fails once delivered", "the PDF fails once the stock moved for it: the stock goes back"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        closedWith.clear();
        auto dialog = openDialog(QString::fromLatin1(c.templateName));
        const auto alerts = create(*dialog, 1, true);
        ASSERT_EQ(alerts.size(), 2);
        EXPECT_EQ(alerts.first().alert.messageText,
                  QStringLiteral("Line items with pending stock detected on invoice..."));
        EXPECT_EQ(alerts.last().alert.messageText, QStringLiteral("Error creating PDF..."));
        EXPECT_FALSE(invoice->isLocked());
        EXPECT_FALSE(ZVBRDocument::initWithEstimate(invoice->estimate())->isLocked());
        EXPECT_EQ(fulfilled(), D("0"));
        EXPECT_EQ(stock(), D("10"));
        EXPECT_EQ(nextInvoiceNumber(), QStringLiteral("1")) << "no number used up";
        EXPECT_EQ(closedWith, QList<qint64>({0})) << "the dialog closes";
        EXPECT_TRUE(runningPDFDialogs().isEmpty());
    }
}

TEST_F(PDFStockTest, AHandOverAfterAFailedCreationOpensTheDialogAgainAsAFreeWindow)
{
    auto connector = std::make_shared<AccountingConnector>();
    ZVBRDocument::setAccountingConnector(connector);
    auto dialog = openDialog(QStringLiteral("Broken"));
    ASSERT_TRUE(dialog->view()
                    ->findChild<QCheckBox *>(QStringLiteral("sendToAccountingCheckBox"))
                    ->isChecked());
    create(*dialog, 0, true);
    EXPECT_EQ(closedWith, QList<qint64>({0}));
    EXPECT_EQ(connector->documentsSent, 0);
    const auto reopened = runningPDFDialogs();
    ASSERT_EQ(reopened.size(), 1);
    EXPECT_NE(reopened.first()->contentViewController(), dialog);
    EXPECT_EQ(reopened.first()->mode(), ZVBRDialogController::ModeWindow);
    EXPECT_EQ(reopened.first()->window()->windowModality(), Qt::NonModal);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_F(PDFStockTest, FulfillingAvailableStockCountsTheOrdersReservationAgainstTheWarehouse)
{
    // The order reserved 3 with nothing on hand: the warehouse is 3 short, which is the order's
    // 3, so there is nothing to deliver.
    setStock("0");
    auto order = ZVBRDocument::initWithEstimate(newEstimate(false, QStringLiteral("Order")));
    order->setDocumentTypeCode(ZVBRDocument::SalesOrder);
    order->setWarehouseID(warehouse);
    auto orderLine = ZVBRLineItem::createLineItemForDocument(order, product);
    orderLine->setUnits(D("4"));
    EXPECT_TRUE(orderLine->setReservedQuantity(D("3")));
    line->setParentSalesOrderLineItemID(orderLine->lineItemID());
    ASSERT_TRUE(save());
    ZVBRDocumentEditPreviewViewController::fulfillPendingStock(
        *invoice, ZVBRDocumentEditPreviewViewController::FulfillAvailableStock);
    EXPECT_EQ(fulfilled(), D("0"));
    EXPECT_EQ(stock(), D("0"));

    // With 2 on hand the 3 reserved come on top of what the warehouse has left (-1).
    setStock("2");
    ZVBRDocumentEditPreviewViewController::fulfillPendingStock(
        *invoice, ZVBRDocumentEditPreviewViewController::FulfillAvailableStock);
    EXPECT_EQ(fulfilled(), D("2"));
    EXPECT_EQ(stock(), D("0"));
}
