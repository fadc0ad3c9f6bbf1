/*
 * Sets up and tears down the product tests' world and builds the records they work on. SetUp saves
 * the default locale and switches it to English (Australia). It then opens a fresh test database,
 * creates the plug-in through makePlugin and points it at the database's context. TearDown undoes
 * these steps in reverse: the plug-in is detached before the database is destroyed, and the saved
 * locale is restored last. The helpers create host records in that context and save through
 * save(), which reports the context's error as a test failure; they return the plug-in's wrappers
 * or the data a wrapper keeps in its connector-map row.
 */
#include "ProductFixture.h"

#include "ProductTestSupport.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ScriptedInteraction.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"

// The result of fromString is dereferenced unchecked, so the text must parse as a decimal, such as
// "12.50".
Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

void ProductFixture::SetUp()
{
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    db = std::make_unique<TestDatabase>();
    plugin = makePlugin();
    plugin->setObjectContext(&db->context());
    interaction = std::make_unique<ScriptedInteraction>();
}

void ProductFixture::TearDown()
{
    // The interaction goes first, and the plug-in is detached from the context before the plug-in
    // or the database is destroyed.
    interaction.reset();
    plugin->setObjectContext(nullptr);
    plugin.reset();
    db.reset();
    QLocale::setDefault(m_savedLocale);
}

std::shared_ptr<ZVBRProductService> ProductFixture::makeProduct(const QString &name, qint64 typeCode)
{
    auto product = db->context().create<GWProductService>(QStringLiteral("ProductService"));
    product->setName(name);
    product->setTypeCode(typeCode);
    // A failed save is recorded as a test failure, but the wrapper is still made over the product.
    EXPECT_TRUE(save());
    return ZVBRProductService::initWithProductService(product);
}

std::shared_ptr<ZVBRProductService> ProductFixture::wrap(const std::shared_ptr<GWProductService> &product)
{
    return ZVBRProductService::initWithProductService(product);
}

QVariantMap ProductFixture::storedData(const ZVBRProductService &product) const
{
    return zvbrJSONDictionaryForForeignDatabase(*product.connectorMap());
}

void ProductFixture::setPreference(const QString &key, const QVariant &value)
{
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(key, value));
}

void ProductFixture::enableStockControl(bool enabled)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(enabled));
    ASSERT_TRUE(plugin->setStockControlEnabled(enabled));
}

bool ProductFixture::save()
{
    QString error;
    const bool saved = db->context().saveChanges(&error);
    EXPECT_TRUE(saved) << error.toStdString();
    return saved;
}

std::shared_ptr<GWLineItem> ProductFixture::addLine(const std::shared_ptr<GWProductService> &product,
                                                    std::optional<unsigned> documentType, const char *units,
                                                    const QVariantMap &data)
{
    auto line = db->context().create<GWLineItem>(QStringLiteral("LineItem"));
    line->setProductServiceID(product->productServiceID());
    line->setUnits(D(units));
    // With a document type, the estimate is saved before it is wrapped, its type set and the line
    // attached to it; without one, the line belongs to no document.
    if (documentType) {
        auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
        EXPECT_TRUE(save());
        ZVBRDocument::initWithEstimate(estimate)->setDocumentTypeCode(*documentType);
        line->setEstimate(estimate);
    }
    EXPECT_TRUE(save());
    auto wrapper = ZVBRLineItem::initWithLineItem(line);
    // A line made in the host has no data row until its first write.
    EXPECT_TRUE(wrapper->connectorMap() || wrapper->saveToConnectorMap());
    // Keys in `data` overwrite the wrapper's own keys of the same name, other keys stay, and the
    // merged dictionary replaces the row's stored data.
    QVariantMap stored = wrapper->objectData();
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        stored.insert(it.key(), it.value());
    setZvbrJSONDictionaryForForeignDatabase(*wrapper->connectorMap(), stored);
    EXPECT_TRUE(save());
    return line;
}
