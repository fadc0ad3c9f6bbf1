#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "ZVBRBankAccount.h"
#include "ZVBRTermsAndConditions.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

using TermsAndBankAccountTest = DocumentsFixture;

QTextDocumentFragment styledText()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("Payment within 30 days: "), bold);
    cursor.insertText(QStringLiteral("no exceptions."), italic);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Prix en € — réglé d'avance."), QTextCharFormat());
    return QTextDocumentFragment(&document);
}

} // namespace

TEST_F(TermsAndBankAccountTest, TermsGetIDsInOrderAndSurviveUnsavedChanges)
{
    EXPECT_TRUE(ZVBRTermsAndConditions::allTermsAndConditions().isEmpty());
    ZVBRTermsAndConditions first;
    first.setName(QStringLiteral("Standard"));
    first.setDisplayOrder(2);
    ASSERT_TRUE(first.saveChanges());
    ZVBRTermsAndConditions second;
    second.setName(QStringLiteral("Trade"));
    second.setDisplayOrder(1);
    ASSERT_TRUE(second.saveChanges());
    EXPECT_EQ(first.termsAndConditionsID(), 0);
    EXPECT_EQ(second.termsAndConditionsID(), 1);

    auto all = ZVBRTermsAndConditions::allTermsAndConditions();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]->name(), "Trade") << "by display order";

    second.setName(QStringLiteral("Changed, not saved"));
    EXPECT_EQ(ZVBRTermsAndConditions::allTermsAndConditions()[0]->name(), "Trade");

    second.setActive(false);
    ASSERT_TRUE(second.saveChanges());
    EXPECT_EQ(ZVBRTermsAndConditions::activeTermsAndConditions().size(), 1);
    auto retired = ZVBRTermsAndConditions::termsAndConditionsWithID(1);
    EXPECT_EQ(retired->name(), "Changed, not saved");
    EXPECT_FALSE(retired->active());

    auto missing = ZVBRTermsAndConditions::termsAndConditionsWithID(42);
    EXPECT_FALSE(missing->termsAndConditionsID());
    EXPECT_TRUE(missing->active());
    EXPECT_FALSE(ZVBRTermsAndConditions::termsAndConditionsWithID(QVariant())->termsAndConditionsID());
}

TEST_F(TermsAndBankAccountTest, TermsTextRoundTripsAsHTML)
{
    ZVBRTermsAndConditions terms;
    EXPECT_FALSE(terms.termsAndConditionsString());
    terms.setTermsAndConditionsString(styledText());
    ASSERT_TRUE(terms.saveChanges());
    EXPECT_TRUE(terms.termsAndConditionsHTMLString().startsWith("<!DOCTYPE HTML")) << "an HTML document";

    auto stored = ZVBRTermsAndConditions::termsAndConditionsWithID(terms.termsAndConditionsID().value());
    const auto text = stored->termsAndConditionsString();
    ASSERT_TRUE(text);
    QTextDocument document;
    QTextCursor(&document).insertFragment(*text);
    EXPECT_EQ(document.toPlainText(),
              QStringLiteral("Payment within 30 days: no exceptions.\nPrix en € — réglé d'avance."));
    EXPECT_EQ(document.blockCount(), 2) << "separate paragraphs";

    const QTextBlock first = document.firstBlock();
    bool sawBold = false;
    bool sawItalic = false;
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.text().startsWith("Payment"))
            sawBold = fragment.charFormat().fontWeight() >= QFont::Bold;
        if (fragment.text().startsWith("no exceptions"))
            sawItalic = fragment.charFormat().fontItalic();
    }
    EXPECT_TRUE(sawBold);
    EXPECT_TRUE(sawItalic);

    stored->setTermsAndConditionsString(std::nullopt);
    EXPECT_FALSE(stored->objectData().contains("termsAndConditionsHTMLString"));
    EXPECT_FALSE(stored->termsAndConditionsString());
}

TEST_F(TermsAndBankAccountTest, BankAccountLabelsAndValues)
{
    ZVBRBankAccount account;
    const struct
    {
        QString (ZVBRBankAccount::*label)() const;
        void (ZVBRBankAccount::*setLabel)(const QString &);
        const char *defaultLabel;
    } labels[] = {
        {&ZVBRBankAccount::accountLabelString, &ZVBRBankAccount::setAccountLabelString, "Account Number:"},
        {&ZVBRBankAccount::bsbLabelString, &ZVBRBankAccount::setBsbLabelString, "BSB:"},
        {&ZVBRBankAccount::accountNameLabelString, &ZVBRBankAccount::setAccountNameLabelString, "Account Name:"},
        {&ZVBRBankAccount::bankNameLabelString, &ZVBRBankAccount::setBankNameLabelString, "Bank Name:"},
        {&ZVBRBankAccount::bankAddressLabelString, &ZVBRBankAccount::setBankAddressLabelString, "Bank Address:"},
        {&ZVBRBankAccount::swiftCodeLabelString, &ZVBRBankAccount::setSwiftCodeLabelString, "SWIFT / BIC:"},
        {&ZVBRBankAccount::ibanLabelString, &ZVBRBankAccount::setIbanLabelString, "IBAN:"},
    };
    for (const auto &c : labels) {
        EXPECT_EQ((account.*c.label)(), c.defaultLabel);
        (account.*c.setLabel)(QStringLiteral("Mine"));
        EXPECT_EQ((account.*c.label)(), "Mine") << c.defaultLabel;
        (account.*c.setLabel)(QString(""));
        EXPECT_EQ((account.*c.label)(), c.defaultLabel) << c.defaultLabel << ": back to the default";
    }
    account.setIban(QStringLiteral("DE89 3704 0044 0532 0130 00"));
    account.setName(QStringLiteral("Main"));
    EXPECT_EQ(account.valueForTemplateKey("iban"), "DE89 3704 0044 0532 0130 00");
    EXPECT_EQ(account.valueForTemplateKey("ibanLabelString"), "IBAN:");
}

TEST_F(TermsAndBankAccountTest, BankAccountsStoredByID)
{
    EXPECT_FALSE(ZVBRBankAccount::bankAccountWithID(QVariant()));
    auto missing = ZVBRBankAccount::bankAccountWithID(3);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->bankAccountID());
    EXPECT_TRUE(missing->accountString().isNull());
    EXPECT_EQ(missing->bsbLabelString(), "BSB:");

    ZVBRBankAccount first;
    first.setName(QStringLiteral("Operating"));
    ASSERT_TRUE(first.saveChanges());
    ZVBRBankAccount second;
    second.setName(QStringLiteral("Savings"));
    ASSERT_TRUE(second.saveChanges());
    EXPECT_EQ(first.bankAccountID(), 0);
    EXPECT_EQ(second.bankAccountID(), 1);

    second.setName(QStringLiteral("Not saved"));
    QStringList names;
    for (const auto &account : ZVBRBankAccount::allBankAccounts())
        names << account->name();
    EXPECT_EQ(names.join(','), "Operating,Savings");

    first.setActive(false);
    ASSERT_TRUE(first.saveChanges());
    ASSERT_EQ(ZVBRBankAccount::activeBankAccounts().size(), 1);
    EXPECT_EQ(ZVBRBankAccount::activeBankAccounts()[0]->name(), "Savings");
    EXPECT_EQ(db->context().userDefaults().dictionaryForKey("ZVBRBankAccountData").size(), 2);
}

TEST_F(TermsAndBankAccountTest, TermsTextThatIsWhollyAListKeepsItsList)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Prices exclude freight."));
    cursor.createList(QTextListFormat::ListDisc);
    ZVBRTermsAndConditions terms;
    terms.setTermsAndConditionsString(QTextDocumentFragment(&document));
    EXPECT_FALSE(terms.termsAndConditionsHTMLString().contains(QStringLiteral("Fragment")));

    // Text stored with Qt's fragment markers by an earlier version reads the same way.
    ZVBRTermsAndConditions marked;
    marked.setValueForKey(QTextDocumentFragment(&document).toHtml(),
                          QStringLiteral("termsAndConditionsHTMLString"));
    for (const ZVBRTermsAndConditions *record : {&terms, &marked}) {
        const auto text = record->termsAndConditionsString();
        ASSERT_TRUE(text);
        QTextDocument reread;
        QTextCursor(&reread).insertFragment(*text);
        EXPECT_EQ(reread.toPlainText(), "Prices exclude freight.");
        EXPECT_TRUE(reread.firstBlock().textList())
            << record->termsAndConditionsHTMLString().toStdString();
    }
}
