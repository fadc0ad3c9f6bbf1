#include "MoneyFixture.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "TestSupport.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPluginBundle.h"

void MoneyFixture::SetUp()
{
    zvbrSetPluginBundlePath(TestSupport::pluginBundlePath());
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    db = std::make_unique<TestDatabase>(TestDatabase::Contents::UserOnly);
    plugin = std::make_unique<MoneyTestPlugin>();
    plugin->setObjectContext(&db->context());
}

void MoneyFixture::TearDown()
{
    plugin->setObjectContext(nullptr);
    plugin.reset();
    db.reset();
    QLocale::setDefault(m_savedLocale);
}

MCUserDefaults &MoneyFixture::defaults() const
{
    return db->context().userDefaults();
}

QVariantMap MoneyFixture::stored(const char *key) const
{
    return defaults().dictionaryForKey(QString::fromLatin1(key));
}

void MoneyFixture::setPreference(const QString &key, const QVariant &value)
{
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(key, value));
}
