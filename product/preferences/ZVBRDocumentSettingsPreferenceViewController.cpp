#include "ZVBRDocumentSettingsPreferenceViewController.h"

#include "Decimal.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "NumberReader.h"
#include "ZVBRLocalHelper.h"

#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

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
    m_shownTexts.clear();
    for (const Field &each : Fields) {
        const QVariant stored = m_preferenceData.value(QString::fromLatin1(each.key));
        QString text;
        if (const auto number = decimalFromVariant(stored))
            text = number->toString();
        else if (stored.isValid())
            text = stored.toString();
        outlet<QLineEdit>(QString::fromLatin1(each.outlet))->setText(text);
        m_shownTexts << text;
    }
    m_shown = true;
}

void ZVBRDocumentSettingsPreferenceViewController::savePreferences()
{
    if (!m_shown)
        return;
    // Other users share these settings: a field is written when this user changed it, or
    // when its key holds what the panel read (or nothing: the default then), over the
    // settings as stored now, so what others saved while the panel was open stays.
    QVariantMap mine;
    QStringList unchanged;
    for (int i = 0; i < int(std::size(Fields)); ++i) {
        const Field &each = Fields[i];
        const QString text = outlet<QLineEdit>(QString::fromLatin1(each.outlet))->text().trimmed();
        const std::optional<Decimal> number = NumberReader().read(text);
        const std::optional<qint64> value = number ? number->toInt64() : std::nullopt;
        // A field that holds no whole number is saved as its default, never as a missing key.
        const int stored
            = value ? int(std::clamp<qint64>(*value, 0, each.maximum)) : each.defaultValue;
        mine.insert(QString::fromLatin1(each.key), qint64(stored));
        if (i < m_shownTexts.size() && text == m_shownTexts.at(i).trimmed())
            unchanged << QString::fromLatin1(each.key);
    }
    QStringList written;
    bool stored = false;
    if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults()) {
        stored = zvbrUpdateDictionaryForKey(
            *defaults, QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey),
            [&](QVariantMap &dictionary) {
                written.clear();
                for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
                    if (!unchanged.contains(it.key()) || !dictionary.contains(it.key())
                        || dictionary.value(it.key()) == m_preferenceData.value(it.key())) {
                        dictionary.insert(it.key(), it.value());
                        written << it.key();
                    }
                }
            });
    }
    tellWhetherSaved(stored, mine, QStringLiteral("The document settings could not be saved."));
    if (!stored)
        return;
    // The panel saves again on its way out (the host's hook, then its view going): a field this
    // save left to another user's value keeps what the panel read and showed, so that a later
    // save still sees that value as someone else's and leaves it.
    for (int i = 0; i < int(std::size(Fields)); ++i) {
        const QString key = QString::fromLatin1(Fields[i].key);
        if (!written.contains(key))
            continue;
        m_preferenceData.insert(key, mine.value(key));
        if (i < m_shownTexts.size())
            m_shownTexts[i] = outlet<QLineEdit>(QString::fromLatin1(Fields[i].outlet))->text();
    }
}
