#include "PartiesFixture.h"

#include "ProductTestSupport.h"

#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "MCUserDefaults.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"

void PartiesFixture::SetUp()
{
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    db = std::make_unique<TestDatabase>();
    plugin = makePlugin();
    plugin->setObjectContext(&db->context());
    ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("AUD"));
}

void PartiesFixture::TearDown()
{
    setTimeAndBudgetPresent(false);
    plugin->setObjectContext(nullptr);
    plugin.reset();
    db.reset();
    QLocale::setDefault(m_savedLocale);
}

DLPObjectContext &PartiesFixture::context() const
{
    return db->context();
}

MCUserDefaults &PartiesFixture::defaults() const
{
    return db->context().userDefaults();
}

void PartiesFixture::save()
{
    QString error;
    ASSERT_TRUE(context().saveChanges(&error)) << error.toStdString();
}

void PartiesFixture::addCurrency(const char *code, const char *rate)
{
    auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
    ASSERT_TRUE(currency) << code;
    currency->setActive(true);
    ASSERT_TRUE(currency->setRate(dec(rate))) << code;
    ASSERT_TRUE(currency->saveChanges()) << code;
}

std::shared_ptr<ZVBRDocument> PartiesFixture::personInvoice(const char *amount, const QString &name,
                                                            const QString &currencyCode)
{
    auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(name);
    save();
    auto made = ZVBRDocument::initWithEstimate(estimate);
    made->setDocumentTypeCode(ZVBRDocument::Invoice);
    made->setBillingContact(db->person);
    made->setCurrencyCode(currencyCode);
    auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
    line->setTaxID(QVariant());
    line->setSalePrice(dec(amount));
    save();
    return made;
}

std::shared_ptr<GWConnectorMap> PartiesFixture::addForeignRow(const QString &entityType, const QString &app)
{
    auto row = context().create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    row->setForeignAppName(app);
    row->setForeignDatabase(app);
    row->setForeignEntityType(entityType);
    row->setForeignID(QStringLiteral("{\"paymentAmount\":5}"));
    return row;
}

void PartiesFixture::setTimeAndBudgetPresent(bool present)
{
    ClassRegistry &registry = ClassRegistry::shared();
    const QString name = QString::fromLatin1(ZVDayliteBidrell::TimeAndBudgetClassName);
    if (present) {
        // One shared instance, as the real sibling's class answers (its callers never delete
        // it); it lives as long as the process.
        registry.registerClass(name, [] {
            static QObject *const sibling = new QObject();
            return sibling;
        });
        m_timeAndBudgetRegistered = true;
    } else if (m_timeAndBudgetRegistered) {
        registry.unregisterClass(name);
        m_timeAndBudgetRegistered = false;
    }
    if (plugin)
        plugin->discoverSiblingPlugins();
}
