#include "PreferenceDialogsFixture.h"

#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "FigureCells.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "ScriptedInteraction.h"
#include "ZVBRCurrenciesPreferencePanel.h"
#include "ZVBRConfigurationRecord.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRCurrencyRateCreationDialogController.h"
#include "ZVBRPrimaryCurrencySelectionDialogController.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QRegularExpression>
#include <QTableView>

namespace {

class CurrenciesPanelTest : public PreferenceDialogsFixture
{
protected:
    std::shared_ptr<ZVBRCurrenciesPreferencePanel> panel()
    {
        auto made = std::make_shared<ZVBRCurrenciesPreferencePanel>();
        made->view()->resize(540, 360);
        made->view()->show();
        return made;
    }

    static QStringList codes(const ZVBRCurrenciesPreferencePanel &panel)
    {
        QStringList result;
        for (const auto &currency : panel.tableData())
            result << currency->currencyCode();
        return result;
    }

    static int rowOf(const ZVBRCurrenciesPreferencePanel &panel, const QString &code)
    {
        return int(codes(panel).indexOf(code));
    }

    static QStringList titles(QComboBox *popUp)
    {
        QStringList result;
        for (int i = 0; i < popUp->count(); ++i)
            result << popUp->itemText(i);
        return result;
    }

    static std::optional<Decimal> storedRate(const char *code)
    {
        return ZVBRCurrency::currencyWithCode(QString::fromLatin1(code))->rate();
    }

    // The rate's cell as the list shows it.
    static QString shownRate(ZVBRCurrenciesPreferencePanel &panel, const char *code)
    {
        QAbstractItemModel *model = panel.tableView()->model();
        return model->data(model->index(rowOf(panel, QString::fromLatin1(code)), 2)).toString();
    }

    // Opens the rate's cell with F2 and types the text, key by key, ended by Return; what the
    // editor showed when it opened.
    static QString typeRate(ZVBRCurrenciesPreferencePanel &panel, const char *code,
                            const QString &typed, bool replace = true)
    {
        QTableView *table = panel.tableView();
        const QModelIndex cell = table->model()->index(rowOf(panel, QString::fromLatin1(code)), 2);
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        EXPECT_TRUE(editor) << "F2 opens no field in the rate's cell";
        if (!editor)
            return QString();
        const QString opened = editor->text();
        if (replace)
            editor->selectAll();
        TestSupport::typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        FigureCells::settle();
        return opened;
    }

    static bool offered(const char *code)
    {
        for (const auto &currency : ZVBRCurrency::offeredCurrencies()) {
            if (currency->currencyCode() == QLatin1String(code))
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(CurrenciesPanelTest, ListsTheOtherActiveCurrenciesAndTakesRatesTypedInTheList)
{
    addCurrency("USD", "0.65");
    addCurrency("EUR", "0.6");
    auto shown = panel();
    EXPECT_TRUE(
        shown->primaryCurrencyLabel()->text().contains(ZVBRCurrency::primaryCurrency()->name()));
    EXPECT_EQ(codes(*shown), QStringList({"EUR", "USD"})) << "the primary currency is no row";

    QAbstractItemModel *model = shown->tableView()->model();
    const int usd = rowOf(*shown, "USD");
    EXPECT_EQ(model->data(model->index(usd, 2)).toString(), "0.6500");
    ASSERT_TRUE(model->setData(model->index(usd, 2), QStringLiteral("0.7125")));
    EXPECT_EQ(storedRate("USD"), dec("0.7125"));
    TestSupport::saveScreenshot(shown->view(), QStringLiteral("ZVBRCurrenciesPreferencePanel"));

    // Another column changes nothing but the record is still written (a history entry more).
    const auto historyBefore = ZVBRCurrency::currencyWithCode("USD")->history().size();
    EXPECT_TRUE(shown->setCellValue(usd, QStringLiteral("name"), QStringLiteral("Dollars")));
    EXPECT_EQ(ZVBRCurrency::currencyWithCode("USD")->name(), shown->tableData()[usd]->name());
    EXPECT_NE(ZVBRCurrency::currencyWithCode("USD")->name(), "Dollars");
    EXPECT_EQ(ZVBRCurrency::currencyWithCode("USD")->history().size(), historyBefore + 1);

    for (const char *bad : {"abc", "0", "-1", ""}) {
        ScriptedInteraction script;
        script.acknowledge();
        EXPECT_FALSE(model->setData(model->index(usd, 2), QString::fromLatin1(bad))) << bad;
        ASSERT_EQ(script.alerts().size(), 1) << bad;
        EXPECT_TRUE(script.alerts()[0].alert.informativeText.contains("greater than zero")
                    || script.alerts()[0].alert.messageText.contains("greater than zero"))
            << bad;
        EXPECT_EQ(storedRate("USD"), dec("0.7125")) << bad << ": the stored rate stays";
    }
}

// A rate typed into the list's cell as the user writes numbers, large rates with their
// grouping, is stored as meant; the add dialog's rate reads the same.
TEST_F(CurrenciesPanelTest, RatesAreReadInTheUsersOwnNumberForm)
{
    addCurrency("IDR", "10000");
    const QLocale before;
    const struct
    {
        QLocale locale;
        const char *typed;
        const char *stored;
    } forms[] = {
        {QLocale(QLocale::German, QLocale::Germany), "10.512,5", "10512.5"},
        {QLocale(QLocale::German, QLocale::Germany), "0,7125", "0.7125"},
        {QLocale(QLocale::French, QLocale::Switzerland), "10\u202F512,5", "10512.5"},
        {QLocale(QLocale::English, QLocale::India), "10,512.5", "10512.5"},
        {QLocale(QLocale::English, QLocale::India), "0.7125", "0.7125"},
    };
    for (const auto &form : forms) {
        const QString typed = QString::fromUtf8(form.typed);
        SCOPED_TRACE(form.locale.name().toStdString() + " " + typed.toStdString());
        QLocale::setDefault(form.locale);
        auto shown = panel();
        QTableView *table = shown->tableView();
        const QModelIndex cell = table->model()->index(rowOf(*shown, "IDR"), 2);
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor) << "F2 opens no field in the rate's cell";
        editor->selectAll();
        TestSupport::typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the table commits a Return on its next turn
        EXPECT_EQ(storedRate("IDR"), dec(form.stored));
    }
    QLocale::setDefault(before);
}

TEST_F(CurrenciesPanelTest, AddedCurrenciesLeaveTheDialogAndComeBackWhenRemoved)
{
    auto shown = panel();
    EXPECT_TRUE(shown->tableData().isEmpty());
    shown->tableControlAction(1); // nothing selected: nothing happens

    shown->tableControlAction(0);
    auto dialog = shown->currencyCreationDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeWindow);
    const QStringList offered = titles(dialog->currencyTypePopUp());
    const QString gbp = QStringLiteral("GBP - ") + ZVBRCurrency::currencyWithCode("GBP")->name();
    EXPECT_TRUE(offered.contains(gbp));
    EXPECT_FALSE(offered.filter(QRegularExpression("^AUD ")).size()) << "the primary is in use";
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRCurrencyRateCreationDialogController"));

    dialog->currencyTypePopUp()->setCurrentIndex(int(offered.indexOf(gbp)));
    {
        ScriptedInteraction script;
        script.acknowledge();
        dialog->sellRateTextField()->setText(QStringLiteral("none"));
        dialog->addCurrencyTypeAction();
        EXPECT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(dialog->isRunning()) << "a rate is needed";
        EXPECT_FALSE(ZVBRCurrency::currencyWithCode("GBP")->active());
    }
    dialog->sellRateTextField()->setText(QStringLiteral("0.52"));
    dialog->addCurrencyTypeAction();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_TRUE(ZVBRCurrency::currencyWithCode("GBP")->active());
    EXPECT_EQ(storedRate("GBP"), dec("0.52"));
    EXPECT_EQ(codes(*shown), QStringList({"GBP"})) << "the list reloads when the dialog closes";

    shown->tableControlAction(0);
    EXPECT_FALSE(titles(shown->currencyCreationDialog()->currencyTypePopUp()).contains(gbp));
    shown->currencyCreationDialog()->close();

    shown->tableView()->selectRow(0);
    shown->tableControlAction(1);
    EXPECT_TRUE(shown->tableData().isEmpty());
    EXPECT_FALSE(ZVBRCurrency::currencyWithCode("GBP")->active()) << "only made inactive";
    EXPECT_FALSE(ZVBRCurrency::currencyWithCode("GBP")->isOfferedForNewAmounts());
    EXPECT_EQ(storedRate("GBP"), dec("0.52")) << "amounts in it keep converting at its last rate";
    shown->tableControlAction(0);
    EXPECT_TRUE(titles(shown->currencyCreationDialog()->currencyTypePopUp()).contains(gbp));
    shown->currencyCreationDialog()->close();
}

TEST_F(CurrenciesPanelTest, ChangingThePrimaryCurrencyRebasesTheRates)
{
    addCurrency("USD", "0.5");
    addCurrency("EUR", "0.6");
    auto shown = panel();

    shown->changePrimaryCurrencyAction();
    auto dialog = shown->primaryCurrencyDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeSheet);
    QComboBox *popUp = dialog->currencyPopUp();
    EXPECT_EQ(popUp->currentData().toString(), "AUD") << "the current primary is chosen";
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRPrimaryCurrencySelectionDialogController"));
    popUp->setCurrentIndex(popUp->findData(QStringLiteral("USD")));
    dialog->cancelAction();
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD") << "cancel changes nothing";

    shown->changePrimaryCurrencyAction();
    dialog = shown->primaryCurrencyDialog();
    dialog->currencyPopUp()->setCurrentIndex(
        dialog->currencyPopUp()->findData(QStringLiteral("USD")));
    dialog->saveAction();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "USD");
    EXPECT_TRUE(shown->primaryCurrencyLabel()->text().contains(
        ZVBRCurrency::currencyWithCode("USD")->name()));
    EXPECT_EQ(codes(*shown), QStringList({"AUD", "EUR"}));
    EXPECT_EQ(storedRate("AUD"), dec("2"));
    EXPECT_EQ(storedRate("EUR"), dec("1.2"));
}

// Invoices of 100 AUD and 100 USD sent (USD at 0.5), then USD made the primary through the
// panel's sheet: each is owed what it was worth, 50 and 100 USD, with nothing to tell (before:
// 100 and 200 USD, the figures kept in AUD read as dollars).
TEST_F(CurrenciesPanelTest, SentInvoicesAreOwedWhatTheyWereWorthAfterThePrimaryChanges)
{
    addCurrency("USD", "0.5");
    auto inDollars = personInvoice("100", QStringLiteral("Dollars"));
    auto inUS = personInvoice("100", QStringLiteral("US dollars"), QStringLiteral("USD"));
    for (const auto &invoice : {inDollars, inUS})
        invoice->setStatusString(QStringLiteral("sent"));
    save();
    ASSERT_EQ(inUS->outstandingBalanceInPrimaryCurrency(), dec("200"));

    auto shown = panel();
    ScriptedInteraction script;
    shown->changePrimaryCurrencyAction();
    auto dialog = shown->primaryCurrencyDialog();
    ASSERT_TRUE(dialog);
    dialog->currencyPopUp()->setCurrentIndex(
        dialog->currencyPopUp()->findData(QStringLiteral("USD")));
    dialog->saveAction();
    ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), "USD");
    EXPECT_TRUE(script.alerts().isEmpty());
    const auto owed = [](const std::shared_ptr<ZVBRDocument> &invoice) {
        return ZVBRDocument::initWithEstimate(invoice->estimate())
            ->outstandingBalanceInPrimaryCurrency()
            .value_or(Decimal(-1));
    };
    EXPECT_EQ(owed(inDollars), dec("50")) << owed(inDollars).toString().toStdString();
    EXPECT_EQ(owed(inUS), dec("100")) << owed(inUS).toString().toStdString();
}

// A new primary without a rate of its own: the sheet asks how many of it one of the former
// primary buys, and the rates are re-expressed from the answer; cancelled or unreadable,
// nothing changes and no rate is lost.
TEST_F(CurrenciesPanelTest, ANewPrimaryWithoutARateIsAskedForOne)
{
    addCurrency("USD", "0.5");
    addCurrency("EUR", "0.6");
    auto shown = panel();
    const auto choosePrimary = [&](const char *code) {
        shown->changePrimaryCurrencyAction();
        auto dialog = shown->primaryCurrencyDialog();
        dialog->currencyPopUp()->setCurrentIndex(
            dialog->currencyPopUp()->findData(QString::fromLatin1(code)));
        dialog->saveAction();
        return dialog;
    };
    const QString question = QStringLiteral("How many NZD does one AUD buy?");
    const struct
    {
        const char *name;
        int button;
        const char *typed;
        const char *told; // what the user is told after the question, if anything
    } refused[] = {
        {"cancelled", 1, "2", nullptr},
        {"no number", 0, "two", "Please enter the sell rate of NZD as a number greater than zero."},
        {"zero", 0, "0", "Please enter the sell rate of NZD as a number greater than zero."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction script;
        script.enterText(QString::fromLatin1(c.typed), c.button);
        if (c.told)
            script.acknowledge();
        auto dialog = choosePrimary("NZD");
        ASSERT_GE(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().at(0).alert.messageText, question);
        if (c.told) {
            EXPECT_EQ(script.alerts().last().alert.informativeText, QString::fromLatin1(c.told));
        }
        EXPECT_TRUE(dialog->isRunning()) << "the sheet stays for another choice";
        dialog->cancelAction();
        EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
        EXPECT_EQ(storedRate("USD"), dec("0.5"));
        EXPECT_EQ(storedRate("EUR"), dec("0.6"));
    }

    ScriptedInteraction script;
    script.enterText(QStringLiteral("1.25"));
    auto dialog = choosePrimary("NZD");
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "NZD");
    EXPECT_EQ(storedRate("USD"), dec("0.4"));
    EXPECT_EQ(storedRate("EUR"), dec("0.48"));
    EXPECT_EQ(storedRate("AUD"), dec("0.8"));

    // A currency with a rate of its own is made primary without a question.
    ScriptedInteraction none;
    choosePrimary("USD");
    EXPECT_TRUE(none.alerts().isEmpty());
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "USD");
    EXPECT_EQ(storedRate("NZD"), dec("2.5"));
}

// A rate typed into the list is stored as typed, however small, and shown with its significant
// digits; the cell's editor starts from every stored digit, so Return on it changes nothing.
// Text that is no rate above zero is refused with the reason and the stored rate stays.
TEST_F(CurrenciesPanelTest, ARateTypedIntoTheListIsStoredAsTypedOrRefusedWithItsReason)
{
    const struct
    {
        const char *typed;
        const char *stored; // nullptr: refused
        const char *shown;
    } cases[] = {
        {"0.00004", "0.00004", "0.00004"},
        {"0.000012345678", "0.000012345678", "0.00001235"},
        {"0.00005", "0.00005", "0.00005"},
        {".00007", "0.00007", "0.00007"},
        {"0.7125", "0.7125", "0.7125"},
        {"1,234.56789", "1234.56789", "1,234.5679"},
        {"abc", nullptr, "0.6500"},
        {"0", nullptr, "0.6500"},
        {"0.0000", nullptr, "0.6500"},
        {"-0.00004", nullptr, "0.6500"},
        {"1e-5", nullptr, "0.6500"},
        {"0.00.4", nullptr, "0.6500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        addCurrency("USD", "0.65");
        auto shown = panel();
        {
            ScriptedInteraction script; // a question not scripted fails the test
            if (!c.stored)
                script.acknowledge();
            typeRate(*shown, "USD", QString::fromLatin1(c.typed));
            if (!c.stored) {
                ASSERT_EQ(script.alerts().size(), 1);
                // No number is told by the cell; a number not above zero by the list.
                const QString told = script.alerts()[0].alert.informativeText;
                EXPECT_TRUE(told == "The exchange rate of USD must be a number greater than zero."
                            || told.startsWith(QStringLiteral("\u201C%1\u201D is not a number")
                                                   .arg(QString::fromLatin1(c.typed))))
                    << told.toStdString();
            }
        }
        const Decimal stored = dec(c.stored ? c.stored : "0.65");
        EXPECT_EQ(decimalFromVariant(ZVBRCurrency::currencyWithCode("USD")->valueForKey("sellRate")),
                  stored);
        EXPECT_EQ(storedRate("USD"), stored);
        EXPECT_TRUE(offered("USD")) << "a currency with a rate is offered for new amounts";
        EXPECT_EQ(shownRate(*shown, "USD"), QString::fromLatin1(c.shown));
        auto reopened = panel();
        EXPECT_EQ(shownRate(*reopened, "USD"), QString::fromLatin1(c.shown));
        // Opened and left with Return: nothing is cut.
        ScriptedInteraction none;
        EXPECT_EQ(typeRate(*reopened, "USD", QString(), false), stored.toString());
        EXPECT_EQ(storedRate("USD"), stored);
    }
}

// The primary currency changed through the panel's sheet to one worth far less (the rates then
// all fall below the rate rounding's places): every amount converts as it did, checked against
// the figures worked out from the rates as entered, and the list shows each rate's digits.
TEST_F(CurrenciesPanelTest, APrimaryWorthFarLessKeepsEveryConversion)
{
    const struct
    {
        const char *primary;
        const char *typedRate; // how many of it one AUD buys, typed into the sheet's question
        // 1000 of each, in the new primary: 1000 x typed rate / the rate entered against AUD.
        const char *usd, *eur, *aud;
        const char *shownUsd, *shownEur, *shownAud;
    } cases[] = {
        {"KRW", "900", "1384615.38", "1500000", "900000", "0.0007222", "0.0006667", "0.001111"},
        {"IDR", "10,000", "15384615.38", "16666666.67", "10000000", "0.000065", "0.00006",
         "0.0001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.primary);
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(QStringLiteral("AUD")));
        addCurrency("USD", "0.65");
        addCurrency("EUR", "0.60");
        // A draft invoice of 1000 USD: what it owes in the primary currency follows the rate.
        auto invoice = personInvoice("1000", QStringLiteral("Dollars"), QStringLiteral("USD"));
        EXPECT_EQ(invoice->outstandingBalanceInPrimaryCurrency(), dec("1538.46"));

        auto shown = panel();
        ScriptedInteraction script;
        script.enterText(QString::fromLatin1(c.typedRate));
        shown->changePrimaryCurrencyAction();
        auto dialog = shown->primaryCurrencyDialog();
        ASSERT_TRUE(dialog);
        dialog->currencyPopUp()->setCurrentIndex(
            dialog->currencyPopUp()->findData(QString::fromLatin1(c.primary)));
        dialog->saveAction();
        ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), c.primary);
        ASSERT_EQ(script.alerts().size(), 1) << "only the question of the rate";

        const QString primary = QString::fromLatin1(c.primary);
        const auto thousandIn = [&](const char *code) {
            const auto converted = ZVBRCurrency::convertedAmount(dec("1000"),
                                                                 QString::fromLatin1(code), primary);
            return converted ? std::optional<Decimal>(converted->rounded(2)) : std::nullopt;
        };
        EXPECT_EQ(thousandIn("USD"), dec(c.usd));
        EXPECT_EQ(thousandIn("EUR"), dec(c.eur));
        EXPECT_EQ(thousandIn("AUD"), dec(c.aud));
        // Between the other currencies, as before: 1000 x 0.60 / 0.65.
        EXPECT_EQ(ZVBRCurrency::convertedAmount(dec("1000"), "USD", "EUR")->rounded(2),
                  dec("923.08"));
        EXPECT_EQ(ZVBRCurrency::convertedAmount(dec("1000"), "USD", "AUD")->rounded(2),
                  dec("1538.46"));
        // Whole units, whatever places the new primary's amounts are rounded to.
        const auto owed = invoice->outstandingBalanceInPrimaryCurrency();
        ASSERT_TRUE(owed.has_value());
        EXPECT_EQ(owed->rounded(0), dec(c.usd).rounded(0));

        const QStringList listed = codes(*shown);
        for (const char *code : {"AUD", "EUR", "USD"})
            EXPECT_TRUE(listed.contains(QString::fromLatin1(code))) << code;
        EXPECT_EQ(shownRate(*shown, "USD"), QString::fromLatin1(c.shownUsd));
        EXPECT_EQ(shownRate(*shown, "EUR"), QString::fromLatin1(c.shownEur));
        EXPECT_EQ(shownRate(*shown, "AUD"), QString::fromLatin1(c.shownAud));
    }
}

// The list open with USD; another user removes USD meanwhile; this user types a rate for it:
// the rate is stored, USD stays removed (not made active again from the list's copy) and
// leaves the list.
TEST_F(CurrenciesPanelTest, ARateTypedForACurrencyAnotherUserRemovedKeepsItRemoved)
{
    addCurrency("USD", "0.65");
    addCurrency("EUR", "0.6");
    auto shown = panel();
    ASSERT_EQ(codes(*shown), QStringList({"EUR", "USD"}));

    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const QString key = QString::fromLatin1(ZVBRCurrency::CurrencyDataKey);
    QVariantMap theirs = other->userDefaults().dictionaryForKey(key);
    QVariantMap usd = theirs.value(QStringLiteral("USD")).toMap();
    usd.insert(QStringLiteral("active"), false);
    usd.insert(QStringLiteral("name"), QStringLiteral("Greenback"));
    theirs.insert(QStringLiteral("USD"), usd);
    ASSERT_TRUE(other->userDefaults().setDictionary(theirs, key));

    ScriptedInteraction script; // a question not scripted fails the test
    typeRate(*shown, "USD", QStringLiteral("0.6"));
    QCoreApplication::processEvents();
    const QVariantMap stored = other->userDefaults().dictionaryForKey(key).value(QStringLiteral("USD")).toMap();
    EXPECT_FALSE(ZVBRConfigurationRecord::boolFromValue(stored.value(QStringLiteral("active")), true))
        << "removed by the other user, and stays so";
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), "Greenback") << "their change kept";
    EXPECT_EQ(decimalFromVariant(stored.value(QStringLiteral("sellRate"))), dec("0.6")) << "the rate typed";
    EXPECT_FALSE(offered("USD"));
    EXPECT_EQ(codes(*shown), QStringList({"EUR"})) << "the list shows what is stored";
}

TEST_F(CurrenciesPanelTest, ThePanelsAreMadeByClassName)
{
    for (const char *name : {"ZVBRCurrenciesPreferencePanel", "ZVBRTaxesPreferencePanel",
                             "ZVBRBankAccountsPreferencePanel"}) {
        ASSERT_TRUE(ClassRegistry::shared().hasClass(QString::fromLatin1(name))) << name;
        std::unique_ptr<QObject> made(ClassRegistry::shared().createInstance(name));
        EXPECT_TRUE(qobject_cast<ZVBRAbstractPreferencePanel *>(made.get())) << name;
    }
    EXPECT_TRUE(ClassRegistry::shared().hasClass("ZVBRTaxPreferencesDialogController"));
}

// The rates' cells read what is typed in the user's form and tell what they refuse, in Germany,
// Australia and France.
TEST_F(CurrenciesPanelTest, RateCellsReadTheUsersFormAndTellWhatTheyRefuse)
{
    addCurrency("USD", "0.65");
    const QLocale before;
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ScriptedInteraction script;
        auto shown = panel();
        EXPECT_EQ(FigureCells::figureColumns(shown->view()), QStringList({QStringLiteral("tableView: Rate")}));
        const QStringList problems = FigureCells::typingProblems(shown->view(), QStringLiteral("currencies"), script);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        shown->view()->hide();
    }
    QLocale::setDefault(before);
}
