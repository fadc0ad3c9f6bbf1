#pragma once

#include "ZVBRConfigurationRecord.h"

// Banking details a document can print for the customer to pay into, each value with a
// printed label the user may change. Works on its own copy of the stored dictionary. Never
// deleted, only made inactive; IDs run 0, 1, 2 …
class ZVBRBankAccount : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *BankAccountDataKey = "ZVBRBankAccountData";

    ZVBRBankAccount();
    explicit ZVBRBankAccount(const QVariantMap &objectData);

    // A copy of the stored entry (an empty record when there is none); nullptr for no ID.
    static std::shared_ptr<ZVBRBankAccount> bankAccountWithID(const QVariant &id);
    static qint64 nextBankAccountID();
    static QList<std::shared_ptr<ZVBRBankAccount>> allBankAccounts();
    static QList<std::shared_ptr<ZVBRBankAccount>> activeBankAccounts();

    std::optional<qint64> bankAccountID() const { return recordID(); }
    void setBankAccountID(std::optional<qint64> id) { setRecordID(id); }
    QString name() const;
    void setName(const QString &name);
    bool active() const;
    void setActive(bool active);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);

    // Values (null when unset; an empty text removes the key).
    QString accountString() const;
    void setAccountString(const QString &value);
    QString bsbString() const;
    void setBsbString(const QString &value);
    QString accountName() const;
    void setAccountName(const QString &value);
    QString bankName() const;
    void setBankName(const QString &value);
    QString bankAddress() const;
    void setBankAddress(const QString &value);
    QString swiftCode() const;
    void setSwiftCode(const QString &value);
    QString iban() const;
    void setIban(const QString &value);

    // Labels: the default when unset; an empty text brings the default back.
    QString accountLabelString() const;
    void setAccountLabelString(const QString &label);
    QString bsbLabelString() const;
    void setBsbLabelString(const QString &label);
    QString accountNameLabelString() const;
    void setAccountNameLabelString(const QString &label);
    QString bankNameLabelString() const;
    void setBankNameLabelString(const QString &label);
    QString bankAddressLabelString() const;
    void setBankAddressLabelString(const QString &label);
    QString swiftCodeLabelString() const;
    void setSwiftCodeLabelString(const QString &label);
    QString ibanLabelString() const;
    void setIbanLabelString(const QString &label);

    // By key, for report templates: the value and label keys and the identity keys.
    QVariant valueForTemplateKey(const QString &key) const;

    [[nodiscard]] bool saveChanges();

private:
    QString label(const QString &key, const char *fallback) const;
};
