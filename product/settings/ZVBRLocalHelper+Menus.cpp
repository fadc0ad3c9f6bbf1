/*
 * Fills pop-up buttons and menus with active settings records, suppliers and users. Each public
 * entry point wraps its widget in a MenuTarget that holds one of the two pointers, then calls a
 * helper for that kind of record. The helper returns at once for a null target; otherwise it
 * fetches the records and appends one item for each, with the record itself as data and its
 * numeric ID as tag. tagOfMenuAction reads that tag back from a menu action.
 */
#include "ZVBRLocalHelper.h"

#include "Action+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWOrganization.h"
#include "GWUser.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRBankAccount.h"
#include "ZVBRCurrency.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocation.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRTax.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRWarehouse.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <algorithm>

namespace {

// The property name under which menu actions carry their tag. tagOfMenuAction reads the same name.
const char *const TagProperty = "zvbrTag";

// Appends to a pop-up (item data and tag role) or to a menu (action data and a tag
// property); the items have no action and no shortcut.
struct MenuTarget
{
    QComboBox *popUp = nullptr;
    QMenu *menu = nullptr;

    // The helpers test this before fetching anything, so a null widget costs no record lookup.
    bool isNull() const { return !popUp && !menu; }

    void append(const QString &title, const QVariant &representedObject, qint64 tag) const
    {
        // A record with no name still gets an item, with empty text instead of a null string.
        const QString text = title.isNull() ? QStringLiteral("") : title;
        // If both pointers were set, only the pop-up would be filled.
        if (popUp) {
            zvbrAddPopUpItem(popUp, text, representedObject, tag);
        } else if (menu) {
            QAction *action = menu->addAction(zvbrMenuItemTitle(text));
            action->setData(representedObject);
            action->setProperty(TagProperty, tag);
        }
    }
};

template<class Record, class IDGetter>
void appendRecords(const MenuTarget &target, const QList<std::shared_ptr<Record>> &records, IDGetter id)
{
    // The ID getter is passed in because each record type has its own ID accessor. A record
    // without an ID gets tag 0.
    for (const auto &record : records)
        target.append(record->name(), QVariant::fromValue(record), id(*record).value_or(0));
}

qint64 tagFromValue(const QVariant &value)
{
    bool ok = false;
    const qint64 tag = value.toLongLong(&ok);
    if (ok)
        return tag;
    // IDs stored as decimal text with a fraction: the whole part.
    const double d = value.toDouble(&ok);
    return ok ? qint64(d) : 0;
}

void appendSuppliers(const MenuTarget &target)
{
    if (target.isNull())
        return;
    const auto suppliers = ZVBRLocalHelper::supplierOrgs();
    // A null list of suppliers adds nothing and is not an error.
    if (!suppliers)
        return;
    for (const auto &organization : *suppliers)
        target.append(organization->name(), QVariant::fromValue(organization), organization->primaryKey());
}

void appendTaxes(const MenuTarget &target)
{
    if (!target.isNull())
        appendRecords(target, ZVBRTax::activeTaxes(), [](const ZVBRTax &r) { return r.taxID(); });
}

void appendBankAccounts(const MenuTarget &target)
{
    if (!target.isNull())
        appendRecords(target, ZVBRBankAccount::activeBankAccounts(),
                      [](const ZVBRBankAccount &r) { return r.bankAccountID(); });
}

void appendTermsAndConditions(const MenuTarget &target)
{
    if (!target.isNull())
        appendRecords(target, ZVBRTermsAndConditions::activeTermsAndConditions(),
                      [](const ZVBRTermsAndConditions &r) { return r.termsAndConditionsID(); });
}

void appendLineItemGroupings(const MenuTarget &target)
{
    if (!target.isNull())
        appendRecords(target, ZVBRLineItemGrouping::activeLineItemGroupings(),
                      [](const ZVBRLineItemGrouping &r) { return r.groupingID(); });
}

void appendActiveUsers(const MenuTarget &target)
{
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (target.isNull() || !context)
        return;
    // Only users whose active field equals 1 are fetched.
    auto users = context->objects<GWUser>(QStringLiteral("User"), QStringLiteral("active == 1"));
    // By name as the user's language orders names, as every other list of names is.
    std::stable_sort(users.begin(), users.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a->name(), b->name()) < 0;
    });
    for (const auto &user : users)
        target.append(user->name(), QVariant::fromValue(user), tagFromValue(user->userID()));
}

void appendLocations(const MenuTarget &target)
{
    if (!target.isNull())
        appendRecords(target, ZVBRLocation::activeLocations(), [](const ZVBRLocation &r) { return r.locationID(); });
}

void appendProductGroupings(const MenuTarget &target)
{
    if (!target.isNull())
        appendRecords(target, ZVBRProductGrouping::activeProductGroupings(),
                      [](const ZVBRProductGrouping &r) { return r.groupingID(); });
}

} // namespace

void ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(QComboBox *popUp)
{
    if (!popUp)
        return;
    // Only currencies a new amount can be converted from: an active one without a rate is
    // not offered.
    for (const auto &currency : ZVBRCurrency::offeredCurrencies())
        zvbrAddPopUpItem(popUp, currency->currencyCode(), QVariant::fromValue(currency), 0);
}

void ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(QComboBox *popUp)
{
    if (popUp)
        appendRecords(MenuTarget{popUp, nullptr}, ZVBRWarehouse::activeWarehouses(),
                      [](const ZVBRWarehouse &r) { return r.warehouseID(); });
}

void ZVBRLocalHelper::addSupplierMenuItemsToMenu(QComboBox *popUp) { appendSuppliers({popUp, nullptr}); }
void ZVBRLocalHelper::addSupplierMenuItemsToMenu(QMenu *menu) { appendSuppliers({nullptr, menu}); }
void ZVBRLocalHelper::addTaxMenuItemsToMenu(QComboBox *popUp) { appendTaxes({popUp, nullptr}); }
void ZVBRLocalHelper::addTaxMenuItemsToMenu(QMenu *menu) { appendTaxes({nullptr, menu}); }
void ZVBRLocalHelper::addBankAccountItemsToMenu(QComboBox *popUp) { appendBankAccounts({popUp, nullptr}); }
void ZVBRLocalHelper::addBankAccountItemsToMenu(QMenu *menu) { appendBankAccounts({nullptr, menu}); }
void ZVBRLocalHelper::addTermsAndConditionsItemsToMenu(QComboBox *popUp) { appendTermsAndConditions({popUp, nullptr}); }
void ZVBRLocalHelper::addTermsAndConditionsItemsToMenu(QMenu *menu) { appendTermsAndConditions({nullptr, menu}); }
void ZVBRLocalHelper::addLineItemGroupingItemsToMenu(QComboBox *popUp) { appendLineItemGroupings({popUp, nullptr}); }
void ZVBRLocalHelper::addLineItemGroupingItemsToMenu(QMenu *menu) { appendLineItemGroupings({nullptr, menu}); }
void ZVBRLocalHelper::addActiveUserItemsToMenu(QComboBox *popUp) { appendActiveUsers({popUp, nullptr}); }
void ZVBRLocalHelper::addActiveUserItemsToMenu(QMenu *menu) { appendActiveUsers({nullptr, menu}); }
void ZVBRLocalHelper::addLocationItemsToMenu(QComboBox *popUp) { appendLocations({popUp, nullptr}); }
void ZVBRLocalHelper::addLocationItemsToMenu(QMenu *menu) { appendLocations({nullptr, menu}); }
void ZVBRLocalHelper::addProductGroupingItemsToMenu(QComboBox *popUp) { appendProductGroupings({popUp, nullptr}); }
void ZVBRLocalHelper::addProductGroupingItemsToMenu(QMenu *menu) { appendProductGroupings({nullptr, menu}); }

qint64 ZVBRLocalHelper::tagOfMenuAction(const QAction *action)
{
    // A null action, or one without the tag property, reads as 0.
    return action ? action->property(TagProperty).toLongLong() : 0;
}
