#include "ZVBRReportDefaults.h"

#include "MCReportWrapper.h"
#include "WebScriptObject.h"

// Shell: storage and the script proxy are being built.
ZVBRReportDefaults::ZVBRReportDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper)
    : m_key(QStringLiteral("ZVKFReportDefaults_") + (reportWrapper ? reportWrapper->uniqueURLName() : QString()))
{ }

void ZVBRReportDefaults::registerDefaultValues(const QVariantMap &values) { m_defaultValues = values; }
QVariant ZVBRReportDefaults::objectForKey(const QString &key) const
{
    return m_data.contains(key) ? m_data.value(key) : m_defaultValues.value(key);
}
QVariant ZVBRReportDefaults::objectForKey(const QString &key, const QVariant &defaultObject) const
{
    const QVariant value = objectForKey(key);
    return value.isValid() ? value : defaultObject;
}
void ZVBRReportDefaults::setObject(const QVariant &value, const QString &key)
{
    if (value.isValid())
        m_data.insert(key, value);
    else
        m_data.remove(key);
}
void ZVBRReportDefaults::clear() { }
std::shared_ptr<WebScriptObject> ZVBRReportDefaults::createJavaScriptProxy() { return nullptr; }

std::shared_ptr<ZVBRReportDefaults> zvbrDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper)
{
    return std::make_shared<ZVBRReportDefaults>(reportWrapper);
}
