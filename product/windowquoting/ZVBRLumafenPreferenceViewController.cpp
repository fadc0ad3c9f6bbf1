/*
 * Edits the window-quoting settings: the product behind each direct cost, the service behind each
 * rate, the flyscreen product grouping, the quote markup and the minimum frame installation
 * amount. The settings are read into m_preferenceData, with a copy kept in m_readData. Pop-up
 * choices and field edits change only m_preferenceData, and nothing reaches the store until
 * savePreferences. Each appearance reads the settings afresh, dropping changes not yet saved, and
 * reselects the pop-ups by stored ID. The markup is kept as a fraction and shown as a percentage,
 * while the minimum is a currency amount.
 */
#include "ZVBRLumafenPreferenceViewController.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWProductService.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// The record type codes that sort each product/service record into the product pop-ups or the
// service pop-ups; records of any other type appear in neither.
constexpr qint64 ProductTypeCode = 2;
constexpr qint64 ServiceTypeCode = 3;

// One setting: its key in the preference data, its pop-up outlet, and whether the pop-up lists
// services rather than products.
struct PopUpKey
{
    const char *key;
    const char *outlet;
    bool service;
};

// productServiceKeys returns keys in this order; the flyscreen grouping is kept out because its
// pop-up lists groupings, not products.
const PopUpKey popUpKeys[] = {
    {ZVBRLumafenHelper::AluminiumProductKey, "aluminiumProductPopUp", false},
    {ZVBRLumafenHelper::GlassSupplyProductKey, "glassSupplyProductPopUp", false},
    {ZVBRLumafenHelper::HardwareProductKey, "hardwareProductPopUp", false},
    {ZVBRLumafenHelper::FrameInstallationRateServiceKey, "frameInstallationRateServicePopUp", true},
    {ZVBRLumafenHelper::FactoryLabourRateServiceKey, "factoryLabourRateServicePopUp", true},
    {ZVBRLumafenHelper::SingleGlazingRateServiceKey, "singleGlazingRateServicePopUp", true},
    {ZVBRLumafenHelper::DoubleGlazingRateServiceKey, "doubleGlazingRateServicePopUp", true},
    {ZVBRLumafenHelper::CommissioningServiceKey, "commissioningServicePopUp", true},
    {ZVBRLumafenHelper::DeliveryServiceKey, "deliveryServicePopUp", true},
    {ZVBRLumafenHelper::GlassDeliveryServiceKey, "glassDeliveryServicePopUp", true},
    {ZVBRLumafenHelper::SiteMeasureServiceKey, "siteMeasureServicePopUp", true},
};

// The markup is stored as a fraction and shown as a percentage: 0.35 is shown as 35.
const Decimal Hundred(100);

// The markup is typed as a percentage, with or without its sign.
std::optional<Decimal> percentageFromText(const QString &text)
{
    return NumberReader().acceptingPercent().read(text);
}

// Up to four fraction digits, so a stored fraction of 0.12345 shows as 12.345.
ZVBRNumberFormatter percentageFormatter()
{
    ZVBRNumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(4);
    return formatter;
}

} // namespace

// m_readData starts as the settings as read, the base that a save compares against.
ZVBRLumafenPreferenceViewController::ZVBRLumafenPreferenceViewController()
    : m_preferenceData(ZVBRLumafenHelper::lumafenPreferenceData())
    , m_readData(m_preferenceData)
{ }

ZVBRLumafenPreferenceViewController::~ZVBRLumafenPreferenceViewController() = default;

QStringList ZVBRLumafenPreferenceViewController::productServiceKeys()
{
    QStringList keys;
    for (const auto &entry : popUpKeys)
        keys.append(QString::fromLatin1(entry.key));
    return keys;
}

QLineEdit *ZVBRLumafenPreferenceViewController::quoteMarkupPercentageTextField()
{
    // view() makes sure the outlets are loaded before the lookup.
    view();
    return outlet<QLineEdit>(QStringLiteral("quoteMarkupPercentageTextField"));
}

QLineEdit *ZVBRLumafenPreferenceViewController::minimumFrameInstallationTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("minimumFrameInstallationTextField"));
}

QComboBox *ZVBRLumafenPreferenceViewController::flyscreenProductGroupingPopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("flyscreenProductGroupingPopUp"));
}

QComboBox *ZVBRLumafenPreferenceViewController::popUpForKey(const QString &key)
{
    // The flyscreen key is checked first because it is not in popUpKeys; any other key missing
    // from the table gives nullptr.
    if (key == QLatin1String(ZVBRLumafenHelper::FlyscreenProductGroupingIDKey))
        return flyscreenProductGroupingPopUp();
    for (const auto &entry : popUpKeys) {
        if (key == QLatin1String(entry.key)) {
            view();
            return outlet<QComboBox>(QString::fromLatin1(entry.outlet));
        }
    }
    return nullptr;
}

void ZVBRLumafenPreferenceViewController::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    // Products and services are sorted out once, so each pop-up is filled from the right list
    // without fetching the records again.
    QList<std::shared_ptr<ZVBRProductService>> products;
    QList<std::shared_ptr<ZVBRProductService>> services;
    for (const auto &record : ZVBRProductService::allProductServices()) {
        if (record->typeCode() == ProductTypeCode)
            products.append(record);
        else if (record->typeCode() == ServiceTypeCode)
            services.append(record);
    }
    for (const auto &entry : popUpKeys) {
        auto *popUp = outlet<QComboBox>(QString::fromLatin1(entry.outlet));
        // Each pop-up starts with a placeholder that holds no ID, so choosing it removes the
        // setting in popUpDidChange; the records follow, each holding its ID.
        popUp->clear();
        zvbrAddPopUpItem(popUp,
                         QString::fromLatin1(entry.service ? NoServiceTitle : NoProductTitle));
        zvbrAddPopUpSeparator(popUp);
        for (const auto &record : entry.service ? services : products)
            zvbrAddPopUpItem(popUp, record->name(), record->productServiceID());
        // activated fires only on a user choice, so selections made from code leave the settings
        // unchanged.
        connect(popUp, &QComboBox::activated, this, [this, popUp] { popUpDidChange(popUp); });
    }
    auto *flyscreens = flyscreenProductGroupingPopUp();
    connect(flyscreens, &QComboBox::activated, this,
            [this, flyscreens] { popUpDidChange(flyscreens); });
    // Built by rebuildFlyscreenPopUp, which viewWillAppear runs again so that groupings added in
    // the meantime are listed.
    rebuildFlyscreenPopUp();

    for (QLineEdit *field :
         {quoteMarkupPercentageTextField(), minimumFrameInstallationTextField()}) {
        // Only text the user changed is taken, so passing through a field leaves its stored value
        // as it was.
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (field->isModified())
                controlTextDidEndEditing(field);
        });
    }
    // While the field is empty, its placeholder shows a zero amount in the currency's format.
    minimumFrameInstallationTextField()->setPlaceholderText(
        ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(Decimal()));
}

void ZVBRLumafenPreferenceViewController::viewWillAppear()
{
    // Read again on each appearance: changes not yet saved are dropped, and m_readData matches
    // what is shown.
    m_preferenceData = ZVBRLumafenHelper::lumafenPreferenceData();
    m_readData = m_preferenceData;
    showMarkup();
    showMinimum();
    DLPObjectContext *context = ZVBRHelper::objectContext();
    for (const auto &entry : popUpKeys) {
        const QVariant id = m_preferenceData.value(QString::fromLatin1(entry.key));
        // Nothing is selected for a missing or null ID, or when there is no object context.
        if (!context || !id.isValid() || id.isNull())
            continue;
        // A product that is gone leaves the pop-up as it was; its ID stays stored until the
        // user chooses again.
        const auto record = std::dynamic_pointer_cast<GWProductService>(
            context->objectForEntityNamed(QStringLiteral("ProductService"), id));
        if (!record)
            continue;
        auto *popUp = outlet<QComboBox>(QString::fromLatin1(entry.outlet));
        // By the product's ID, which each item holds: two products can share a name.
        zvbrSelectItemWithRepresentedObject(popUp, record->productServiceID());
    }
    rebuildFlyscreenPopUp();
}

void ZVBRLumafenPreferenceViewController::rebuildFlyscreenPopUp()
{
    auto *popUp = flyscreenProductGroupingPopUp();
    popUp->clear();
    zvbrAddPopUpItem(popUp, QString::fromLatin1(NoGroupingTitle));
    zvbrAddPopUpSeparator(popUp);
    for (const auto &grouping : ZVBRProductGrouping::activeProductGroupings()) {
        if (const auto id = grouping->groupingID())
            zvbrAddPopUpItem(popUp, grouping->name(), *id);
    }
    // A stored value that does not convert to a whole number, or no value at all, leads to no
    // selection call.
    const QVariant stored = m_preferenceData.value(
        QString::fromLatin1(ZVBRLumafenHelper::FlyscreenProductGroupingIDKey));
    bool numeric = false;
    const qint64 storedID = stored.toLongLong(&numeric);
    if (numeric)
        zvbrSelectItemWithRepresentedObject(popUp, storedID);
}

void ZVBRLumafenPreferenceViewController::showMarkup()
{
    // With no number stored the field shows 0; a stored 0.35 shows as "35".
    const auto fraction = decimalFromVariant(
        m_preferenceData.value(QString::fromLatin1(ZVBRLumafenHelper::QuoteMarkupPercentageKey)));
    quoteMarkupPercentageTextField()->setText(
        percentageFormatter().stringFromNumber(fraction.value_or(Decimal()) * Hundred));
    quoteMarkupPercentageTextField()->setModified(false);
}

void ZVBRLumafenPreferenceViewController::showMinimum()
{
    // With no minimum stored the field shows 0 in the currency format, while the key stays absent.
    const auto minimum = decimalFromVariant(m_preferenceData.value(
        QString::fromLatin1(ZVBRLumafenHelper::MinimumFrameInstallationValueKey)));
    const ZVBRNumberFormatter formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    minimumFrameInstallationTextField()->setText(
        formatter.stringFromNumber(minimum.value_or(Decimal())));
    minimumFrameInstallationTextField()->setModified(false);
}

void ZVBRLumafenPreferenceViewController::popUpDidChange(QComboBox *sender)
{
    if (!sender)
        return;
    QString key;
    // The sender's key is found by outlet; a pop-up this panel does not know is ignored.
    if (sender == flyscreenProductGroupingPopUp()) {
        key = QString::fromLatin1(ZVBRLumafenHelper::FlyscreenProductGroupingIDKey);
    } else {
        for (const auto &entry : popUpKeys) {
            if (sender == outlet<QComboBox>(QString::fromLatin1(entry.outlet)))
                key = QString::fromLatin1(entry.key);
        }
    }
    if (key.isEmpty())
        return;
    const QVariant chosen = zvbrSelectedRepresentedObject(sender);
    // The placeholder holds no ID, so choosing it removes the key rather than storing an empty
    // value.
    if (chosen.isValid())
        m_preferenceData.insert(key, chosen);
    else
        m_preferenceData.remove(key);
}

void ZVBRLumafenPreferenceViewController::controlTextDidEndEditing(QLineEdit *field)
{
    if (field == quoteMarkupPercentageTextField()) {
        const QString key = QString::fromLatin1(ZVBRLumafenHelper::QuoteMarkupPercentageKey);
        // Clearing the markup stores 0 rather than removing the key, unlike the minimum below; a
        // typed percentage is divided by 100, so "35" stores 0.35.
        if (field->text().trimmed().isEmpty()) {
            m_preferenceData.insert(key, QVariant::fromValue(Decimal()));
        } else if (const auto percentage = percentageFromText(field->text())) {
            m_preferenceData.insert(key, QVariant::fromValue(*percentage / Hundred));
        }
        // Showing the markup again puts back the stored markup when the text was unreadable, and
        // puts a typed value into the formatter's form.
        showMarkup();
    } else if (field == minimumFrameInstallationTextField()) {
        const QString key
            = QString::fromLatin1(ZVBRLumafenHelper::MinimumFrameInstallationValueKey);
        const ZVBRNumberFormatter formatter
            = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
        // Blank text removes the minimum. An amount is read with the currency formatter, and text
        // it cannot read leaves the stored minimum, which showMinimum then puts back.
        if (field->text().trimmed().isEmpty()) {
            m_preferenceData.remove(key);
        } else if (const auto amount = zvbrDecimalFromText(field->text(), &formatter)) {
            m_preferenceData.insert(key, QVariant::fromValue(*amount));
        }
        showMinimum();
    }
}

void ZVBRLumafenPreferenceViewController::savePreferences()
{
    // Another user may have saved settings since they were read: only this panel's own
    // changes go over them.
    const bool stored = ZVBRLumafenHelper::saveLumafenPreferenceData(m_preferenceData, m_readData);
    // When the save fails, the edits stay in m_preferenceData.
    tellWhetherSaved(stored, m_preferenceData, QStringLiteral("The window-quoting settings could not be saved."));
    if (stored)
        m_preferenceData = m_readData;
}
