/*
 * Keeps bank accounts in one shared configuration record store, under BankAccountDataKey with
 * "bankAccountID" as its ID key. The static finders turn each stored entry into an object over a
 * private copy of that entry, so edits stay local until saveChanges hands the record back to the
 * store through saveRecord. Each value and label accessor reads or writes a single key of that
 * copy. Label getters put a printed default in place of a missing text, and valueForTemplateKey
 * serves the values, labels and ID to report templates by name.
 */
#include "ZVBRBankAccount.h"

#include "ZVBRConfigurationRecordStore.h"

#include <QHash>
#include <functional>

namespace {

const ZVBRConfigurationRecordStore &bankAccountStore()
{
    // A function-local static, built on the first call and then shared by every constructor and
    // finder below; the store's KeyCount rule decides the next ID.
    static const ZVBRConfigurationRecordStore store(ZVBRBankAccount::BankAccountDataKey, "bankAccountID",
                                                    ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

} // namespace

ZVBRBankAccount::ZVBRBankAccount()
    : ZVBRConfigurationRecord(bankAccountStore(), nullptr)
{ }

ZVBRBankAccount::ZVBRBankAccount(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(bankAccountStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRBankAccount> ZVBRBankAccount::bankAccountWithID(const QVariant &id)
{
    const QString key = ZVBRConfigurationRecordStore::keyForID(id);
    // This check is the only case that returns nullptr. Any ID that yields a key gets an object,
    // even when no entry is stored under it.
    if (key.isEmpty())
        return nullptr;
    // The constructor copies the entry into a new map, so changes to this object never reach other
    // holders of the same entry.
    return std::make_shared<ZVBRBankAccount>(bankAccountStore().entryForKey(key));
}

qint64 ZVBRBankAccount::nextBankAccountID()
{
    return bankAccountStore().nextID();
}

QList<std::shared_ptr<ZVBRBankAccount>> ZVBRBankAccount::allBankAccounts()
{
    QList<std::shared_ptr<ZVBRBankAccount>> records;
    // One object per stored entry, each over its own copy. An empty store gives an empty list.
    for (const QVariantMap &entry : bankAccountStore().entries())
        records.append(std::make_shared<ZVBRBankAccount>(entry));
    sortByDisplayOrder(records);
    return records;
}

QList<std::shared_ptr<ZVBRBankAccount>> ZVBRBankAccount::activeBankAccounts()
{
    // Filters the already sorted full list, so every stored entry is loaded before the inactive
    // ones are dropped.
    return activeOnly(allBankAccounts());
}

QString ZVBRBankAccount::name() const { return stringValue(QStringLiteral("name")); }
void ZVBRBankAccount::setName(const QString &name) { setStringValue(QStringLiteral("name"), name); }
// An entry with no "active" key counts as active.
bool ZVBRBankAccount::active() const { return boolValue(QStringLiteral("active"), true); }
void ZVBRBankAccount::setActive(bool active) { setBoolValue(QStringLiteral("active"), active); }
qint64 ZVBRBankAccount::displayOrder() const { return intValue(QStringLiteral("displayOrder"), 0); }
void ZVBRBankAccount::setDisplayOrder(qint64 order) { setIntValue(QStringLiteral("displayOrder"), order); }

QString ZVBRBankAccount::label(const QString &key, const char *fallback) const
{
    const QString stored = stringValue(key);
    // Gives the fallback whether the key is missing or holds empty text. For example, with nothing
    // stored under "ibanLabelString", ibanLabelString() returns "IBAN:".
    return stored.isEmpty() ? QString::fromUtf8(fallback) : stored;
}

QString ZVBRBankAccount::accountString() const { return stringValue(QStringLiteral("accountString")); }
void ZVBRBankAccount::setAccountString(const QString &value) { setStringValue(QStringLiteral("accountString"), value); }
QString ZVBRBankAccount::accountLabelString() const { return label(QStringLiteral("accountLabelString"), "Account Number:"); }
void ZVBRBankAccount::setAccountLabelString(const QString &label) { setStringValue(QStringLiteral("accountLabelString"), label); }

QString ZVBRBankAccount::bsbString() const { return stringValue(QStringLiteral("bsbString")); }
void ZVBRBankAccount::setBsbString(const QString &value) { setStringValue(QStringLiteral("bsbString"), value); }
QString ZVBRBankAccount::bsbLabelString() const { return label(QStringLiteral("bsbLabelString"), "BSB:"); }
void ZVBRBankAccount::setBsbLabelString(const QString &label) { setStringValue(QStringLiteral("bsbLabelString"), label); }

QString ZVBRBankAccount::accountName() const { return stringValue(QStringLiteral("accountName")); }
void ZVBRBankAccount::setAccountName(const QString &value) { setStringValue(QStringLiteral("accountName"), value); }
QString ZVBRBankAccount::accountNameLabelString() const { return label(QStringLiteral("accountNameLabelString"), "Account Name:"); }
void ZVBRBankAccount::setAccountNameLabelString(const QString &label) { setStringValue(QStringLiteral("accountNameLabelString"), label); }

QString ZVBRBankAccount::bankName() const { return stringValue(QStringLiteral("bankName")); }
void ZVBRBankAccount::setBankName(const QString &value) { setStringValue(QStringLiteral("bankName"), value); }
QString ZVBRBankAccount::bankNameLabelString() const { return label(QStringLiteral("bankNameLabelString"), "Bank Name:"); }
void ZVBRBankAccount::setBankNameLabelString(const QString &label) { setStringValue(QStringLiteral("bankNameLabelString"), label); }

QString ZVBRBankAccount::bankAddress() const { return stringValue(QStringLiteral("bankAddress")); }
void ZVBRBankAccount::setBankAddress(const QString &value) { setStringValue(QStringLiteral("bankAddress"), value); }
QString ZVBRBankAccount::bankAddressLabelString() const { return label(QStringLiteral("bankAddressLabelString"), "Bank Address:"); }
void ZVBRBankAccount::setBankAddressLabelString(const QString &label) { setStringValue(QStringLiteral("bankAddressLabelString"), label); }

QString ZVBRBankAccount::swiftCode() const { return stringValue(QStringLiteral("swiftCode")); }
void ZVBRBankAccount::setSwiftCode(const QString &value) { setStringValue(QStringLiteral("swiftCode"), value); }
QString ZVBRBankAccount::swiftCodeLabelString() const { return label(QStringLiteral("swiftCodeLabelString"), "SWIFT / BIC:"); }
void ZVBRBankAccount::setSwiftCodeLabelString(const QString &label) { setStringValue(QStringLiteral("swiftCodeLabelString"), label); }

QString ZVBRBankAccount::iban() const { return stringValue(QStringLiteral("iban")); }
void ZVBRBankAccount::setIban(const QString &value) { setStringValue(QStringLiteral("iban"), value); }
QString ZVBRBankAccount::ibanLabelString() const { return label(QStringLiteral("ibanLabelString"), "IBAN:"); }
void ZVBRBankAccount::setIbanLabelString(const QString &label) { setStringValue(QStringLiteral("ibanLabelString"), label); }

QVariant ZVBRBankAccount::valueForTemplateKey(const QString &key) const
{
    // Built once. Each member function pointer is called on the account passed in, so label keys
    // go through label() and their defaults reach templates. An unset "bsbLabelString" comes out
    // as "BSB:", not as an empty value.
    static const QHash<QString, std::function<QString(const ZVBRBankAccount &)>> getters{
        {QStringLiteral("name"), &ZVBRBankAccount::name},
        {QStringLiteral("accountString"), &ZVBRBankAccount::accountString},
        {QStringLiteral("accountLabelString"), &ZVBRBankAccount::accountLabelString},
        {QStringLiteral("bsbString"), &ZVBRBankAccount::bsbString},
        {QStringLiteral("bsbLabelString"), &ZVBRBankAccount::bsbLabelString},
        {QStringLiteral("accountName"), &ZVBRBankAccount::accountName},
        {QStringLiteral("accountNameLabelString"), &ZVBRBankAccount::accountNameLabelString},
        {QStringLiteral("bankName"), &ZVBRBankAccount::bankName},
        {QStringLiteral("bankNameLabelString"), &ZVBRBankAccount::bankNameLabelString},
        {QStringLiteral("bankAddress"), &ZVBRBankAccount::bankAddress},
        {QStringLiteral("bankAddressLabelString"), &ZVBRBankAccount::bankAddressLabelString},
        {QStringLiteral("swiftCode"), &ZVBRBankAccount::swiftCode},
        {QStringLiteral("swiftCodeLabelString"), &ZVBRBankAccount::swiftCodeLabelString},
        {QStringLiteral("iban"), &ZVBRBankAccount::iban},
        {QStringLiteral("ibanLabelString"), &ZVBRBankAccount::ibanLabelString},
    };
    // The table is looked up first, so its keys never fall through to the raw stored value below.
    const auto found = getters.constFind(key);
    if (found != getters.cend())
        return (*found)(*this);
    if (key == QLatin1String("bankAccountID"))
        return bankAccountID() ? QVariant::fromValue(*bankAccountID()) : QVariant();
    // Any other key, such as "active" or "displayOrder", returns whatever the stored dictionary
    // holds, without the defaults the typed getters apply.
    return valueForKey(key);
}

bool ZVBRBankAccount::saveChanges()
{
    // Saving goes through the base record's saveRecord, which writes the copy back into the shared
    // store. Other objects built earlier from the same entry keep their old copy.
    return saveRecord();
}
