#include "ZVBRReportDefaults.h"

#include "Logging.h"
#include "MCReportWrapper.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "WebScriptObject.h"
#include "ZVBRHelper.h"
#include "ZVBRScriptValueConversion.h"

namespace {

// The global "defaults" of a page.
class ReportDefaultsScriptProxy : public WebScriptObject
{
public:
    explicit ReportDefaultsScriptProxy(std::shared_ptr<ZVBRReportDefaults> defaults)
        : m_defaults(std::move(defaults))
    { }

    bool handlesProperties() const override { return true; }

    QVariant getProperty(const QString &name) override
    {
        return zvbrJSValueRefFromObject(m_defaults->objectForKey(name));
    }

    bool setProperty(const QString &name, const QVariant &value) override
    {
        if (!value.isValid())
            return m_defaults->setObject(QVariant(), name);
        // A value that converts to nothing (a list holding undefined, a function) would
        // otherwise remove what is stored under the key.
        const QVariant object = zvbrObjectFromJSValue(value);
        if (!object.isValid())
            return false;
        return m_defaults->setObject(object, name);
    }

    bool deleteProperty(const QString &name) override
    {
        return m_defaults->setObject(QVariant(), name);
    }

private:
    std::shared_ptr<ZVBRReportDefaults> m_defaults;
};

} // namespace

ZVBRReportDefaults::ZVBRReportDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper)
    : m_key(QLatin1String(KeyPrefix) + (reportWrapper ? reportWrapper->uniqueURLName() : QString()))
{
    zvbrRegisterDatabaseUserDefaultWithKey(m_key, QStringLiteral("Dictionary"), QVariantMap(), false);
    if (const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults())
        m_data = defaults->dictionaryForKey(m_key);
}

void ZVBRReportDefaults::registerDefaultValues(const QVariantMap &values)
{
    m_defaultValues = values;
}

QVariant ZVBRReportDefaults::objectForKey(const QString &key) const
{
    const auto stored = m_data.constFind(key);
    if (stored != m_data.cend())
        return *stored;
    return m_defaultValues.value(key);
}

QVariant ZVBRReportDefaults::objectForKey(const QString &key, const QVariant &defaultObject) const
{
    const QVariant value = objectForKey(key);
    return value.isValid() ? value : defaultObject;
}

bool ZVBRReportDefaults::setObject(const QVariant &value, const QString &key)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults) {
        HLOG(QStringLiteral("Report defaults %1 not saved: no database is open.").arg(m_key));
        return false;
    }
    // Several users may run one report at once: the key goes over the dictionary as stored
    // now, under its lock, so what another user stored under other keys stays.
    QVariantMap stored;
    const bool written = defaults->updateObjectForKey(m_key, [&](const QVariant &current) {
        stored = current.toMap();
        if (value.isValid())
            stored.insert(key, value);
        else
            stored.remove(key);
        return QVariant(stored);
    });
    if (!written) {
        HLOG(QStringLiteral("Report defaults %1 not saved: %2").arg(m_key, defaults->lastError()));
        return false;
    }
    m_data = stored;
    return true;
}

bool ZVBRReportDefaults::clear()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    return defaults && defaults->removeObjectForKey(m_key);
}

std::shared_ptr<WebScriptObject> ZVBRReportDefaults::createJavaScriptProxy()
{
    auto self = weak_from_this().lock();
    if (!self)
        return nullptr;
    return std::make_shared<ReportDefaultsScriptProxy>(std::move(self));
}

std::shared_ptr<ZVBRReportDefaults> zvbrDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper)
{
    return std::make_shared<ZVBRReportDefaults>(reportWrapper);
}
