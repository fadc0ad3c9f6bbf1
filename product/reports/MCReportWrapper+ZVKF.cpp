/*
 * Reads a report bundle's plug-in flags from one sub-dictionary of its info dictionary, keyed by
 * the shared plug-in's class name, and answers what the report wants: a global scope, a time
 * frame, filter lists and their entity names, and a required feature. The file-local flags() and
 * flag() turn a missing key into false or an empty value, and accept booleans, numbers or
 * hand-written text. Access combines the user's right to view reports with the required feature's
 * state. The display name is looked up per UI language before falling back to the bundle's own
 * name.
 */
#include "MCReportWrapper+ZVKF.h"

#include "MCReportWrapper.h"
#include "ZVBRFeature.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPlugin.h"

#include <QLocale>
#include <QVariantMap>

namespace {

QVariantMap flags(const MCReportWrapper &wrapper)
{
    return wrapper.infoDictionary().value(zvbrReportFlagsDictionaryName()).toMap();
}

// A text value is true only for "yes" or "true" in any case, or exactly "1", so "no" or "0" read
// as false; any other type goes through QVariant::toBool, where a missing key's invalid variant
// gives false.
bool flag(const MCReportWrapper &wrapper, const char *key)
{
    const QVariant value = flags(wrapper).value(QString::fromLatin1(key));
    // Property lists give booleans; a number or a "YES" text written by hand count too.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
               || value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || value.toString() == QLatin1String("1");
    return value.toBool();
}

} // namespace

QString zvbrReportFlagsDictionaryName()
{
    // Without a shared plug-in a fixed fallback name is used, so the flags are still looked up.
    if (const ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
        return QString::fromLatin1(plugin->metaObject()->className());
    return QStringLiteral("ZVDayliteBidrell");
}

bool zvbrIsGlobalReport(const MCReportWrapper &wrapper)
{
    return flag(wrapper, "isGlobalReport");
}

bool zvbrUsesTimeframe(const MCReportWrapper &wrapper)
{
    return flag(wrapper, "usesTimeFrame");
}

bool zvbrNeedsTimeframe(const MCReportWrapper &wrapper)
{
    return flag(wrapper, "needsTimeFrame");
}

bool zvbrUsesFilterList(const MCReportWrapper &wrapper)
{
    return flag(wrapper, "usesFilterList");
}

QStringList zvbrFilterListEntityNames(const MCReportWrapper &wrapper)
{
    QStringList names;
    // Entries whose text is empty are dropped, so ["Contact", ""] gives ["Contact"].
    for (const QVariant &name : flags(wrapper).value(QStringLiteral("filterListEntityNames")).toList()) {
        if (!name.toString().isEmpty())
            names.append(name.toString());
    }
    return names;
}

QString zvbrRequiredFeatureID(const MCReportWrapper &wrapper)
{
    return flags(wrapper).value(QStringLiteral("requiresFeature")).toString();
}

bool zvbrIsActiveForCurrentUser(const MCReportWrapper &wrapper)
{
    if (!ZVBRLocalHelper::currentUserCanViewReports())
        return false;
    const QString featureID = zvbrRequiredFeatureID(wrapper);
    // No feature ID means no restriction beyond the right to view reports checked above.
    if (featureID.isEmpty())
        return true;
    const ZVBRFeature *feature = ZVBRFeature::featureForID(featureID);
    // An ID that names no known feature gives false.
    return feature && feature->isActiveForUser(ZVBRHelper::activeUser());
}

QString zvbrLocalizedDisplayName(const MCReportWrapper &wrapper)
{
    const QVariantMap names = wrapper.infoDictionary().value(QStringLiteral("ZVLocalizedDisplayName")).toMap();
    // The key must match the locale's first UI language exactly; no shorter language tag is tried.
    const QString language = QLocale().uiLanguages().value(0);
    QString name = names.value(language).toString();
    // The per-language sub-dictionary wins; the flat key with a language suffix is tried only when
    // it gives nothing, and the bundle's display name only after both.
    if (name.isEmpty())
        name = wrapper.infoDictionary().value(QStringLiteral("ZVLocalizedDisplayName.") + language).toString();
    return name.isEmpty() ? wrapper.displayName() : name;
}
