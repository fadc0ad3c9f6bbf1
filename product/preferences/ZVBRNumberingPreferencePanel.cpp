/*
 * Binds the numbering panel's fields to a ZVBRNumberingManager. Loading the view adds digit
 * validators and routes each field's editing-finished signal to controlTextDidEndEditing. Each
 * time the view is about to appear, a fresh manager is made and fills the fields. A finished edit
 * reaches the manager only when it differs from what the manager holds, and number fields are then
 * refilled from it. Leaving the panel hands over every field, saves the manager and reports the
 * outcome.
 */
#include "ZVBRNumberingPreferencePanel.h"

#include "Alert+ZVBR.h"
#include "NumberReader.h"
#include "ZVBRNumberingManager.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace {
// Outlet names are stem plus kind: "quote" and NextNumber give "quoteNextNumberTextField".
constexpr const char *Prefix = "PrefixTextField";
constexpr const char *NextNumber = "NextNumberTextField";
constexpr const char *Suffix = "SuffixTextField";
const QString MinimumDigits = QStringLiteral("minimumDigitsTextField");
// More digits than a counter (a 64-bit number) ever has are no use.
constexpr int MaximumDigits = 18;

// Document type 4 becomes "4", the code the manager's per-type calls take.
QString typeString(int documentType)
{
    return QString::number(documentType);
}
} // namespace

// Proforma invoices (3) and order acknowledgements (7) are numbered as configured elsewhere;
// the panel leaves them alone.
const ZVBRNumberingPreferencePanel::TypeFields ZVBRNumberingPreferencePanel::Types[5] = {
    {"quote", 1}, {"invoice", 2}, {"salesOrder", 4}, {"supplierOrder", 5}, {"packingSlip", 6},
};

ZVBRNumberingPreferencePanel::ZVBRNumberingPreferencePanel() = default;

ZVBRNumberingPreferencePanel::~ZVBRNumberingPreferencePanel()
{
    // The base hides the view as it goes, which ends editing; this panel must not hear it.
    if (QWidget *loaded = viewIfLoaded()) {
        for (QLineEdit *field : loaded->findChildren<QLineEdit *>())
            field->disconnect(this);
    }
}

QLineEdit *ZVBRNumberingPreferencePanel::typeField(int documentType, const char *kind)
{
    view();
    for (const TypeFields &type : Types) {
        if (type.documentType == documentType)
            return outlet<QLineEdit>(QString::fromLatin1(type.stem) + QString::fromLatin1(kind));
    }
    // A type not in Types, such as 3 or 7, gives nullptr; the panel's own loops pass only listed
    // types and use the result unchecked.
    return nullptr;
}

QLineEdit *ZVBRNumberingPreferencePanel::prefixTextField(int documentType)
{
    return typeField(documentType, Prefix);
}

QLineEdit *ZVBRNumberingPreferencePanel::nextNumberTextField(int documentType)
{
    return typeField(documentType, NextNumber);
}

QLineEdit *ZVBRNumberingPreferencePanel::suffixTextField(int documentType)
{
    return typeField(documentType, Suffix);
}

QLineEdit *ZVBRNumberingPreferencePanel::minimumDigitsTextField()
{
    view();
    return outlet<QLineEdit>(MinimumDigits);
}

void ZVBRNumberingPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    // With MaximumDigits at 18, the pattern "\d{0,18}" accepts empty text or up to 18 digits, with
    // no sign.
    const QRegularExpression digits(QStringLiteral("\\d{0,%1}").arg(MaximumDigits));
    auto connectField = [this](QLineEdit *field) {
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    };
    for (const TypeFields &type : Types) {
        for (const char *kind : {Prefix, NextNumber, Suffix}) {
            QLineEdit *field = typeField(type.documentType, kind);
            if (kind == NextNumber)
                field->setValidator(new QRegularExpressionValidator(digits, field));
            connectField(field);
        }
    }
    QLineEdit *minimum = outlet<QLineEdit>(MinimumDigits);
    // At most two digits can be typed; a value above MaximumDigits is cut down when the edit ends.
    minimum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), minimum));
    connectField(minimum);
}

void ZVBRNumberingPreferencePanel::viewWillAppear()
{
    // A fresh manager each time, so the fields never show an earlier manager's unsaved edits.
    m_numberingManager = std::make_unique<ZVBRNumberingManager>();
    for (const TypeFields &type : Types) {
        const QString code = typeString(type.documentType);
        typeField(type.documentType, Prefix)
            ->setText(m_numberingManager->prefixForTypeString(code));
        typeField(type.documentType, Suffix)
            ->setText(m_numberingManager->suffixForTypeString(code));
    }
    outlet<QLineEdit>(MinimumDigits)
        ->setText(QString::number(m_numberingManager->minimumNumberOfDigits()));
    reloadNumberFields();
}

void ZVBRNumberingPreferencePanel::reloadNumberFields()
{
    for (const TypeFields &type : Types) {
        QLineEdit *field = typeField(type.documentType, NextNumber);
        field->clear();
        field->setText(m_numberingManager->formatNumber(
            m_numberingManager->nextNumberValueForTypeString(typeString(type.documentType))));
    }
}

void ZVBRNumberingPreferencePanel::controlTextDidEndEditing(QLineEdit *field)
{
    if (!m_numberingManager || !field)
        return;
    if (field->objectName() == MinimumDigits) {
        // Text that is no whole number stores nothing.
        std::optional<Decimal> typed;
        const bool read = NumberReader().readField(field->text(), &typed);
        // When nothing was read into typed, whole is 0, so such text is handled like typing 0.
        const std::optional<qint64> whole = typed ? typed->toInt64() : std::optional<qint64>(0);
        if (read && whole && *whole >= 0) {
            // Typing "25" stores 18; typing "0" gives 0, compared as 1, so a manager already at 1
            // is left alone.
            const int digits = int(std::min<qint64>(*whole, MaximumDigits));
            if (std::max(digits, 1) != m_numberingManager->minimumNumberOfDigits())
                m_numberingManager->setMinimumNumberOfDigits(quint64(digits));
        }
        // Shows what was stored (0 and an empty field mean 1) and pads the numbers at once.
        field->setText(QString::number(m_numberingManager->minimumNumberOfDigits()));
        reloadNumberFields();
        return;
    }
    // Each type's outlets are looked up again to find the field; the first match handles it and
    // returns, and a field of no listed type is ignored.
    for (const TypeFields &type : Types) {
        const QString code = typeString(type.documentType);
        if (field == typeField(type.documentType, Prefix)) {
            if (field->text() != m_numberingManager->prefixForTypeString(code))
                m_numberingManager->setPrefix(field->text(), code);
        } else if (field == typeField(type.documentType, Suffix)) {
            if (field->text() != m_numberingManager->suffixForTypeString(code))
                m_numberingManager->setSuffix(field->text(), code);
        } else if (field == typeField(type.documentType, NextNumber)) {
            std::optional<Decimal> typed;
            const bool read = NumberReader().readField(field->text(), &typed);
            const std::optional<qint64> number = typed ? typed->toInt64() : std::nullopt;
            // With a current value of 120, typing "120" stores nothing, typing "57" stores 57, and
            // emptying the field passes an empty number.
            const qint64 current = m_numberingManager->nextNumberValueForTypeString(code);
            // An emptied field starts the count again at 1; text that is no whole number
            // stores nothing.
            if (read && (!typed || number) && number.value_or(1) != current)
                m_numberingManager->setNextNumberValue(number, code);
            // The field is always refilled from the manager, so the number is padded and rejected
            // text is replaced.
            field->setText(m_numberingManager->formatNumber(
                m_numberingManager->nextNumberValueForTypeString(code)));
        } else {
            continue;
        }
        return;
    }
}

void ZVBRNumberingPreferencePanel::savePreferences()
{
    // There is nothing to save before viewWillAppear has made a manager.
    if (!m_numberingManager)
        return;
    // A field still being edited when the panel goes has not reported its end yet.
    for (const TypeFields &type : Types) {
        for (const char *kind : {Prefix, NextNumber, Suffix})
            controlTextDidEndEditing(typeField(type.documentType, kind));
    }
    // Minimum digits goes last because its handler reloads every next-number field from the
    // manager, which would drop a next number typed but not yet handed over.
    controlTextDidEndEditing(outlet<QLineEdit>(MinimumDigits));
    const bool saved = m_numberingManager->save();
    tellWhetherSaved(saved, m_numberingManager->configData(),
                     zvbrAlertWithTitle(QStringLiteral("Document Numbering"),
                                        QStringLiteral("The document numbering could not be saved. Please try again.")));
}
