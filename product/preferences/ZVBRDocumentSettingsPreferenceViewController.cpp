#include "ZVBRDocumentSettingsPreferenceViewController.h"

#include "Decimal.h"
#include "NumberReader.h"
#include "ZVBRLocalHelper.h"

#include <QIntValidator>
#include <QLineEdit>

struct ZVBRDocumentSettingsPreferenceViewController::Field
{
    const char *outlet;
    const char *key;
    int defaultValue;
    int maximum;
};

// In the order they are written.
const ZVBRDocumentSettingsPreferenceViewController::Field
    ZVBRDocumentSettingsPreferenceViewController::Fields[4]
    = {
        {"quoteDaysTextField", "defaultQuoteValidToDays", 14, 3650},
        {"invoiceDaysTextField", "defaultInvoiceDueInDays", 14, 3650},
        // Amounts carry at most 38 digits; more than 10 places leaves too few for the whole part.
        {"unitPriceRoundingTextField", "unitPriceRounding", 2, 10},
        {"currencyRateRoundingTextField", "currencyRateRounding", 4, 10},
};

ZVBRDocumentSettingsPreferenceViewController::ZVBRDocumentSettingsPreferenceViewController()
    = default;

ZVBRDocumentSettingsPreferenceViewController::~ZVBRDocumentSettingsPreferenceViewController()
    = default;

QLineEdit *ZVBRDocumentSettingsPreferenceViewController::field(const Field &field)
{
    view();
    return outlet<QLineEdit>(QString::fromLatin1(field.outlet));
}

QLineEdit *ZVBRDocumentSettingsPreferenceViewController::quoteDaysTextField()
{
    return field(Fields[0]);
}

QLineEdit *ZVBRDocumentSettingsPreferenceViewController::invoiceDaysTextField()
{
    return field(Fields[1]);
}

QLineEdit *ZVBRDocumentSettingsPreferenceViewController::unitPriceRoundingTextField()
{
    return field(Fields[2]);
}

QLineEdit *ZVBRDocumentSettingsPreferenceViewController::currencyRateRoundingTextField()
{
    return field(Fields[3]);
}

void ZVBRDocumentSettingsPreferenceViewController::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    for (const Field &each : Fields) {
        auto *edit = outlet<QLineEdit>(QString::fromLatin1(each.outlet));
        edit->setValidator(new QIntValidator(0, each.maximum, edit));
        // An empty field stands for the default, so show it.
        edit->setPlaceholderText(QString::number(each.defaultValue));
    }
}

void ZVBRDocumentSettingsPreferenceViewController::viewDidAppear()
{
    m_preferenceData = ZVBRLocalHelper::preferenceData();
    for (const Field &each : Fields) {
        const QVariant stored = m_preferenceData.value(QString::fromLatin1(each.key));
        QString text;
        if (const auto number = decimalFromVariant(stored))
            text = number->toString();
        else if (stored.isValid())
            text = stored.toString();
        outlet<QLineEdit>(QString::fromLatin1(each.outlet))->setText(text);
    }
    m_shown = true;
}

void ZVBRDocumentSettingsPreferenceViewController::savePreferences()
{
    if (!m_shown)
        return;
    // Settings other panels or users wrote meanwhile are kept: only these four are replaced.
    QVariantMap changes;
    for (const Field &each : Fields) {
        const QString text = outlet<QLineEdit>(QString::fromLatin1(each.outlet))->text().trimmed();
        const std::optional<Decimal> number = NumberReader().read(text);
        const std::optional<qint64> value = number ? number->toInt64() : std::nullopt;
        // A field that holds no whole number is saved as its default, never as a missing key.
        const int stored
            = value ? int(std::clamp<qint64>(*value, 0, each.maximum)) : each.defaultValue;
        changes.insert(QString::fromLatin1(each.key), qint64(stored));
    }
    ZVBRLocalHelper::setPreferenceValues(changes);
    m_preferenceData = ZVBRLocalHelper::preferenceData();
}
