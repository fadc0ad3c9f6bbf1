#include "ZVBRProductService.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWLargeData.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWResourceLargeData.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductServiceContext.h"
#include "ZVBRPluginServices.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace {

const QString kConnectorMapEntity = QStringLiteral("ConnectorMap");
const QString kProductEntity = QStringLiteral("ProductService");
const QString kRowQualifier = QStringLiteral(
    "foreignAppName == $foreignAppName AND foreignEntityType == $foreignEntityType AND foreignID == $foreignID");

bool boolFrom(const QVariant &value, bool absent)
{
    if (!value.isValid() || value.isNull())
        return absent;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (const auto number = decimalFromVariant(value))
        return !number->isZero();
    return absent;
}

std::optional<qint64> integerFrom(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    return number ? number->truncatedToInt64() : std::nullopt;
}

// Keeps a row only when it is this product's data row.
bool isProductRow(const GWConnectorMap &row, const QString &appName, const QString &productKey)
{
    return row.foreignAppName() == appName
        && row.foreignEntityType() == QLatin1String(ZVBRProductService::ProductEntityType)
        && row.foreignID() == productKey;
}

} // namespace

ZVBRProductService::ZVBRProductService(std::shared_ptr<GWProductService> product,
                                       std::shared_ptr<GWConnectorMap> map, QVariantMap data,
                                       bool editable)
    : m_productService(std::move(product))
    , m_connectorMap(std::move(map))
    , m_objectData(std::move(data))
    , m_isEditable(editable)
{ }

ZVBRProductService::~ZVBRProductService() = default;

DLPObjectContext *ZVBRProductService::objectContext() const
{
    return m_productService->objectContext();
}

// ---- Making wrappers ----

std::shared_ptr<ZVBRProductService>
ZVBRProductService::initWithProductService(const std::shared_ptr<GWProductService> &product)
{
    return wrap(product, false);
}

std::shared_ptr<ZVBRProductService>
ZVBRProductService::initWithProductService(const std::shared_ptr<GWProductService> &product,
                                           const ConnectorMapIndex &rows)
{
    return wrap(product, false, &rows);
}

ZVBRProductService::ConnectorMapIndex ZVBRProductService::connectorMapIndex(DLPObjectContext &context)
{
    ZVBRProductServiceContext route(&context);
    const QVariantMap bindings {
        {QStringLiteral("foreignAppName"), ZVBRProductServiceContext::connectorMapAppName()},
        {QStringLiteral("foreignEntityType"), QString::fromLatin1(ProductEntityType)},
    };
    ConnectorMapIndex index;
    const auto rows = context.objects<GWConnectorMap>(
        kConnectorMapEntity,
        QStringLiteral("foreignAppName == $foreignAppName AND foreignEntityType == $foreignEntityType"), bindings);
    for (const auto &row : rows) {
        index.byID.insert(row->primaryKey(), row);
        index.byProductKey.insert(row->foreignID(), row); // the last row of a product wins, as in a single look-up
    }
    return index;
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::wrap(const std::shared_ptr<GWProductService> &product,
                                                             bool isNew, const ConnectorMapIndex *rows)
{
    if (!product)
        return nullptr;
    DLPObjectContext *context = product->objectContext();
    if (!context || !product->hasPrimaryKey() || product->isDeleted())
        return nullptr;
    ZVBRProductServiceContext route(context);
    const QString appName = ZVBRProductServiceContext::connectorMapAppName();
    const QString productKey = QString::number(product->primaryKey());

    const QVariant entry = ZVBRProductServiceContext::mappingEntry(*context, productKey);
    std::shared_ptr<GWConnectorMap> row;
    // A row the index holds is this product's when it still says so; one it lacks (made
    // since, or of a product made since) is read as without an index.
    auto indexed = [&](const std::shared_ptr<GWConnectorMap> &candidate) {
        return candidate && !candidate->isDeleted() && isProductRow(*candidate, appName, productKey) ? candidate
                                                                                                      : nullptr;
    };
    if (rows && !isNew)
        row = indexed(rows->byID.value(integerFrom(entry).value_or(0)));
    if (rows && !row && !isNew)
        row = indexed(rows->byProductKey.value(productKey));
    if (const auto mapID = integerFrom(entry); mapID && !row) {
        row = std::dynamic_pointer_cast<GWConnectorMap>(context->objectForEntityNamed(kConnectorMapEntity, *mapID));
        // An entry that points at another record's row is as good as none.
        if (row && !isProductRow(*row, appName, productKey))
            row.reset();
    }
    if (!row && !isNew) {
        const QVariantMap bindings{
            {QStringLiteral("foreignAppName"), appName},
            {QStringLiteral("foreignEntityType"), QString::fromLatin1(ProductEntityType)},
            {QStringLiteral("foreignID"), productKey},
        };
        const auto found = context->objects<GWConnectorMap>(kConnectorMapEntity, kRowQualifier, bindings);
        if (!found.isEmpty())
            row = found.last();
    }
    if (!row) {
        row = context->create<GWConnectorMap>(kConnectorMapEntity);
        if (!row)
            return nullptr;
        row->setForeignAppName(appName);
        row->setForeignID(productKey);
        row->setForeignEntityType(QString::fromLatin1(ProductEntityType));
    }
    if (!row->hasPrimaryKey() && !ZVBRProductServiceContext::saveForKey(*context, *row)) {
        ZVBRProductServiceContext::reportFailure(
            QStringLiteral("The data of product %1 could not be saved: %2").arg(productKey, context->lastError()));
        return nullptr;
    }
    const qint64 mapID = row->primaryKey();
    if (integerFrom(entry) != mapID)
        ZVBRProductServiceContext::setMappingEntry(*context, productKey, mapID);

    QVariantMap data = zvbrJSONDictionaryForForeignDatabase(*row);
    const bool editable = ZVBRPluginServices::instance() && ZVBRPluginServices::instance()->currentUserCanEditProducts();
    return std::shared_ptr<ZVBRProductService>(new ZVBRProductService(product, row, std::move(data), editable));
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::initWithProductServiceID(const QVariant &productServiceID,
                                                                                 DLPObjectContext *context)
{
    const auto id = integerFrom(productServiceID);
    if (!id)
        return nullptr;
    if (!context)
        context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    return initWithProductService(
        std::dynamic_pointer_cast<GWProductService>(context->objectForEntityNamed(kProductEntity, *id)));
}

QList<std::shared_ptr<ZVBRProductService>> ZVBRProductService::allProductServices(DLPObjectContext *context)
{
    if (!context)
        context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    ZVBRProductServiceContext route(context);
    // Entries for products seen the first time are written once for all of them, and the
    // rows are read in one fetch.
    ZVBRProductServiceContext::MappingBatch mapping(*context);
    const ConnectorMapIndex rows = connectorMapIndex(*context);
    QList<std::shared_ptr<ZVBRProductService>> result;
    for (const auto &product : context->objects<GWProductService>(kProductEntity)) {
        if (auto wrapper = initWithProductService(product, rows))
            result.append(wrapper);
    }
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a->name(), b->name()) < 0;
    });
    return result;
}

QList<std::shared_ptr<ZVBRProductService>>
ZVBRProductService::productsForProductGroupingID(const QVariant &groupingID, DLPObjectContext *context)
{
    const auto wanted = integerFrom(groupingID);
    QList<std::shared_ptr<ZVBRProductService>> result;
    if (!wanted)
        return result;
    for (const auto &product : allProductServices(context)) {
        if (product->productGroupingID() == wanted)
            result.append(product);
    }
    return result;
}

namespace {
// A new host product (type code 2) in the signed-in context, not saved; nullptr after the
// permission alert when the user may not edit products, or without a context.
std::shared_ptr<GWProductService> createProductRecord()
{
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    if (!plugin || !plugin->currentUserCanEditProducts()) {
        ZVBRProductService::showPermissionAlert();
        return nullptr;
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    auto product = context ? context->create<GWProductService>(kProductEntity) : nullptr;
    if (product)
        product->setTypeCode(GWProductService::Product);
    return product;
}
} // namespace

std::shared_ptr<ZVBRProductService> ZVBRProductService::newProductService()
{
    auto product = createProductRecord();
    if (!product)
        return nullptr;
    DLPObjectContext *context = product->objectContext();
    if (!ZVBRProductServiceContext::saveForKey(*context, *product)) {
        ZVBRProductServiceContext::reportFailure(
            QStringLiteral("The new product could not be saved: %1").arg(context->lastError()));
        return nullptr;
    }
    return wrap(product, true);
}

std::shared_ptr<ZVBRProductService> ZVBRProductService::newUnsavedProductService()
{
    auto product = createProductRecord();
    if (!product)
        return nullptr;
    DLPObjectContext *context = product->objectContext();
    ZVBRProductServiceContext route(context);
    // The row goes in once the product has its key, which is its foreign ID: inserted with
    // it, it would be written twice.
    auto row = context->create<GWConnectorMap>(kConnectorMapEntity, false);
    if (!row) {
        context->deleteObject(product, true);
        return nullptr;
    }
    row->setForeignAppName(ZVBRProductServiceContext::connectorMapAppName());
    row->setForeignEntityType(QString::fromLatin1(ProductEntityType));
    return std::shared_ptr<ZVBRProductService>(new ZVBRProductService(product, row, QVariantMap(), true));
}

bool ZVBRProductService::saveNewProductServices(DLPObjectContext &context,
                                                const QList<std::shared_ptr<ZVBRProductService>> &products,
                                                QString *error)
{
    ZVBRProductServiceContext route(&context);
    return context.performAsOneTransaction(
        [&](QString *why) {
            if (!context.saveChanges(why))
                return false;
            QList<std::shared_ptr<ZVBRProductService>> tied;
            for (const auto &product : products) {
                const auto &record = product->m_productService;
                const auto &row = product->m_connectorMap;
                if (!record->hasPrimaryKey() || record->isDeleted() || row->hasPrimaryKey())
                    continue;
                row->setForeignID(QString::number(record->primaryKey()));
                context.insertObject(row);
                tied.append(product);
            }
            if (!context.saveChanges(why))
                return false;
            for (const auto &product : std::as_const(tied)) {
                if (!ZVBRProductServiceContext::setMappingEntry(
                        context, QString::number(product->m_productService->primaryKey()),
                        product->m_connectorMap->primaryKey())) {
                    if (why)
                        *why = context.userDefaults().lastError();
                    return false;
                }
            }
            return true;
        },
        error);
}

void ZVBRProductService::showPermissionAlert()
{
    zvbrRunAlert(zvbrAlertWithMessage(QString::fromUtf8(PermissionMessage)));
}

namespace {
ZVBRProductService::SelectionPresenter &selectionPresenter()
{
    static ZVBRProductService::SelectionPresenter presenter;
    return presenter;
}

ZVBRProductService::EditorPresenter &editorPresenter()
{
    static ZVBRProductService::EditorPresenter presenter;
    return presenter;
}
} // namespace

void ZVBRProductService::setSelectionPresenter(SelectionPresenter presenter)
{
    selectionPresenter() = std::move(presenter);
}

void ZVBRProductService::setEditorPresenter(EditorPresenter presenter)
{
    editorPresenter() = std::move(presenter);
}

std::shared_ptr<ZVBRProductServiceSelector>
ZVBRProductService::showProductSelectionDialogWithHandler(ZVBRProductServiceSelectionHandler *handler,
                                                          const std::function<void(qint64)> &completion)
{
    if (const auto &present = selectionPresenter())
        return present(handler, completion);
    HLOG(QStringLiteral("No product chooser is installed"));
    return nullptr;
}

// ---- Record operations ----

bool ZVBRProductService::saveToConnectorMap()
{
    if (m_writeBatchDepth > 0) {
        m_writePending = true;
        return true;
    }
    m_writePending = false;
    return setZvbrJSONDictionaryForForeignDatabase(*m_connectorMap, m_objectData);
}

ZVBRProductService::WriteBatch::WriteBatch(ZVBRProductService &product)
    : m_product(product)
{
    ++m_product.m_writeBatchDepth;
}

ZVBRProductService::WriteBatch::~WriteBatch()
{
    if (--m_product.m_writeBatchDepth == 0 && m_product.m_writePending)
        m_product.saveToConnectorMap();
}

bool ZVBRProductService::deleteProductService()
{
    if (!m_isEditable) {
        showPermissionAlert();
        return false;
    }
    DLPObjectContext *context = objectContext();
    if (!context)
        return false;
    ZVBRProductServiceContext route(context);
    if (m_productService->hasPrimaryKey())
        ZVBRProductServiceContext::removeMappingEntry(*context, QString::number(m_productService->primaryKey()));
    context->deleteObject(m_connectorMap);
    context->deleteObject(m_productService);
    QString error;
    if (!context->saveChanges(&error)) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}

void ZVBRProductService::showEditDialog()
{
    showEditDialogWithTabViewIdentifier(QString(), {});
}

void ZVBRProductService::showEditDialogWithTabViewIdentifier(const QString &identifier,
                                                             const std::function<void(qint64)> &completion)
{
    if (!m_isEditable) {
        showPermissionAlert();
        if (completion)
            completion(0);
        return;
    }
    if (const auto &present = editorPresenter()) {
        present(shared_from_this(), identifier, completion);
        return;
    }
    HLOG(QStringLiteral("No product editor is installed"));
    if (completion)
        completion(0);
}

// ---- Dictionary helpers ----

QVariant ZVBRProductService::stored(const char *key) const
{
    const QVariant value = m_objectData.value(QLatin1String(key));
    return value.isNull() ? QVariant() : value; // JSON null counts as absent
}

void ZVBRProductService::store(const char *key, const QVariant &value)
{
    if (value.isValid())
        m_objectData.insert(QLatin1String(key), value);
    else
        m_objectData.remove(QLatin1String(key));
    saveToConnectorMap();
}

bool ZVBRProductService::storedBool(const char *key, bool absent) const
{
    return boolFrom(stored(key), absent);
}

std::optional<Decimal> ZVBRProductService::storedDecimal(const char *key) const
{
    return decimalFromVariant(stored(key));
}

QString ZVBRProductService::storedText(const char *key) const
{
    const QVariant value = stored(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void ZVBRProductService::storeText(const char *key, const QString &text)
{
    store(key, text.isEmpty() ? QVariant() : QVariant(text));
}

void ZVBRProductService::storeDecimal(const char *key, const std::optional<Decimal> &value)
{
    store(key, value ? toVariant(*value) : QVariant());
}

QVariantList ZVBRProductService::sortedRows(const char *key) const
{
    QVariantList rows = stored(key).toList();
    // Rows without a usable quantity sort last and take part in no lookup.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant &a, const QVariant &b) {
        const auto qa = decimalFromVariant(a.toMap().value(QStringLiteral("quantity")));
        const auto qb = decimalFromVariant(b.toMap().value(QStringLiteral("quantity")));
        if (!qa || !qb)
            return qa.has_value() && !qb.has_value();
        return *qa < *qb;
    });
    return rows;
}

// ---- Host fields ----

QVariant ZVBRProductService::productServiceID() const { return m_productService->productServiceID(); }
qint64 ZVBRProductService::typeCode() const { return m_productService->typeCode(); }
void ZVBRProductService::setTypeCode(qint64 code) { m_productService->setTypeCode(code); }
bool ZVBRProductService::isProduct() const { return m_productService->isProduct(); }
bool ZVBRProductService::isService() const { return m_productService->isService(); }
QString ZVBRProductService::name() const { return m_productService->name(); }
void ZVBRProductService::setName(const QString &name) { m_productService->setName(name); }
QString ZVBRProductService::details() const { return m_productService->details(); }
void ZVBRProductService::setDetails(const QString &details) { m_productService->setDetails(details); }
QString ZVBRProductService::idCode() const { return m_productService->idCode(); }
void ZVBRProductService::setIdCode(const QString &code) { m_productService->setIdCode(code); }
QString ZVBRProductService::modelCode() const { return m_productService->modelCode(); }
void ZVBRProductService::setModelCode(const QString &code) { m_productService->setModelCode(code); }
QString ZVBRProductService::sku() const { return m_productService->sku(); }
void ZVBRProductService::setSku(const QString &sku) { m_productService->setSku(sku); }
QString ZVBRProductService::upc() const { return m_productService->upc(); }
void ZVBRProductService::setUpc(const QString &upc) { m_productService->setUpc(upc); }
Decimal ZVBRProductService::units() const { return m_productService->units(); }
void ZVBRProductService::setUnits(const Decimal &units) { m_productService->setUnits(units); }
QString ZVBRProductService::extra(int number) const { return m_productService->extra(number); }
void ZVBRProductService::setExtra(int number, const QString &value) { m_productService->setExtra(number, value); }
QDateTime ZVBRProductService::extraDate1() const { return m_productService->extraDate1(); }
void ZVBRProductService::setExtraDate1(const QDateTime &date) { m_productService->setExtraDate1(date); }

std::shared_ptr<GWResourceLargeData> ZVBRProductService::image() const
{
    return m_productService->image();
}

void ZVBRProductService::setImage(const std::shared_ptr<GWResourceLargeData> &image)
{
    m_productService->setImage(image);
}

QImage ZVBRProductService::imageObject() const
{
    const auto record = image();
    return record ? QImage::fromData(record->rawData()) : QImage();
}

void ZVBRProductService::setImageObject(const QImage &image)
{
    DLPObjectContext *context = objectContext();
    if (image.isNull() || !context) {
        setImage(nullptr);
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // TIFF where the image plug-in exists, else PNG: both keep the image without loss.
    const QByteArray format = QImageWriter::supportedImageFormats().contains("tiff") ? "TIFF" : "PNG";
    if (!image.save(&buffer, format.constData()))
        return;
    auto record = context->create<GWResourceLargeData>(QStringLiteral("ResourceLargeData"));
    if (!record)
        return;
    record->setRawData(bytes);
    setImage(record);
}

QString ZVBRProductService::comment() const
{
    const auto record = m_productService->comment();
    return record ? record->stringRepresentation() : QString();
}

void ZVBRProductService::setComment(const QString &comment)
{
    DLPObjectContext *context = objectContext();
    if (!context)
        return;
    auto record = context->create<GWLargeData>(QStringLiteral("LargeData"));
    if (!record)
        return;
    record->setStringRepresentation(comment);
    m_productService->setComment(record);
}

// ---- Units ----

QString ZVBRProductService::buyingUnit() const
{
    const QString unit = storedText("buyingUnit");
    return unit.isEmpty() ? QString::fromLatin1(DefaultUnit) : unit;
}

void ZVBRProductService::setBuyingUnit(const QString &unit) { storeText("buyingUnit", unit); }

QString ZVBRProductService::sellingUnit() const
{
    const QString unit = storedText("sellingUnit");
    return unit.isEmpty() ? QString::fromLatin1(DefaultUnit) : unit;
}

void ZVBRProductService::setSellingUnit(const QString &unit) { storeText("sellingUnit", unit); }

Decimal ZVBRProductService::unitConversionValue() const
{
    if (isBuiltProduct())
        return Decimal(1);
    // A stored value of 0 or less (written by hand or by an old version) would divide by zero.
    const auto value = storedDecimal("unitConversionValue");
    return value && value->sign() > 0 ? *value : Decimal(1);
}

void ZVBRProductService::setUnitConversionValue(const std::optional<Decimal> &value)
{
    storeDecimal("unitConversionValue", value && value->sign() > 0 ? value : std::nullopt);
}

bool ZVBRProductService::isTimeBased() const
{
    static const QStringList timeUnits{QStringLiteral("hr")};
    return timeUnits.contains(buyingUnit()) || timeUnits.contains(sellingUnit());
}

// ---- Flags and plain fields ----

bool ZVBRProductService::canBeBought() const { return !isBuiltProduct(); }

bool ZVBRProductService::isBought() const
{
    return canBeBought() && storedBool("isBought", true);
}

void ZVBRProductService::setIsBought(bool bought) { store("isBought", bought); }

QString ZVBRProductService::currencyCode() const
{
    const QString code = isBuiltProduct() ? QString() : storedText("cogsBaseCurrencyCode");
    if (!code.isEmpty())
        return code;
    ZVBRProductServiceContext route(objectContext());
    return ZVBRCurrency::primaryCurrencyCode();
}

void ZVBRProductService::setCurrencyCode(const QString &code) { storeText("cogsBaseCurrencyCode", code); }

bool ZVBRProductService::isSold() const { return storedBool("isSold", true); }
void ZVBRProductService::setIsSold(bool sold) { store("isSold", sold); }
bool ZVBRProductService::isTaxExempt() const { return storedBool("isTaxExempt", false); }
void ZVBRProductService::setIsTaxExempt(bool exempt) { store("isTaxExempt", exempt); }

bool ZVBRProductService::useBreakpointBuyPricing() const
{
    return !isBuiltProduct() && storedBool("useBreakpointBuyPricing", false);
}

void ZVBRProductService::setUseBreakpointBuyPricing(bool use) { store("useBreakpointBuyPricing", use); }

bool ZVBRProductService::useBreakpointSalePricing() const { return storedBool("useBreakpointPricing", false); }
void ZVBRProductService::setUseBreakpointSalePricing(bool use) { store("useBreakpointPricing", use); }

bool ZVBRProductService::includeBreakpointBuyPricingInSalePriceCalculation() const
{
    if (isBuiltProduct())
        return true;
    return useBreakpointBuyPricing() && storedBool("includeBreakpointBuyPricingInSalePriceCalculation", false);
}

void ZVBRProductService::setIncludeBreakpointBuyPricingInSalePriceCalculation(bool include)
{
    store("includeBreakpointBuyPricingInSalePriceCalculation", include);
}

QVariantList ZVBRProductService::buyPricingData() const { return sortedRows("buyPricingData"); }

void ZVBRProductService::setBuyPricingData(const std::optional<QVariantList> &rows)
{
    store("buyPricingData", rows ? QVariant(*rows) : QVariant());
}

QVariantList ZVBRProductService::salePricingData() const { return sortedRows("pricingData"); }

void ZVBRProductService::setSalePricingData(const std::optional<QVariantList> &rows)
{
    store("pricingData", rows ? QVariant(*rows) : QVariant());
}

bool ZVBRProductService::isBuiltProduct() const { return storedBool("isBuiltProduct", false); }
void ZVBRProductService::setIsBuiltProduct(bool built) { store("isBuiltProduct", built); }

QVariantList ZVBRProductService::builtProductData() const { return stored("builtProductData").toList(); }

bool ZVBRProductService::setBuiltProductData(const std::optional<QVariantList> &rows)
{
    if (rows && m_productService->hasPrimaryKey()) {
        QList<qint64> visiting;
        if (componentsReach(m_productService->primaryKey(), *rows, visiting)) {
            HLOG(QStringLiteral("error: product %1 would be its own component").arg(m_productService->primaryKey()));
            return false;
        }
    }
    store("builtProductData", rows ? QVariant(*rows) : QVariant());
    return true;
}

// Whether `targetID` is among the components of `rows`, directly or through built products.
bool ZVBRProductService::componentsReach(qint64 targetID, const QVariantList &rows, QList<qint64> &visiting) const
{
    for (const QVariant &row : rows) {
        const auto id = integerFrom(row.toMap().value(QStringLiteral("productID")));
        if (!id)
            continue;
        if (*id == targetID)
            return true;
        if (visiting.contains(*id))
            continue;
        visiting.append(*id);
        auto component = initWithProductServiceID(*id, objectContext());
        if (component && component->isBuiltProduct()
            && componentsReach(targetID, component->builtProductData(), visiting))
            return true;
    }
    return false;
}

// ---- Supplier and accounts ----

std::optional<qint64> ZVBRProductService::supplierOrgID() const { return integerFrom(stored("supplierID")); }

void ZVBRProductService::setSupplierOrgID(const std::optional<qint64> &organizationID)
{
    store("supplierID", organizationID ? QVariant(*organizationID) : QVariant());
}

std::shared_ptr<GWOrganization> ZVBRProductService::supplierOrg() const
{
    const auto id = supplierOrgID();
    DLPObjectContext *context = objectContext();
    if (!id || !context)
        return nullptr;
    return std::dynamic_pointer_cast<GWOrganization>(context->objectForEntityNamed(QStringLiteral("Organization"), *id));
}

void ZVBRProductService::setSupplierOrg(const std::shared_ptr<GWOrganization> &organization)
{
    setSupplierOrgID(organization ? integerFrom(organization->organizationID()) : std::nullopt);
}

QString ZVBRProductService::supplierProductCode() const
{
    const QString code = storedText("supplierProductCode");
    return code.isEmpty() ? idCode() : code;
}

void ZVBRProductService::setSupplierProductCode(const QString &code)
{
    // The host's own code is the default, so storing it would only hide a later change of it.
    storeText("supplierProductCode", code == idCode() ? QString() : code);
}

Decimal ZVBRProductService::reorderQty() const
{
    return storedDecimal("reorderQty").value_or(unitConversionValue());
}

void ZVBRProductService::setReorderQty(const std::optional<Decimal> &quantity) { storeDecimal("reorderQty", quantity); }
Decimal ZVBRProductService::leadTimeDays() const { return storedDecimal("leadTimeDays").value_or(Decimal(0)); }
void ZVBRProductService::setLeadTimeDays(const std::optional<Decimal> &days) { storeDecimal("leadTimeDays", days); }
Decimal ZVBRProductService::itemWeight() const { return storedDecimal("itemWeight").value_or(Decimal(0)); }
void ZVBRProductService::setItemWeight(const std::optional<Decimal> &weight) { storeDecimal("itemWeight", weight); }
QString ZVBRProductService::cogsAccountCode() const { return storedText("cogsAccountCode"); }
void ZVBRProductService::setCogsAccountCode(const QString &code) { storeText("cogsAccountCode", code); }

QString ZVBRProductService::salesAccountCode() const
{
    return stored("salesAccountCode").isValid() ? storedText("salesAccountCode") : m_productService->accountNumber();
}

void ZVBRProductService::setSalesAccountCode(const QString &code)
{
    store("salesAccountCode", code.isNull() ? QVariant() : QVariant(code));
}

QString ZVBRProductService::stockAccountCode() const { return storedText("stockAccountCode"); }
void ZVBRProductService::setStockAccountCode(const QString &code) { storeText("stockAccountCode", code); }

// ---- Groupings ----

QList<qint64> ZVBRProductService::productGroupingIDs()
{
    QList<qint64> ids;
    for (const QVariant &value : stored("productGroupingIDs").toList()) {
        if (const auto id = integerFrom(value); id && !ids.contains(*id))
            ids.append(*id);
    }
    if (ids.isEmpty()) {
        if (const auto legacy = integerFrom(stored("productGroupingID"))) {
            ids.append(*legacy);
            m_objectData.remove(QStringLiteral("productGroupingID"));
            writeProductGroupingIDs(ids);
        }
    }
    return ids;
}

void ZVBRProductService::writeProductGroupingIDs(const QList<qint64> &ids)
{
    QVariantList list;
    for (qint64 id : ids)
        list.append(id);
    store("productGroupingIDs", list);
}

std::optional<qint64> ZVBRProductService::productGroupingID()
{
    const QList<qint64> ids = productGroupingIDs();
    return ids.isEmpty() ? std::nullopt : std::optional<qint64>(ids.first());
}

void ZVBRProductService::setProductGroupingID(const std::optional<qint64> &groupingID)
{
    QList<qint64> ids = productGroupingIDs();
    if (groupingID) {
        ids.removeAll(*groupingID);
        ids.prepend(*groupingID);
    } else if (!ids.isEmpty()) {
        ids.removeFirst();
    } else {
        return;
    }
    writeProductGroupingIDs(ids);
}

void ZVBRProductService::addToProductGroupingIDs(const std::optional<qint64> &groupingID)
{
    QList<qint64> ids = productGroupingIDs();
    if (!groupingID || ids.contains(*groupingID))
        return;
    ids.append(*groupingID);
    writeProductGroupingIDs(ids);
}

void ZVBRProductService::removeFromProductGroupingIDs(const std::optional<qint64> &groupingID)
{
    QList<qint64> ids = productGroupingIDs();
    if (!groupingID || !ids.contains(*groupingID))
        return;
    ids.removeAll(*groupingID);
    writeProductGroupingIDs(ids);
}

QList<std::shared_ptr<ZVBRProductGrouping>> ZVBRProductService::productGroupings()
{
    ZVBRProductServiceContext route(objectContext());
    QList<std::shared_ptr<ZVBRProductGrouping>> result;
    for (qint64 id : productGroupingIDs()) {
        auto grouping = ZVBRProductGrouping::productGroupingWithID(id);
        if (grouping && grouping->groupingID() && grouping->active())
            result.append(grouping);
    }
    return result;
}

std::shared_ptr<ZVBRProductGrouping> ZVBRProductService::productGrouping()
{
    const auto id = productGroupingID();
    if (!id)
        return nullptr;
    ZVBRProductServiceContext route(objectContext());
    auto grouping = ZVBRProductGrouping::productGroupingWithID(*id);
    return grouping && grouping->groupingID() && grouping->active() ? grouping : nullptr;
}

void ZVBRProductService::setProductGrouping(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    if (!grouping) {
        setProductGroupingID(std::nullopt);
        return;
    }
    if (!grouping->groupingID()) {
        ZVBRProductServiceContext route(objectContext());
        grouping->saveChanges();
    }
    if (grouping->groupingID())
        setProductGroupingID(grouping->groupingID());
}

void ZVBRProductService::addToProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    addToProductGroupingIDs(grouping ? grouping->groupingID() : std::nullopt);
}

void ZVBRProductService::removeFromProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    removeFromProductGroupingIDs(grouping ? grouping->groupingID() : std::nullopt);
}

std::optional<qint64> ZVBRProductService::defaultLineItemGroupingID() const
{
    return integerFrom(stored("defaultLineItemGroupingID"));
}

void ZVBRProductService::setDefaultLineItemGroupingID(const std::optional<qint64> &groupingID)
{
    store("defaultLineItemGroupingID", groupingID ? QVariant(*groupingID) : QVariant());
}

std::shared_ptr<ZVBRLineItemGrouping> ZVBRProductService::defaultLineItemGrouping() const
{
    const auto id = defaultLineItemGroupingID();
    if (!id)
        return nullptr;
    ZVBRProductServiceContext route(objectContext());
    auto grouping = ZVBRLineItemGrouping::lineItemGroupingWithID(*id);
    return grouping && grouping->groupingID() && grouping->active() ? grouping : nullptr;
}

void ZVBRProductService::setDefaultLineItemGrouping(const std::shared_ptr<ZVBRLineItemGrouping> &grouping)
{
    if (!grouping) {
        setDefaultLineItemGroupingID(std::nullopt);
        return;
    }
    if (!grouping->groupingID()) {
        ZVBRProductServiceContext route(objectContext());
        grouping->saveChanges();
    }
    if (grouping->groupingID())
        setDefaultLineItemGroupingID(grouping->groupingID());
}

QDateTime ZVBRProductService::lastImportDate() const
{
    const QDateTime date = ReferenceDate::dateFromValue(stored("lastImportDate"));
    return date.isValid() && date != ReferenceDate::epoch() ? date : QDateTime();
}

void ZVBRProductService::setLastImportDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    store("lastImportDate", toVariant(ReferenceDate::decimalSecondsFromDate(date)));
}
