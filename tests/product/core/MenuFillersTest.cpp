/*
 * Tests the ZVBRLocalHelper fillers that put database records into combo boxes and menus. Before
 * each test the fixture builds a fresh test database and a plugin bound to its object context.
 * Each test saves a few records, calls one filler, then reads the result back with titles() or the
 * item and action data. The checks cover which records are listed, in what order, and how each
 * entry is tagged. Each item carries its record's ID under ZVBRTagRole, or through tagOfMenuAction
 * for a QAction, and carries the record itself as its data.
 */
#include "ProductTestSupport.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWUser.h"
#include "PopUpButton+ZVBR.h"
#include "TestDatabase.h"
#include "ZVBRBankAccount.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRTax.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRWarehouse.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class MenuFillersTest : public ::testing::Test
{
protected:
    // Each test gets a new plugin bound to this fixture's database context, so the helpers see the
    // records saved in that test.
    void SetUp() override
    {
        plugin = makePlugin();
        plugin->setObjectContext(&db.context());
    }

    // Item texts are collected in index order, so a test can check both which titles are present
    // and where they appear.
    static QStringList titles(const QComboBox &popUp)
    {
        QStringList list;
        for (int i = 0; i < popUp.count(); ++i)
            list.append(popUp.itemText(i));
        return list;
    }

    // The tax is saved through its own saveChanges with a fixed rate of 0.1. EXPECT rather than
    // ASSERT lets the test go on if the save fails, and the returned pointer gives the test the
    // tax's ID.
    std::shared_ptr<ZVBRTax> makeTax(const QString &name, bool active)
    {
        auto tax = std::make_shared<ZVBRTax>();
        tax->setName(name);
        // value() is taken unchecked because the literal always parses.
        tax->setRate(Decimal::fromString(QStringLiteral("0.1")).value());
        tax->setActive(active);
        EXPECT_TRUE(tax->saveChanges());
        return tax;
    }

    TestDatabase db;
    std::unique_ptr<ZVDayliteBidrell> plugin;
};

} // namespace

TEST_F(MenuFillersTest, TaxesListActiveOnesWithTheirIDAsTagAndTheRecordAsObject)
{
    // An active tax with a null name shows how a missing name becomes an item title.
    auto unnamed = makeTax(QString(), true);
    makeTax(QStringLiteral("Old rate"), false);
    auto vat = makeTax(QStringLiteral("VAT"), true);

    QComboBox popUp;
    ZVBRLocalHelper::addTaxMenuItemsToMenu(&popUp);
    const QStringList list = titles(popUp);
    EXPECT_FALSE(list.contains(QStringLiteral("Old rate")));
    ASSERT_TRUE(list.contains(QStringLiteral("VAT")));
    // No tax named "Exempt" is saved in this test, so that entry comes from somewhere other than
    // the records made here.
    EXPECT_TRUE(list.contains(QStringLiteral("Exempt")));

    // The unnamed tax is found by its tag, because its title is empty. The two checks below it
    // show the empty title is not a null QString.
    const int unnamedIndex = popUp.findData(*unnamed->taxID(), ZVBRTagRole);
    ASSERT_GE(unnamedIndex, 0);
    EXPECT_EQ(popUp.itemText(unnamedIndex), QStringLiteral(""));
    EXPECT_FALSE(popUp.itemText(unnamedIndex).isNull());

    // Selecting by tag and then reading the represented object proves that the tag and the record
    // are set on the same item.
    ASSERT_TRUE(zvbrSelectItemWithTag(&popUp, *vat->taxID()));
    const auto chosen = zvbrSelectedRepresentedObject(&popUp).value<std::shared_ptr<ZVBRTax>>();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name(), QStringLiteral("VAT"));

    // Only appends: a second fill lists everything twice.
    const int once = popUp.count();
    ZVBRLocalHelper::addTaxMenuItemsToMenu(&popUp);
    EXPECT_EQ(popUp.count(), 2 * once);

    // The QMenu overload gives as many actions as one combo-box fill gives items. Each action
    // carries the record as data and its ID as tag, where -1 stands for a record without an ID.
    QMenu menu;
    ZVBRLocalHelper::addTaxMenuItemsToMenu(&menu);
    ASSERT_EQ(menu.actions().size(), once);
    for (QAction *action : menu.actions()) {
        const auto tax = action->data().value<std::shared_ptr<ZVBRTax>>();
        ASSERT_TRUE(tax);
        EXPECT_EQ(ZVBRLocalHelper::tagOfMenuAction(action), tax->taxID().value_or(-1)) << action->text().toStdString();
        // A null tax name is expected back as an empty title, as in the combo box.
        EXPECT_EQ(action->text(), tax->name().isNull() ? QStringLiteral("") : tax->name());
    }
}

// Warehouses and currencies are compared item by item with the models' own queries, so these
// fillers keep the models' order and do not sort. Locations are checked only by count.
TEST_F(MenuFillersTest, RecordKindsFollowTheirOwnOrder)
{
    QComboBox warehouses;
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(&warehouses);
    const auto activeWarehouses = ZVBRWarehouse::activeWarehouses();
    ASSERT_EQ(warehouses.count(), activeWarehouses.size());
    ASSERT_GT(warehouses.count(), 0);
    EXPECT_EQ(warehouses.itemText(0), activeWarehouses.first()->name());
    EXPECT_EQ(warehouses.itemData(0, ZVBRTagRole).toLongLong(), activeWarehouses.first()->warehouseID().value_or(-1));

    QComboBox locations;
    ZVBRLocalHelper::addLocationItemsToMenu(&locations);
    EXPECT_EQ(locations.count(), ZVBRLocation::activeLocations().size());

    QComboBox currencies;
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(&currencies);
    const auto activeCurrencies = ZVBRCurrency::activeCurrencies();
    ASSERT_EQ(currencies.count(), activeCurrencies.size());
    for (int i = 0; i < currencies.count(); ++i) {
        EXPECT_EQ(currencies.itemText(i), activeCurrencies.at(i)->currencyCode());
        // Currency items carry tag 0. The other record kinds here carry their record IDs instead.
        EXPECT_EQ(currencies.itemData(i, ZVBRTagRole).toLongLong(), 0);
    }

    // Null targets are ignored.
    ZVBRLocalHelper::addTaxMenuItemsToMenu(static_cast<QComboBox *>(nullptr));
    // The casts pick the QComboBox and the QMenu overloads. The test passes as long as neither
    // call crashes.
    ZVBRLocalHelper::addProductGroupingItemsToMenu(static_cast<QMenu *>(nullptr));
}

// Two active users and one inactive user are created in the context and saved together. The
// inactive user must be left out, and the active ones must be listed in ascending order.
TEST_F(MenuFillersTest, ActiveUsersByName)
{
    for (const auto &[name, active] : {std::pair{QStringLiteral("Zoe"), true}, std::pair{QStringLiteral("Adam"), true},
                                       std::pair{QStringLiteral("Gone"), false}}) {
        auto user = db.context().create<GWUser>(QStringLiteral("User"));
        user->setName(name);
        user->setActive(active);
    }
    ASSERT_TRUE(db.context().saveChanges());

    QComboBox popUp;
    ZVBRLocalHelper::addActiveUserItemsToMenu(&popUp);
    QStringList list = titles(popUp);
    EXPECT_FALSE(list.contains(QStringLiteral("Gone")));
    ASSERT_TRUE(list.contains(QStringLiteral("Adam")));
    EXPECT_LT(list.indexOf(QStringLiteral("Adam")), list.indexOf(QStringLiteral("Zoe")));
    QStringList sorted = list;
    // The sort uses QString's operator<. The whole list, including any users the test database
    // already holds, must already be in that order.
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list, sorted);
    const int adam = list.indexOf(QStringLiteral("Adam"));
    const auto user = popUp.itemData(adam).value<std::shared_ptr<GWUser>>();
    ASSERT_TRUE(user);
    // The tag is the user's ID and the item data is the user record itself. A saved user's ID is
    // positive.
    EXPECT_EQ(popUp.itemData(adam, ZVBRTagRole).toLongLong(), user->userID().toLongLong());
    EXPECT_GT(user->userID().toLongLong(), 0);
}

// Names as people write them: small letters, accents, a mark typed as a combining one, other
// scripts. The pop-up lists them in the order of the language, as the product lists do, not
// by character codes (which put "adam" after "Zoë" and "Émile" after both).
TEST_F(MenuFillersTest, ActiveUsersInTheLanguagesOrder)
{
    // The current default locale is kept so it can be restored. The sort under test follows the
    // default locale set on the next line.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    for (const auto &user : db.context().objects<GWUser>(QStringLiteral("User")))
        user->setActive(false); // only the names below are listed
    const QStringList names{QStringLiteral("Zoë"), QStringLiteral("Ζωή"), QStringLiteral("adam"),
                            QStringLiteral("Émile"), QStringLiteral("Zoe\u0308 Ab"), QStringLiteral("Ölmez"),
                            QStringLiteral("Bea")};
    for (const QString &name : names) {
        auto user = db.context().create<GWUser>(QStringLiteral("User"));
        user->setName(name);
        user->setActive(true);
    }
    ASSERT_TRUE(db.context().saveChanges());

    QComboBox popUp;
    ZVBRLocalHelper::addActiveUserItemsToMenu(&popUp);
    // Worked order: lower-case "adam" comes first, É sorts with E and Ö with O. The precomposed
    // "Zoë" sorts as a prefix of the combining-mark "Zoë Ab", and the Greek name comes after all
    // the Latin ones.
    EXPECT_EQ(titles(popUp), QStringList({QStringLiteral("adam"), QStringLiteral("Bea"), QStringLiteral("Émile"),
                                          QStringLiteral("Ölmez"), QStringLiteral("Zoë"),
                                          QStringLiteral("Zoe\u0308 Ab"), QStringLiteral("Ζωή")}));
    // The saved default locale is restored so later tests do not inherit the Australian one.
    QLocale::setDefault(saved);
}

// One active and one inactive record of each kind are saved through the records' own saveChanges.
// Both fillers must list only the active one.
TEST_F(MenuFillersTest, BankAccountsAndTermsListOnlyActiveOnes)
{
    for (const auto &[name, active] : {std::pair{QStringLiteral("Main"), true}, std::pair{QStringLiteral("Closed"), false}}) {
        ZVBRBankAccount account;
        account.setName(name);
        account.setActive(active);
        ASSERT_TRUE(account.saveChanges());
        ZVBRTermsAndConditions terms;
        terms.setName(name);
        terms.setActive(active);
        ASSERT_TRUE(terms.saveChanges());
    }
    QComboBox accounts;
    ZVBRLocalHelper::addBankAccountItemsToMenu(&accounts);
    ASSERT_EQ(titles(accounts), QStringList{QStringLiteral("Main")});
    const auto account = accounts.itemData(0).value<std::shared_ptr<ZVBRBankAccount>>();
    ASSERT_TRUE(account);
    // The account's tag is its bankAccountID, with -1 if it has none.
    EXPECT_EQ(accounts.itemData(0, ZVBRTagRole).toLongLong(), account->bankAccountID().value_or(-1));

    QMenu terms;
    ZVBRLocalHelper::addTermsAndConditionsItemsToMenu(&terms);
    ASSERT_EQ(terms.actions().size(), 1);
    EXPECT_EQ(terms.actions().first()->text(), QStringLiteral("Main"));
    const auto record = terms.actions().first()->data().value<std::shared_ptr<ZVBRTermsAndConditions>>();
    ASSERT_TRUE(record);
    // tagOfMenuAction reads back the tag that the menu filler set on the action.
    EXPECT_EQ(ZVBRLocalHelper::tagOfMenuAction(terms.actions().first()), record->termsAndConditionsID().value_or(-1));
}
