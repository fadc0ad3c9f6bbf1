// What the user does in the Currencies and Taxes settings while the database refuses writes (its
// disk full, or a server that turns writes away): each action is told once, stores nothing, the
// screen shows what is stored or what its open dialog still holds, and the same action goes
// through once the database takes writes again.
#include "PreferenceDialogsFixture.h"
#include "SampleInAFile.h"

#include "Decimal.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRCurrenciesPreferencePanel.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRPrimaryCurrencySelectionDialogController.h"
#include "ZVBRCurrencyRateCreationDialogController.h"
#include "ZVBRTax.h"
#include "ZVBRTaxEditDialogController.h"
#include "ZVBRTaxPreferencesDialogController.h"
#include "ZVBRTaxPreferencesTaxViewController.h"
#include "ZVBRTaxRateCreationDialogController.h"
#include "ZVBRTaxesPreferencePanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

namespace {

// Every check of what is stored goes through a second connection, so it sees only what reached the
// database and not what this test's own context still holds in memory.
class CurrencyAndTaxRefusingStoreTest : public PreferenceDialogsFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because reopening the sample uses its db and plugin; under
        // Postgres the sample is left as the base set it up.
        PreferenceDialogsFixture::SetUp();
        // A store in a file, so that a full disk reaches it.
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
    }

    // The settings dictionary as another connection reads it.
    QVariantMap storedElsewhere(const char *key) const
    {
        // When no second context can be opened, the map returned holds only an error entry, so it
        // fails any equality check against a real snapshot instead of passing as an empty one.
        auto other = db->openAnotherContext();
        if (!other)
            return {{QStringLiteral("error"), QStringLiteral("no second connection")}};
        return other->userDefaults().dictionaryForKey(QString::fromLatin1(key));
    }
    QString storedDefaultTaxElsewhere() const
    {
        // The same rule for the default tax ID: a text in place of an empty string, so a missing
        // connection cannot pass as "no default stored".
        auto other = db->openAnotherContext();
        return other ? other->userDefaults().stringForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey))
                     : QStringLiteral("no second connection");
    }

    // Makes and saves one active, collected AUD tax whose rate is given as a fraction, e.g. "0.1"
    // for ten percent; its display order is the count of taxes so far, so each new tax goes after
    // the others. A failed save fails the test, but the tax is still returned.
    std::shared_ptr<ZVBRTax> tax(const char *name, const char *rate)
    {
        auto made = std::make_shared<ZVBRTax>();
        made->setName(QString::fromLatin1(name));
        made->setRate(dec(rate));
        made->setIsCollected(true);
        made->setActive(true);
        made->setCurrencyCode(QStringLiteral("AUD"));
        made->setDisplayOrder(ZVBRTax::allTaxes().size());
        EXPECT_TRUE(made->saveChanges());
        return made;
    }
    // Clears the stored tax data first so every test starts from the same list, then calls
    // exemptTax before making GST (set as the default) at 0.1 and PST at 0.07.
    void seedTaxes()
    {
        EXPECT_TRUE(defaults().setDictionary({}, QString::fromLatin1(ZVBRTax::TaxDataKey)));
        ZVBRTax::exemptTax();
        EXPECT_TRUE(tax("GST", "0.1")->setAsDefaultTax());
        tax("PST", "0.07");
    }

    // Runs the action while the database refuses writes; the alerts it showed.
    static QList<ScriptedInteraction::Question> refused(DLPObjectContext &context,
                                                      const std::function<void()> &act)
    {
        // The script is set up before the refusal begins, so every alert the action raises is
        // answered and recorded rather than left waiting.
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(context);
            // If the refusal could not be set up, reason() says why; the action still runs, so the
            // checks that follow will fail as well.
            EXPECT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            act();
        }
        return script.alerts();
    }

    static void selectRow(QTableView *table, int row)
    {
        // Clearing first leaves exactly one whole row selected, so Edit, Remove and Set as default
        // act on that row alone.
        table->clearSelection();
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QAbstractButton *button(QWidget *in, const char *name)
    {
        // Searches all descendants by object name; a missing button fails the test with its name
        // and returns null.
        auto *found = in->findChild<QAbstractButton *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static void typeInto(QLineEdit *field, const QString &text)
    {
        // Focus plus select-all makes the typed text replace what the field held instead of being
        // added to it.
        field->setFocus();
        field->selectAll();
        TestSupport::typeText(field, text);
    }
};

// What a table shows, row by row, every column.
QStringList shownRows(const QTableView *table)
{
    QStringList rows;
    const QAbstractItemModel *model = table->model();
    // Every cell is read with the default display role and a row's cells are joined with '|', so
    // two snapshots compare equal only if every shown text matches.
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->data(model->index(row, column)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// One user action, the alert text it must raise and the checks for both outcomes. act runs twice,
// first refused and then allowed, so it must work both from a fresh panel and from a dialog left
// open by its first run.
struct Action
{
    // Name given to SCOPED_TRACE so a failure says which action it came from.
    const char *what;
    std::function<void()> act;
    // The informative text expected in the one alert shown while writes are refused.
    const char *told;
    // After the refusal: what the open dialog still holds (nothing to check when empty).
    std::function<void()> stillHeld;
    // After the same action went through: what it stored.
    std::function<void()> stored;
};

} // namespace

TEST_F(CurrencyAndTaxRefusingStoreTest, CurrenciesPanelActionsAreToldOnceAndStoreNothing)
{
    // Two currencies besides the primary, which is AUD as the last action checks.
    addCurrency("USD", "0.65");
    addCurrency("EUR", "0.6");
    auto panel = std::make_shared<ZVBRCurrenciesPreferencePanel>();
    panel->view()->resize(540, 360);
    panel->view()->show();
    QTableView *table = panel->tableView();
    // Index in the panel's tableData, used as the table row; -1 when the code is not listed, as
    // after EUR is removed.
    const auto rowOf = [&](const char *code) {
        for (int row = 0; row < panel->tableData().size(); ++row)
            if (panel->tableData().at(row)->currencyCode() == QLatin1String(code))
                return row;
        return -1;
    };
    // An absent code gives an empty map, so its "active" reads false and its history has size 0.
    const auto storedCurrency = [&](const char *code) {
        return storedElsewhere(ZVBRCurrency::CurrencyDataKey).value(QString::fromLatin1(code)).toMap();
    };

    // An invoice of 100 in the primary currency, marked sent and saved before any refusal, so it
    // is part of the stored state the primary-currency change has to convert.
    auto sent = personInvoice("100", QStringLiteral("Sent"));
    sent->setStatusString(QStringLiteral("sent"));
    save();

    // Set on the first, refused run of the add action and read again by its stillHeld check.
    QLineEdit *sellRate = nullptr;
    // Taken before any action, so the final check can demand exactly one new history entry: one
    // from the accepted add and none from the refused one.
    const qsizetype gbpHistory = storedCurrency("GBP").value(QStringLiteral("history")).toList().size();
    const Action actions[] = {
        {"a rate typed into the list",
         [&] {
             // Column 2 of USD's row: 0.7125 replaces the 0.65 it was added with.
             QLineEdit *cell = TestSupport::typeIntoCell(table, rowOf("USD"), 2, QStringLiteral("0.7125"));
             ASSERT_TRUE(cell);
             QTest::keyClick(cell, Qt::Key_Return);
             // The table takes the edit on its next turn.
             QCoreApplication::processEvents();
         },
         "The exchange rate of USD could not be saved.", {},
         [&] {
             // The stored history length must match the one the in-memory currency now holds.
             EXPECT_EQ(decimalFromVariant(storedCurrency("USD").value(QStringLiteral("sellRate"))), dec("0.7125"));
             EXPECT_EQ(storedCurrency("USD").value(QStringLiteral("history")).toList().size(),
                       ZVBRCurrency::currencyWithCode(QStringLiteral("USD"))->history().size());
         }},
        {"a currency added with its rate",
         [&] {
             // On the second run the dialog left open by the refusal is reused with its choices
             // intact, so only Add is clicked again.
             auto dialog = panel->currencyCreationDialog();
             if (!dialog) {
                 button(panel->view(), "tableControlAdd")->click();
                 dialog = panel->currencyCreationDialog();
                 ASSERT_TRUE(dialog);
                 QComboBox *popUp = dialog->currencyTypePopUp();
                 // Chooses the entry whose text begins with "GBP - ".
                 popUp->setCurrentIndex(popUp->findText(QStringLiteral("GBP - "), Qt::MatchStartsWith));
                 sellRate = dialog->sellRateTextField();
                 typeInto(sellRate, QStringLiteral("0.52"));
             }
             button(dialog->window(), "addButton")->click();
         },
         "GBP could not be saved.",
         [&] {
             ASSERT_TRUE(panel->currencyCreationDialog()) << "the dialog stays open";
             EXPECT_EQ(sellRate->text(), QStringLiteral("0.52"));
         },
         [&] {
             EXPECT_FALSE(panel->currencyCreationDialog());
             EXPECT_TRUE(storedCurrency("GBP").value(QStringLiteral("active")).toBool());
             EXPECT_EQ(storedCurrency("GBP").value(QStringLiteral("history")).toList().size(),
                       gbpHistory + 1)
                 << "a refused add leaves no entry in the rate's history";
             EXPECT_GE(rowOf("GBP"), 0);
         }},
        {"Remove",
         [&] {
             selectRow(table, rowOf("EUR"));
             button(panel->view(), "tableControlRemove")->click();
         },
         "EUR could not be removed.", {},
         [&] {
             // A removed currency stays in the stored map with active false, and its row leaves
             // the list, so rowOf gives -1.
             EXPECT_FALSE(storedCurrency("EUR").value(QStringLiteral("active")).toBool());
             EXPECT_EQ(rowOf("EUR"), -1);
         }},
        // Last: it changes the primary, which the actions above are written against.
        {"USD made the primary through the sheet, with an invoice sent",
         [&] {
             // The sheet is reopened only when the refusal did not leave it running.
             auto dialog = panel->primaryCurrencyDialog();
             if (!dialog || !dialog->isRunning()) {
                 panel->changePrimaryCurrencyAction();
                 dialog = panel->primaryCurrencyDialog();
                 ASSERT_TRUE(dialog);
                 // findData matches the item data, the bare code, not the text shown.
                 dialog->currencyPopUp()->setCurrentIndex(
                     dialog->currencyPopUp()->findData(QStringLiteral("USD")));
             }
             dialog->saveAction();
         },
         "The change of the primary currency to USD could not be saved.",
         [&] {
             ASSERT_TRUE(panel->primaryCurrencyDialog()->isRunning()) << "the sheet stays open";
             EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
             // Refused: the sent invoice's balance in the primary currency stays 100, still
             // counted in AUD.
             EXPECT_EQ(ZVBRDocument::initWithEstimate(sent->estimate())
                           ->outstandingBalanceInPrimaryCurrency(),
                       dec("100"));
         },
         [&] {
             EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "USD");
             // Worked: 100 AUD at the USD rate of 0.7125 is 71.25.
             EXPECT_EQ(ZVBRDocument::initWithEstimate(sent->estimate())
                           ->outstandingBalanceInPrimaryCurrency(),
                       dec("71.25"))
                 << "at the rate typed into the list above";
         }},
    };
    // Actions run in the order listed, and each sees what the accepted runs before it stored.
    for (const Action &action : actions) {
        SCOPED_TRACE(action.what);
        // Both snapshots are taken before the refused run so they can be compared with what
        // follows it.
        const QVariantMap before = storedElsewhere(ZVBRCurrency::CurrencyDataKey);
        const QStringList shown = shownRows(table);
        // alerts.value(0) gives an empty Question when no alert came, so the text check fails
        // plainly instead of reading past the end.
        const auto alerts = refused(context(), action.act);
        EXPECT_EQ(alerts.size(), 1) << "told once";
        EXPECT_EQ(alerts.value(0).alert.informativeText, QString::fromLatin1(action.told));
        EXPECT_EQ(storedElsewhere(ZVBRCurrency::CurrencyDataKey), before) << "nothing stored";
        EXPECT_EQ(shownRows(table), shown) << "the list shows what is stored";
        // No changes left in this context means the refused edit was also undone in memory, not
        // only kept out of the database.
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        if (action.stillHeld)
            action.stillHeld();

        // A new script for the allowed run; it must record no alert at all before stored() checks
        // the result.
        ScriptedInteraction script;
        action.act();
        EXPECT_TRUE(script.alerts().isEmpty());
        action.stored();
    }
}

TEST_F(CurrencyAndTaxRefusingStoreTest, TaxesPanelActionsAreToldOnceAndStoreNothing)
{
    seedTaxes();
    auto panel = std::make_shared<ZVBRTaxesPreferencePanel>();
    panel->view()->resize(600, 340);
    panel->view()->show();
    QTableView *table = panel->tableView();
    // Index in panel->taxes(), matched by name decoded as UTF-8 so the renamed "PST Québec" is
    // found.
    const auto rowOf = [&](const char *name) {
        for (int row = 0; row < panel->taxes().size(); ++row)
            if (panel->taxes().at(row)->name() == QString::fromUtf8(name))
                return row;
        return -1;
    };
    // Stored taxes are a map of entries; this scans them by name and gives an empty map when none
    // matches.
    const auto storedTax = [&](const char *name) {
        const QVariantMap taxes = storedElsewhere(ZVBRTax::TaxDataKey);
        for (const QVariant &entry : taxes)
            if (entry.toMap().value(QStringLiteral("name")).toString() == QString::fromUtf8(name))
                return entry.toMap();
        return QVariantMap();
    };
    const auto openDialogAndType = [&](const std::function<void()> &open, const QString &name,
                                       const QString &rate) {
        // The dialog is opened and filled only when none is open, so the second run clicks Save on
        // the dialog still holding what was typed.
        if (!panel->taxDialog()) {
            open();
            auto dialog = panel->taxDialog();
            ASSERT_TRUE(dialog);
            typeInto(dialog->nameTextField(), name);
            typeInto(dialog->rateTextField(), rate);
        }
        button(panel->taxDialog()->window(), "saveButton")->click();
    };
    // Builds a stillHeld check that the dialog stays open with exactly the given name and rate.
    const auto stillTyped = [&](const char *name, const char *rate) {
        return [=] {
            auto dialog = panel->taxDialog();
            ASSERT_TRUE(dialog) << "the dialog stays open";
            EXPECT_EQ(dialog->nameTextField()->text(), QString::fromUtf8(name));
            EXPECT_EQ(dialog->rateTextField()->text(), QString::fromLatin1(rate));
        };
    };

    const Action actions[] = {
        {"New tax rate... saved",
         [&] {
             openDialogAndType(
                 [&] {
                     // The menu item is found by its text and triggered as a click would.
                     for (QAction *item : panel->addMenu()->actions())
                         if (item->text() == QLatin1String("New tax rate..."))
                             item->trigger();
                 },
                 QStringLiteral("HST"), QStringLiteral("13"));
         },
         "The tax rate could not be saved.", stillTyped("HST", "13"),
         [&] {
             EXPECT_FALSE(panel->taxDialog());
             // The rate typed as a percent, 13, is stored as the fraction 0.13.
             EXPECT_EQ(decimalFromVariant(storedTax("HST").value(QStringLiteral("rate"))), dec("0.13"));
             EXPECT_GE(rowOf("HST"), 0);
         }},
        {"a tax edited and saved",
         [&] {
             openDialogAndType(
                 [&] {
                     selectRow(table, rowOf("PST"));
                     button(panel->view(), "editButton")->click();
                 },
                 QStringLiteral("PST Québec"), QStringLiteral("9.975"));
         },
         "The tax rate could not be saved.", stillTyped("PST Québec", "9.975"),
         [&] {
             EXPECT_FALSE(panel->taxDialog());
             // 9.975 percent is stored as 0.09975 under the new name.
             EXPECT_EQ(decimalFromVariant(storedTax("PST Québec").value(QStringLiteral("rate"))), dec("0.09975"));
         }},
        {"the default tax chosen",
         [&] {
             // Down moves the popup to the next tax, choosing it as the default.
             QTest::keyClick(panel->defaultTaxPopUp(), Qt::Key_Down);
         },
         "The default tax could not be saved.", {},
         [&] {
             EXPECT_EQ(panel->defaultTaxPopUp()->currentText(), ZVBRTax::defaultTax()->name());
             // GST was the default the taxes were seeded with, so once the new choice is stored
             // the default ID no longer matches GST's.
             EXPECT_NE(storedDefaultTaxElsewhere(),
                       storedTax("GST").value(QStringLiteral("taxID")).toString());
         }},
        {"a tax dragged to the top",
         [&] {
             QAbstractItemModel *model = table->model();
             // mimeData hands ownership of its result to the caller, hence the unique_ptr;
             // dropping HST's row at row 0 stands in for the drag.
             std::unique_ptr<QMimeData> data(model->mimeData({model->index(rowOf("HST"), 0)}));
             model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, {});
         },
         "The change could not be saved.", {},
         [&] { EXPECT_EQ(rowOf("HST"), 0); }},
        {"Remove",
         [&] {
             selectRow(table, rowOf("GST"));
             button(panel->view(), "removeButton")->click();
         },
         "The change could not be saved.", {},
         [&] {
             EXPECT_FALSE(storedTax("GST").value(QStringLiteral("active")).toBool());
             EXPECT_EQ(rowOf("GST"), -1);
         }},
    };
    for (const Action &action : actions) {
        SCOPED_TRACE(action.what);
        const QVariantMap before = storedElsewhere(ZVBRTax::TaxDataKey);
        // The default tax ID is stored under its own key, apart from the tax data, so it is
        // snapshotted as well.
        const QString defaultBefore = storedDefaultTaxElsewhere();
        const QStringList shown = shownRows(table);
        const QString shownDefault = panel->defaultTaxPopUp()->currentText();
        const auto alerts = refused(context(), action.act);
        EXPECT_EQ(alerts.size(), 1) << "told once";
        EXPECT_EQ(alerts.value(0).alert.informativeText, QString::fromLatin1(action.told));
        EXPECT_EQ(storedElsewhere(ZVBRTax::TaxDataKey), before) << "nothing stored";
        EXPECT_EQ(storedDefaultTaxElsewhere(), defaultBefore);
        // When the action leaves a dialog open, only the dialog is checked; otherwise the list and
        // the default popup must still show what they showed before.
        if (action.stillHeld) {
            action.stillHeld();
        } else {
            EXPECT_EQ(shownRows(table), shown) << "the list shows what is stored";
            EXPECT_EQ(panel->defaultTaxPopUp()->currentText(), shownDefault);
        }
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";

        ScriptedInteraction script;
        action.act();
        EXPECT_TRUE(script.alerts().isEmpty());
        action.stored();
    }
}

TEST_F(CurrencyAndTaxRefusingStoreTest, TaxSettingsWindowActionsAreToldOnceAndStoreNothing)
{
    seedTaxes();
    auto window = std::make_shared<ZVBRTaxPreferencesDialogController>();
    window->runWindow({});
    auto taxes = window->taxViewController();
    ASSERT_TRUE(taxes);
    QTableView *table = taxes->tableView();
    const auto rowOf = [&](const char *name) {
        for (int row = 0; row < taxes->tableData().size(); ++row)
            if (taxes->tableData().at(row)->name() == QString::fromUtf8(name))
                return row;
        return -1;
    };
    const auto storedTax = [&](const char *name) {
        const QVariantMap stored = storedElsewhere(ZVBRTax::TaxDataKey);
        for (const QVariant &entry : stored)
            if (entry.toMap().value(QStringLiteral("name")).toString() == QString::fromUtf8(name))
                return entry.toMap();
        return QVariantMap();
    };
    // Points to the name field of the dialog opened on the first run, read again by stillHeld.
    QLineEdit *name = nullptr;

    const Action actions[] = {
        {"a tax rate added",
         [&] {
             // The creation dialog left open by the refusal is reused on the second run.
             auto dialog = taxes->creationDialog();
             if (!dialog) {
                 button(taxes->view(), "tableControlAdd")->click();
                 dialog = taxes->creationDialog();
                 ASSERT_TRUE(dialog);
                 name = dialog->nameTextField();
                 typeInto(name, QStringLiteral("VAT Ελλάδα"));
                 typeInto(dialog->rateTextField(), QStringLiteral("24"));
             }
             button(dialog->window(), "addButton")->click();
         },
         "The tax rate could not be saved.",
         [&] {
             ASSERT_TRUE(taxes->creationDialog()) << "the dialog stays open";
             EXPECT_EQ(name->text(), QStringLiteral("VAT Ελλάδα"));
         },
         [&] {
             EXPECT_FALSE(taxes->creationDialog());
             // The non-ASCII name must be stored and found intact; 24 percent is stored as 0.24.
             EXPECT_EQ(decimalFromVariant(storedTax("VAT Ελλάδα").value(QStringLiteral("rate"))), dec("0.24"));
             EXPECT_GE(rowOf("VAT Ελλάδα"), 0);
         }},
        {"Set as default",
         [&] {
             selectRow(table, rowOf("PST"));
             button(taxes->view(), "setDefaultButton")->click();
         },
         "The default tax could not be saved.", {},
         [&] { EXPECT_EQ(ZVBRTax::defaultTax()->name(), "PST"); }},
        {"Remove",
         [&] {
             selectRow(table, rowOf("GST"));
             button(taxes->view(), "tableControlRemove")->click();
         },
         "GST could not be removed.", {},
         [&] {
             // As with currencies, a removed tax stays stored but inactive and its row leaves the
             // list.
             EXPECT_FALSE(storedTax("GST").value(QStringLiteral("active")).toBool());
             EXPECT_EQ(rowOf("GST"), -1);
         }},
    };
    for (const Action &action : actions) {
        SCOPED_TRACE(action.what);
        const QVariantMap before = storedElsewhere(ZVBRTax::TaxDataKey);
        const QString defaultBefore = storedDefaultTaxElsewhere();
        const QStringList shown = shownRows(table);
        const auto alerts = refused(context(), action.act);
        EXPECT_EQ(alerts.size(), 1) << "told once";
        EXPECT_EQ(alerts.value(0).alert.informativeText, QString::fromLatin1(action.told));
        EXPECT_EQ(storedElsewhere(ZVBRTax::TaxDataKey), before) << "nothing stored";
        EXPECT_EQ(storedDefaultTaxElsewhere(), defaultBefore);
        // Here the list is compared even when a dialog stays open.
        EXPECT_EQ(shownRows(table), shown) << "the list shows what is stored";
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        if (action.stillHeld)
            action.stillHeld();

        ScriptedInteraction script;
        action.act();
        EXPECT_TRUE(script.alerts().isEmpty());
        action.stored();
    }
    // Closes the window so it does not stay open after the test.
    window->close();
}
