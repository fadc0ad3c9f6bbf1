#include "ZVBRBankAccountEditDialogController.h"

#include "Alert+ZVBR.h"
#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountLabelEditDialogController.h"
#include "ZVBRConfigurationRecordEdit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

struct Detail
{
    const char *property;
    QString (ZVBRBankAccount::*get)() const;
    void (ZVBRBankAccount::*set)(const QString &);
    // The caption shown in front of the field; none for the name.
    QString (ZVBRBankAccount::*label)() const;
};

const Detail Details[] = {
    {"name", &ZVBRBankAccount::name, &ZVBRBankAccount::setName, nullptr},
    {"bsbString", &ZVBRBankAccount::bsbString, &ZVBRBankAccount::setBsbString,
     &ZVBRBankAccount::bsbLabelString},
    {"accountString", &ZVBRBankAccount::accountString, &ZVBRBankAccount::setAccountString,
     &ZVBRBankAccount::accountLabelString},
    {"accountName", &ZVBRBankAccount::accountName, &ZVBRBankAccount::setAccountName,
     &ZVBRBankAccount::accountNameLabelString},
    {"bankName", &ZVBRBankAccount::bankName, &ZVBRBankAccount::setBankName,
     &ZVBRBankAccount::bankNameLabelString},
    {"bankAddress", &ZVBRBankAccount::bankAddress, &ZVBRBankAccount::setBankAddress,
     &ZVBRBankAccount::bankAddressLabelString},
    {"swiftCode", &ZVBRBankAccount::swiftCode, &ZVBRBankAccount::setSwiftCode,
     &ZVBRBankAccount::swiftCodeLabelString},
    {"iban", &ZVBRBankAccount::iban, &ZVBRBankAccount::setIban, &ZVBRBankAccount::ibanLabelString},
};

QString fieldName(const Detail &detail)
{
    return QString::fromLatin1(detail.property) + QStringLiteral("TextField");
}

} // namespace

ZVBRBankAccountEditDialogController::ZVBRBankAccountEditDialogController(
    std::shared_ptr<ZVBRBankAccount> bankAccount)
    : ZVBRDialogController(QStringLiteral("ZVBRBankAccountEditDialogController"))
    , m_bankAccount(bankAccount ? std::move(bankAccount) : std::make_shared<ZVBRBankAccount>())
    , m_originalData(m_bankAccount->objectData())
{ }

ZVBRBankAccountEditDialogController::~ZVBRBankAccountEditDialogController() = default;

std::shared_ptr<ZVBRBankAccountEditDialogController>
ZVBRBankAccountEditDialogController::initForBankAccount(
    std::shared_ptr<ZVBRBankAccount> bankAccount)
{
    return std::make_shared<ZVBRBankAccountEditDialogController>(std::move(bankAccount));
}

QLineEdit *ZVBRBankAccountEditDialogController::textField(const QString &property)
{
    window();
    for (const Detail &detail : Details) {
        if (property == QLatin1String(detail.property))
            return optionalOutlet<QLineEdit>(fieldName(detail));
    }
    return nullptr;
}

void ZVBRBankAccountEditDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    for (const Detail &detail : Details) {
        auto *field = outlet<QLineEdit>(fieldName(detail));
        field->setText(((*m_bankAccount).*detail.get)());
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    }
    showLabels();
    connect(outlet<QPushButton>(QStringLiteral("editLabelsButton")), &QPushButton::clicked, this,
            [this] { editLabelsButtonAction(); });
    connect(outlet<QPushButton>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            [this] { saveButtonAction(); });
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelButtonAction(); });
}

void ZVBRBankAccountEditDialogController::showLabels()
{
    // The captions the account prints, so the user sees the bank's own terms.
    for (const Detail &detail : Details) {
        if (!detail.label)
            continue;
        const QString name = QString::fromLatin1(detail.property) + QStringLiteral("Label");
        if (auto *label = optionalOutlet<QLabel>(name))
            label->setText(((*m_bankAccount).*detail.label)());
    }
}

void ZVBRBankAccountEditDialogController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!field)
        return;
    for (const Detail &detail : Details) {
        if (field->objectName() == fieldName(detail)) {
            ((*m_bankAccount).*detail.set)(field->text());
            return;
        }
    }
}

void ZVBRBankAccountEditDialogController::editLabelsButtonAction()
{
    if (const auto open = labelDialog()) {
        open->window()->raise();
        return;
    }
    auto dialog = ZVBRBankAccountLabelEditDialogController::initForBankAccount(m_bankAccount);
    if (!dialog)
        return;
    m_labelDialog = dialog;
    QPointer<ZVBRBankAccountEditDialogController> self(this);
    dialog->runSheetInWindow(window(), [self](qint64) {
        if (self)
            self->showLabels();
    });
}

std::shared_ptr<ZVBRBankAccountLabelEditDialogController>
ZVBRBankAccountEditDialogController::labelDialog() const
{
    const auto dialog = m_labelDialog.lock();
    return dialog && dialog->isRunning() ? dialog : nullptr;
}

void ZVBRBankAccountEditDialogController::saveButtonAction()
{
    window();
    // Whatever is still being typed counts.
    for (const Detail &detail : Details)
        controlTextDidEndEditing(outlet<QLineEdit>(fieldName(detail)));
    if (const auto labels = labelDialog())
        labels->doneButtonAction();
    if (!m_bankAccount->bankAccountID()) {
        // A new account goes to the end of the list.
        qint64 last = -1;
        for (const auto &account : ZVBRBankAccount::allBankAccounts())
            last = std::max(last, account->displayOrder());
        m_bankAccount->setDisplayOrder(last + 1);
    }
    // Only what this user changed goes over the account as stored now.
    // A save the database refuses is told, and the dialog stays open with what was typed.
    if (!zvbrSaveEditedKeys(*m_bankAccount, m_originalData)) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The bank account could not be saved.")));
        return;
    }
    m_originalData = m_bankAccount->objectData();
    closeWithResult(1);
}

void ZVBRBankAccountEditDialogController::cancelButtonAction()
{
    if (const auto labels = labelDialog())
        labels->close();
    // The list shows this same object and saves every row when it is reordered: put back
    // what the account held, so nothing cancelled can be stored later.
    const QVariantMap current = m_bankAccount->objectData();
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!m_originalData.contains(it.key()))
            m_bankAccount->setValueForKey(QVariant(), it.key());
    }
    for (auto it = m_originalData.cbegin(); it != m_originalData.cend(); ++it)
        m_bankAccount->setValueForKey(it.value(), it.key());
    closeWithResult(0);
}
