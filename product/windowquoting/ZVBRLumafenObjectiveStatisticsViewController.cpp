/*
 * Binds the job statistics screen to a ZVBRLumafenObjectiveStatistics. The fields table links each
 * numeric text field to a getter and setter, and the systemPopUps table links each system pop-up
 * to its type code and placeholder. viewDidLoad fills the pop-ups and connects user edits.
 * viewWillAppear makes a fresh statistics object for the opportunity and shows its values. Each
 * edit or choice goes through the matching setter and is saved at once, leaving the view saves
 * again, and the handlers do nothing while no statistics object exists.
 */
#include "ZVBRLumafenObjectiveStatisticsViewController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "GWOpportunity.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRProductEditFields.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>

using Statistics = ZVBRLumafenObjectiveStatistics;

// One numeric value of the job. key is both the statistics name and the prefix of the field's
// outlet ("frameArea" finds "frameAreaTextField"), money picks the currency formatter, and get and
// set reach the statistics object.
struct ZVBRLumafenObjectiveStatisticsViewController::Field
{
    const char *key;
    bool money;
    std::function<Decimal(const Statistics &)> get;
    std::function<void(Statistics &, const std::optional<Decimal> &)> set;
    // The area fields an edit of this one changes.
    QStringList related;
};

namespace {

// One system pop-up: the type code used to list active systems and to pick the statistics setter,
// the outlet name, and the title of the first item, which holds no ID and so clears the system.
struct SystemPopUp
{
    const char *typeCode;
    const char *outlet;
    const char *placeholder;
};

const SystemPopUp systemPopUps[] = {
    {ZVBRLumafenInstallationSystem::FramingTypeCode, "framingSystemPopUp",
     ZVBRLumafenObjectiveStatisticsViewController::NoSystemTitle},
    {ZVBRLumafenInstallationSystem::GlazingTypeCode, "glazingSystemPopUp",
     ZVBRLumafenObjectiveStatisticsViewController::NoSystemTitle},
    {ZVBRLumafenInstallationSystem::EnergyTypeCode, "energySystemPopUp",
     ZVBRLumafenObjectiveStatisticsViewController::NoRatingTitle},
    {ZVBRLumafenInstallationSystem::BushfireTypeCode, "bushfireSystemPopUp",
     ZVBRLumafenObjectiveStatisticsViewController::NoLevelTitle},
};

// Any type code other than framing, glazing or energy reads the bushfire system.
std::shared_ptr<ZVBRLumafenInstallationSystem> systemOfType(const Statistics &statistics,
                                                            const QString &typeCode)
{
    if (typeCode == QLatin1String(ZVBRLumafenInstallationSystem::FramingTypeCode))
        return statistics.framingSystem();
    if (typeCode == QLatin1String(ZVBRLumafenInstallationSystem::GlazingTypeCode))
        return statistics.glazingSystem();
    if (typeCode == QLatin1String(ZVBRLumafenInstallationSystem::EnergyTypeCode))
        return statistics.energySystem();
    return statistics.bushfireSystem();
}

// The setter counterpart of systemOfType, with the same fall-through to bushfire.
void setSystemOfType(Statistics &statistics, const QString &typeCode,
                     const std::shared_ptr<ZVBRLumafenInstallationSystem> &system)
{
    if (typeCode == QLatin1String(ZVBRLumafenInstallationSystem::FramingTypeCode))
        statistics.setFramingSystem(system);
    else if (typeCode == QLatin1String(ZVBRLumafenInstallationSystem::GlazingTypeCode))
        statistics.setGlazingSystem(system);
    else if (typeCode == QLatin1String(ZVBRLumafenInstallationSystem::EnergyTypeCode))
        statistics.setEnergySystem(system);
    else
        statistics.setBushfireSystem(system);
}

// Money fields use the default currency's formatter; all others show between 0 and 4 fraction
// digits, so 3 shows as "3" and 2.25 as "2.25".
ZVBRNumberFormatter formatterFor(bool money)
{
    if (money)
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    ZVBRNumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(4);
    return formatter;
}

} // namespace

// Built once, on the first call, and shared by every controller; edits are matched against the
// entries in this order.
const QList<ZVBRLumafenObjectiveStatisticsViewController::Field> &
ZVBRLumafenObjectiveStatisticsViewController::fields()
{
    // The three area entries name each other in related because each area setter rewrites the
    // other two.
    static const QList<Field> list = {
        {"numberOfWindows",
         false,
         &Statistics::numberOfWindows,
         &Statistics::setNumberOfWindows,
         {}},
        {"frameArea", false, &Statistics::frameArea, &Statistics::setFrameArea, {}},
        {"numberOfGlassPanels",
         false,
         &Statistics::numberOfGlassPanels,
         &Statistics::setNumberOfGlassPanels,
         {}},
        {"glassArea",
         false,
         &Statistics::glassArea,
         &Statistics::setGlassArea,
         {QStringLiteral("doubleGlazedArea"), QStringLiteral("singleGlazedArea")}},
        {"doubleGlazedArea",
         false,
         &Statistics::doubleGlazedArea,
         &Statistics::setDoubleGlazedArea,
         {QStringLiteral("glassArea"), QStringLiteral("singleGlazedArea")}},
        {"singleGlazedArea",
         false,
         &Statistics::singleGlazedArea,
         &Statistics::setSingleGlazedArea,
         {QStringLiteral("glassArea"), QStringLiteral("doubleGlazedArea")}},
        {"aluminiumCost",
         true,
         &Statistics::aluminiumCostValue,
         &Statistics::setAluminiumCostValue,
         {}},
        {"glassSupplyCost",
         true,
         &Statistics::glassSupplyCostValue,
         &Statistics::setGlassSupplyCostValue,
         {}},
        {"hardwareCost",
         true,
         &Statistics::hardwareCostValue,
         &Statistics::setHardwareCostValue,
         {}},
        {"factoryLabourHours",
         false,
         &Statistics::factoryLabourHours,
         &Statistics::setFactoryLabourHours,
         {}},
    };
    return list;
}

ZVBRLumafenObjectiveStatisticsViewController::ZVBRLumafenObjectiveStatisticsViewController(
    std::shared_ptr<GWOpportunity> opportunity)
    : m_opportunity(std::move(opportunity))
{
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
}

ZVBRLumafenObjectiveStatisticsViewController::~ZVBRLumafenObjectiveStatisticsViewController()
    = default;

std::shared_ptr<ZVBRLumafenObjectiveStatisticsViewController>
ZVBRLumafenObjectiveStatisticsViewController::initWithBridgingObject(
    const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    // Anything that is not an objective gets no controller.
    const auto objective = std::dynamic_pointer_cast<ZVBRObjective>(object);
    if (!objective)
        return nullptr;
    // A project without an opportunity gets one here.
    return std::make_shared<ZVBRLumafenObjectiveStatisticsViewController>(objective->opportunity());
}

QLineEdit *ZVBRLumafenObjectiveStatisticsViewController::textFieldForKey(const QString &key)
{
    // view() is called first so the outlets exist even when the view has not been shown yet.
    view();
    return optionalOutlet<QLineEdit>(key + QStringLiteral("TextField"));
}

QComboBox *ZVBRLumafenObjectiveStatisticsViewController::popUpForTypeCode(const QString &typeCode)
{
    view();
    // An unknown type code gives nullptr; unlike systemOfType there is no fall-back to bushfire.
    for (const auto &entry : systemPopUps) {
        if (typeCode == QLatin1String(entry.typeCode))
            return outlet<QComboBox>(QString::fromLatin1(entry.outlet));
    }
    return nullptr;
}

void ZVBRLumafenObjectiveStatisticsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    for (const auto &entry : systemPopUps) {
        auto *popUp = outlet<QComboBox>(QString::fromLatin1(entry.outlet));
        // Cleared first so the list is rebuilt from the active systems of the type; each item
        // holds its system's ID, and systems without an ID are left out.
        popUp->clear();
        zvbrAddPopUpItem(popUp, QString::fromLatin1(entry.placeholder));
        zvbrAddPopUpSeparator(popUp);
        for (const auto &system :
             ZVBRLumafenInstallationSystem::activeInstallationSystemsWithTypeCode(
                 QString::fromLatin1(entry.typeCode))) {
            if (const auto id = system->installationSystemID())
                zvbrAddPopUpItem(popUp, system->name(), *id);
        }
        // activated fires only on a user choice, so selecting items from code in viewWillAppear
        // neither sets nor saves anything.
        connect(popUp, &QComboBox::activated, this, [this, popUp] { popUpDidChange(popUp); });
    }
    for (const Field &field : fields()) {
        QLineEdit *edit = textFieldForKey(QString::fromLatin1(field.key));
        // editingFinished also comes when focus leaves an untouched field; isModified, cleared by
        // showField, keeps such a visit from writing the value back and saving.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified())
                controlTextDidEndEditing(edit);
        });
    }
}

void ZVBRLumafenObjectiveStatisticsViewController::viewWillAppear()
{
    // A new object on each appearance reads the job as it is stored now, so edits made elsewhere
    // show; when initForModel gives nullptr the fields keep their text and the handlers stay
    // inactive.
    m_statistics = Statistics::initForModel(m_opportunity);
    if (!m_statistics)
        return;
    for (const Field &field : fields())
        showField(field);
    for (const auto &entry : systemPopUps) {
        const auto system = systemOfType(*m_statistics, QString::fromLatin1(entry.typeCode));
        if (!system)
            continue;
        // A retired system is not listed: the pop-up keeps what it showed.
        auto *popUp = outlet<QComboBox>(QString::fromLatin1(entry.outlet));
        // By the system's ID, which each item holds: two systems can share a name.
        if (const auto id = system->installationSystemID())
            zvbrSelectItemWithRepresentedObject(popUp, *id);
    }
}

void ZVBRLumafenObjectiveStatisticsViewController::viewDidDisappear()
{
    // Guarded because saveStatistics dereferences m_statistics without a check.
    if (m_statistics)
        saveStatistics();
}

// What the database refuses is told; the edits stay in this copy and go with the next save.
void ZVBRLumafenObjectiveStatisticsViewController::saveStatistics()
{
    if (!m_statistics->saveChanges())
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The job could not be saved.")));
}

void ZVBRLumafenObjectiveStatisticsViewController::showField(const Field &field)
{
    QLineEdit *edit = textFieldForKey(QString::fromLatin1(field.key));
    // The stored value is shown, not the typed text, so the field always carries the job's value
    // in the field's format.
    edit->setText(formatterFor(field.money).stringFromNumber(field.get(*m_statistics)));
    edit->setModified(false);
}

void ZVBRLumafenObjectiveStatisticsViewController::controlTextDidEndEditing(QLineEdit *edit)
{
    if (!m_statistics || !edit)
        return;
    // The edit is matched to its Field by outlet; an edit that belongs to no field changes nothing
    // but still leads to a save.
    for (const Field &field : fields()) {
        if (edit != textFieldForKey(QString::fromLatin1(field.key)))
            continue;
        const ZVBRNumberFormatter formatter = formatterFor(field.money);
        // Blank text, spaces included, removes the value, and showField then shows the getter's 0;
        // text the formatter cannot read sets nothing.
        if (edit->text().trimmed().isEmpty()) {
            field.set(*m_statistics, std::nullopt);
        } else if (const auto value = zvbrDecimalFromText(edit->text(), &formatter)) {
            field.set(*m_statistics, *value);
        }
        // The field is shown again from the job, and so is each related area, because the setter
        // changed them: with a glass area of 10, entering 4 as the double-glazed area stores 6 as
        // the single-glazed area, and that field then shows 6.
        showField(field);
        for (const Field &other : fields()) {
            if (field.related.contains(QLatin1String(other.key)))
                showField(other);
        }
        break;
    }
    // Saved even when the text was unreadable; with nothing changed the save has nothing new to
    // write.
    saveStatistics();
}

void ZVBRLumafenObjectiveStatisticsViewController::popUpDidChange(QComboBox *sender)
{
    if (!m_statistics || !sender)
        return;
    for (const auto &entry : systemPopUps) {
        if (sender != outlet<QComboBox>(QString::fromLatin1(entry.outlet)))
            continue;
        // The placeholder holds no ID, so an invalid QVariant passes nullptr and the setter
        // removes the system.
        const QVariant id = zvbrSelectedRepresentedObject(sender);
        setSystemOfType(*m_statistics, QString::fromLatin1(entry.typeCode),
                        id.isValid() ? ZVBRLumafenInstallationSystem::installationSystemWithID(id)
                                     : nullptr);
        saveStatistics();
        return;
    }
}
