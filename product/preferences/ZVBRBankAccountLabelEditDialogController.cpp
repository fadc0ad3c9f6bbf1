#include "ZVBRBankAccountLabelEditDialogController.h"

#include "ZVBRBankAccount.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct Caption
{
    const char *field;
    QString (ZVBRBankAccount::*get)() const;
    void (ZVBRBankAccount::*set)(const QString &);
};

const Caption Captions[] = {
    {"accountNameTextField", &ZVBRBankAccount::accountNameLabelString,
     &ZVBRBankAccount::setAccountNameLabelString},
    {"accountNumberTextField", &ZVBRBankAccount::accountLabelString,
     &ZVBRBankAccount::setAccountLabelString},
    {"bsbTextField", &ZVBRBankAccount::bsbLabelString, &ZVBRBankAccount::setBsbLabelString},
    {"bankNameTextField", &ZVBRBankAccount::bankNameLabelString,
     &ZVBRBankAccount::setBankNameLabelString},
    {"bankAddressTextField", &ZVBRBankAccount::bankAddressLabelString,
     &ZVBRBankAccount::setBankAddressLabelString},
    {"swiftCodeTextField", &ZVBRBankAccount::swiftCodeLabelString,
     &ZVBRBankAccount::setSwiftCodeLabelString},
    {"ibanTextField", &ZVBRBankAccount::ibanLabelString, &ZVBRBankAccount::setIbanLabelString},
};

} // namespace

ZVBRBankAccountLabelEditDialogController::ZVBRBankAccountLabelEditDialogController(
    std::shared_ptr<ZVBRBankAccount> bankAccount)
    : ZVBRDialogController(QStringLiteral("ZVBRBankAccountLabelEditDialogController"))
    , m_bankAccount(std::move(bankAccount))
{ }

ZVBRBankAccountLabelEditDialogController::~ZVBRBankAccountLabelEditDialogController() = default;

std::shared_ptr<ZVBRBankAccountLabelEditDialogController>
ZVBRBankAccountLabelEditDialogController::initForBankAccount(
    std::shared_ptr<ZVBRBankAccount> bankAccount)
{
    if (!bankAccount)
        return nullptr;
    return std::make_shared<ZVBRBankAccountLabelEditDialogController>(std::move(bankAccount));
}

QLineEdit *ZVBRBankAccountLabelEditDialogController::textField(const QString &name)
{
    window();
    return optionalOutlet<QLineEdit>(name);
}

void ZVBRBankAccountLabelEditDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    for (const Caption &caption : Captions) {
        auto *field = outlet<QLineEdit>(QString::fromLatin1(caption.field));
        field->setText(((*m_bankAccount).*caption.get)());
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    }
    connect(outlet<QPushButton>(QStringLiteral("doneButton")), &QPushButton::clicked, this,
            [this] { doneButtonAction(); });
}

void ZVBRBankAccountLabelEditDialogController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!field)
        return;
    for (const Caption &caption : Captions) {
        if (field->objectName() == QLatin1String(caption.field)) {
            // Only a caption the user changed is written: one left as shown (its default
            // while absent) stays absent, so the default keeps following the program.
            if (field->text() == ((*m_bankAccount).*caption.get)())
                return;
            ((*m_bankAccount).*caption.set)(field->text());
            // An emptied caption shows its default again.
            field->setText(((*m_bankAccount).*caption.get)());
            return;
        }
    }
}

void ZVBRBankAccountLabelEditDialogController::doneButtonAction()
{
    window();
    for (const Caption &caption : Captions)
        controlTextDidEndEditing(outlet<QLineEdit>(QString::fromLatin1(caption.field)));
    closeWithResult(1);
}
