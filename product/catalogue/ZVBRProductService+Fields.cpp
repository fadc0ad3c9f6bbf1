// The product's own fields: the host record's, its units, flags, built-product components,
// supplier and accounts.
#include "ZVBRProductService.h"

#include "DLPObjectContext.h"
#include "GWLargeData.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWResourceLargeData.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "ZVBRCatalogueValues.h"
#include "ZVBRCurrency.h"
#include "ZVBRProductServiceContext.h"

#include <QBuffer>
#include <QImageWriter>

using ZVBRCatalogue::integerFrom;

// ---- Host fields ----

QVariant ZVBRProductService::productServiceID() const { return m_productService->productServiceID(); }
// Each accessor from here to extraDate1 reads or writes the host record in m_productService
// directly. None of them consults the stored dictionary that the unit, flag and account fields
// below use through storedText, storedBool and store.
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
// The key-value tables reach this only with numbers 1 to 5 ("extra1" to "extra5").
QString ZVBRProductService::extra(int number) const { return m_productService->extra(number); }
void ZVBRProductService::setExtra(int number, const QString &value) { m_productService->setExtra(number, value); }
QDateTime ZVBRProductService::extraDate1() const { return m_productService->extraDate1(); }
void ZVBRProductService::setExtraDate1(const QDateTime &date)
{
    // No date clears the stored one; the host refuses an invalid date as a value.
    if (date.isValid())
        m_productService->setExtraDate1(date);
    else
        m_productService->setStoredValue(QStringLiteral("extraDate1"), QVariant());
}

// This is the host's own large-data record, shared, not copied; imageObject checks it for null
// before use.
std::shared_ptr<GWResourceLargeData> ZVBRProductService::image() const
{
    return m_productService->image();
}

void ZVBRProductService::setImage(const std::shared_ptr<GWResourceLargeData> &image)
{
    m_productService->setImage(image);
}

// The raw bytes are decoded again on every call. A missing record, or bytes QImage cannot read,
// give a null QImage.
QImage ZVBRProductService::imageObject() const
{
    const auto record = image();
    return record ? QImage::fromData(record->rawData()) : QImage();
}

// A null image, or a product with no object context, clears the stored image. If encoding fails at
// the save or the record cannot be created, the function returns and the previous image stays.
// Each successful call creates a new ResourceLargeData record rather than rewriting the old one.
void ZVBRProductService::setImageObject(const QImage &image)
{
    DLPObjectContext *context = objectContext();
    if (image.isNull() || !context) {
        setImage(nullptr);
        return;
    }
    // QBuffer writes straight into bytes, so after the save bytes holds the encoded file that goes
    // into the record.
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

// The text lives in a separate LargeData record; with no record the comment reads as an empty
// string.
QString ZVBRProductService::comment() const
{
    const auto record = m_productService->comment();
    return record ? record->stringRepresentation() : QString();
}

// Without an object context the call changes nothing. Every other call, an empty string included,
// creates a fresh LargeData record and hands it to the host, so the comment is replaced and never
// set back to no record here.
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
    // A missing or empty stored unit reads as DefaultUnit, so storing an empty string puts the
    // product back on the default.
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

// Built products always convert 1:1 whatever is stored. Otherwise a stored 12 reads as 12, while a
// missing, 0 or -3 value reads as 1.
Decimal ZVBRProductService::unitConversionValue() const
{
    if (isBuiltProduct())
        return Decimal(1);
    // A stored value of 0 or less (written by hand or by an old version) would divide by zero.
    const auto value = storedDecimal("unitConversionValue");
    return value && value->sign() > 0 ? *value : Decimal(1);
}

// Zero or negative values are stored as nothing, which the getter then reads as 1. For example, 0
// here makes unitConversionValue() return 1, not 0.
void ZVBRProductService::setUnitConversionValue(const std::optional<Decimal> &value)
{
    storeDecimal("unitConversionValue", value && value->sign() > 0 ? value : std::nullopt);
}

// Either unit being exactly "hr" makes the product time-based. QStringList::contains compares
// case-sensitively by default, so "Hr" or "hours" do not count.
bool ZVBRProductService::isTimeBased() const
{
    static const QStringList timeUnits{QStringLiteral("hr")};
    return timeUnits.contains(buyingUnit()) || timeUnits.contains(sellingUnit());
}

// ---- Flags and plain fields ----

bool ZVBRProductService::canBeBought() const { return !isBuiltProduct(); }

// A product never marked reads as bought. A built product reads as not bought whatever flag is
// stored, because canBeBought is false for it.
bool ZVBRProductService::isBought() const
{
    return canBeBought() && storedBool("isBought", true);
}

// The flag is stored even for a built product; it only takes effect again once isBuiltProduct is
// cleared.
void ZVBRProductService::setIsBought(bool bought) { store("isBought", bought); }

// A built product ignores any stored currency code and always reports the primary currency, as
// does a product with none stored.
QString ZVBRProductService::currencyCode() const
{
    const QString code = isBuiltProduct() ? QString() : storedText("cogsBaseCurrencyCode");
    if (!code.isEmpty())
        return code;
    // The route object stays alive until the return, so primaryCurrencyCode runs while it is in
    // scope with this product's object context.
    ZVBRProductServiceContext route(objectContext());
    return ZVBRCurrency::primaryCurrencyCode();
}

void ZVBRProductService::setCurrencyCode(const QString &code)
{
    // A product whose buy price is still the host's cost (a new one, or one made before the
    // plug-in) keeps that figure as its own, so that the chosen currency stays with it: the
    // host's cost counts in the primary currency and reading it drops any other.
    if (!code.isEmpty() && !isBuiltProduct() && !storedDecimal("cogsBaseCurrencyValue"))
        m_objectData.insert(QStringLiteral("cogsBaseCurrencyValue"),
                            toVariant(m_productService->costOfGoods()));
    storeText("cogsBaseCurrencyCode", code);
}

// With nothing stored, a product reads as sold and not tax exempt.
bool ZVBRProductService::isSold() const { return storedBool("isSold", true); }
void ZVBRProductService::setIsSold(bool sold) { store("isSold", sold); }
bool ZVBRProductService::isTaxExempt() const { return storedBool("isTaxExempt", false); }
void ZVBRProductService::setIsTaxExempt(bool exempt) { store("isTaxExempt", exempt); }

// Built products never use breakpoint buy pricing, even when the flag is stored as true.
bool ZVBRProductService::useBreakpointBuyPricing() const
{
    return !isBuiltProduct() && storedBool("useBreakpointBuyPricing", false);
}

void ZVBRProductService::setUseBreakpointBuyPricing(bool use) { store("useBreakpointBuyPricing", use); }

// The sale flag is stored under "useBreakpointPricing" and its rows under "pricingData". These
// keys differ from the method names, and existing data is found only under them.
bool ZVBRProductService::useBreakpointSalePricing() const { return storedBool("useBreakpointPricing", false); }
void ZVBRProductService::setUseBreakpointSalePricing(bool use) { store("useBreakpointPricing", use); }

// Built products always include it. Others need both the buy-breakpoint flag and this flag: with
// useBreakpointBuyPricing false, a stored true here still reads as false.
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

// The rows come back through sortedRows rather than in stored order. This is one reason the row
// edits below find rows by their values and not by a position from this list.
QVariantList ZVBRProductService::buyPricingData() const { return sortedRows("buyPricingData"); }

// nullopt removes the stored rows by storing an invalid QVariant, while an empty list is stored as
// an empty list.
void ZVBRProductService::setBuyPricingData(const std::optional<QVariantList> &rows)
{
    store("buyPricingData", rows ? QVariant(*rows) : QVariant());
}

QVariantList ZVBRProductService::salePricingData() const { return sortedRows("pricingData"); }

void ZVBRProductService::setSalePricingData(const std::optional<QVariantList> &rows)
{
    store("pricingData", rows ? QVariant(*rows) : QVariant());
}

// With nothing stored, a product is not built.
bool ZVBRProductService::isBuiltProduct() const { return storedBool("isBuiltProduct", false); }
void ZVBRProductService::setIsBuiltProduct(bool built) { store("isBuiltProduct", built); }

// Unlike the pricing lists, component rows are returned in stored order.
QVariantList ZVBRProductService::builtProductData() const { return stored("builtProductData").toList(); }

// The new rows are refused, with false returned and nothing stored, when they reach this product
// through any chain of components. A product without a primary key has no ID to look for, so it
// skips the check. Passing nullopt always clears and succeeds.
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

namespace {

// Maps a list kind to its stored key; Components, like any value outside the switch, falls through
// to "builtProductData".
QString storedKeyOfList(ZVBRProductService::RowList list)
{
    switch (list) {
    case ZVBRProductService::RowList::BuyBreakpoints:
        return QStringLiteral("buyPricingData");
    case ZVBRProductService::RowList::SaleBreakpoints:
        return QStringLiteral("pricingData");
    case ZVBRProductService::RowList::Components:
        break;
    }
    return QStringLiteral("builtProductData");
}

// Numbers are equal by value: a copy holds decimals where the stored text reads back integers.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const auto x = decimalFromVariant(a);
    const auto y = decimalFromVariant(b);
    // Two numbers compare by value, so an integer 5 read back from text equals a Decimal 5.00. If
    // either side is not a number, plain QVariant equality decides.
    if (x && y)
        return *x == *y;
    return a == b;
}

// Rows match only with the same key set and every value equal by sameValue; map order plays no
// part.
bool sameRow(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!b.contains(it.key()) || !sameValue(it.value(), b.value(it.key())))
            return false;
    }
    return true;
}

// Where the row is in `rows`: the last row holding the same values (a row added here is among
// the last), else the first whose identifying key still holds the value read; -1 when none.
qsizetype indexOfRow(const QVariantList &rows, const ZVBRProductService::ListRow &row,
                     const QString &rowKey)
{
    // Scanning from the end finds the newest copy. In [A, B, A'] with A' equal to A, index 2 is
    // found.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (sameRow(rows.at(i).toMap(), row.values))
            return i;
    }
    // Without a read key there is nothing to fall back on, so a row whose values changed since it
    // was read is not found.
    if (!row.readKey.isValid())
        return -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (sameValue(rows.at(i).toMap().value(rowKey), row.readKey))
            return i;
    }
    return -1;
}

} // namespace

// Component rows are told apart by "productID", breakpoint rows by "quantity".
QString ZVBRProductService::rowKeyOfList(RowList list)
{
    return list == RowList::Components ? QStringLiteral("productID") : QStringLiteral("quantity");
}

// The closure captures key and row by value and reads the list from the dictionary editStored
// passes in. The append therefore lands on the list as it stands when the edit runs, not on an
// earlier copy.
void ZVBRProductService::addListRow(RowList list, const QVariantMap &row)
{
    const QString key = storedKeyOfList(list);
    editStored({key}, [key, row](QVariantMap &data) {
        QVariantList rows = data.value(key).toList();
        rows.append(row);
        data.insert(key, rows);
    });
}

// A row no longer present is left alone. Only one matching row is removed, even when several hold
// the same values.
void ZVBRProductService::removeListRow(RowList list, const ListRow &row)
{
    const QString key = storedKeyOfList(list);
    const QString rowKey = rowKeyOfList(list);
    editStored({key}, [key, rowKey, row](QVariantMap &data) {
        QVariantList rows = data.value(key).toList();
        const qsizetype at = indexOfRow(rows, row, rowKey);
        if (at < 0)
            return; // gone already
        rows.removeAt(at);
        data.insert(key, rows);
    });
}

// If the row cannot be found, for instance because it was removed meanwhile, it is appended again
// with the new value set. An edit therefore brings the row back rather than being lost.
void ZVBRProductService::changeListRow(RowList list, const ListRow &row, const QString &valueKey,
                                       const QVariant &value)
{
    const QString key = storedKeyOfList(list);
    const QString rowKey = rowKeyOfList(list);
    editStored({key}, [key, rowKey, row, valueKey, value](QVariantMap &data) {
        QVariantList rows = data.value(key).toList();
        const qsizetype at = indexOfRow(rows, row, rowKey);
        // Only the value typed is taken over; the row's other values stay as stored.
        QVariantMap changed = at < 0 ? row.values : rows.at(at).toMap();
        changed.insert(valueKey, value);
        if (at < 0)
            rows.append(changed);
        else
            rows[at] = changed;
        data.insert(key, rows);
    });
}

// Only the new row is tested for reaching this product; on a hit nothing is added and false is
// returned. As with setBuiltProductData, a product without a primary key is not checked.
bool ZVBRProductService::addComponentRow(const QVariantMap &row)
{
    if (m_productService->hasPrimaryKey()) {
        QList<qint64> visiting;
        if (componentsReach(m_productService->primaryKey(), {row}, visiting)) {
            HLOG(QStringLiteral("error: product %1 would be its own component").arg(m_productService->primaryKey()));
            return false;
        }
    }
    addListRow(RowList::Components, row);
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
        // Each component is loaded in this product's object context; an ID that loads nothing is
        // skipped.
        auto component = initWithProductServiceID(*id, objectContext());
        if (component && component->isBuiltProduct()
            && componentsReach(targetID, component->builtProductData(), visiting))
            return true;
    }
    return false;
}

// ---- Supplier and accounts ----

std::optional<qint64> ZVBRProductService::supplierOrgID() const { return integerFrom(stored("supplierID")); }

// nullopt removes the stored supplier, so supplierOrgID then reads as none.
void ZVBRProductService::setSupplierOrgID(const std::optional<qint64> &organizationID)
{
    store("supplierID", organizationID ? QVariant(*organizationID) : QVariant());
}

// The result is null when no ID is stored, when there is no context, or when the object found is
// not a GWOrganization.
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
    // An organization whose ID integerFrom cannot read clears the supplier, just as a null
    // organization does.
    setSupplierOrgID(organization ? integerFrom(organization->organizationID()) : std::nullopt);
}

// An empty stored code reads as the host's idCode, so the two agree until a different code is set.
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

// The default is the conversion value: a product bought in cases of 12 reorders 12, and a built
// product reorders 1.
Decimal ZVBRProductService::reorderQty() const
{
    return storedDecimal("reorderQty").value_or(unitConversionValue());
}

void ZVBRProductService::setReorderQty(const std::optional<Decimal> &quantity) { storeDecimal("reorderQty", quantity); }
// Lead time and weight read as 0 when nothing is stored.
Decimal ZVBRProductService::leadTimeDays() const { return storedDecimal("leadTimeDays").value_or(Decimal(0)); }
void ZVBRProductService::setLeadTimeDays(const std::optional<Decimal> &days) { storeDecimal("leadTimeDays", days); }
Decimal ZVBRProductService::itemWeight() const { return storedDecimal("itemWeight").value_or(Decimal(0)); }
void ZVBRProductService::setItemWeight(const std::optional<Decimal> &weight) { storeDecimal("itemWeight", weight); }
QString ZVBRProductService::cogsAccountCode() const { return storedText("cogsAccountCode"); }
void ZVBRProductService::setCogsAccountCode(const QString &code) { storeText("cogsAccountCode", code); }

// Any stored value, an empty string included, overrides the host's accountNumber. Only an absent
// value falls back to it.
QString ZVBRProductService::salesAccountCode() const
{
    return stored("salesAccountCode").isValid() ? storedText("salesAccountCode") : m_productService->accountNumber();
}

// A null QString removes the stored value, so the host's account shows again. An empty but
// non-null QString("") is stored and hides it with an empty code.
void ZVBRProductService::setSalesAccountCode(const QString &code)
{
    store("salesAccountCode", code.isNull() ? QVariant() : QVariant(code));
}

QString ZVBRProductService::stockAccountCode() const { return storedText("stockAccountCode"); }
void ZVBRProductService::setStockAccountCode(const QString &code) { storeText("stockAccountCode", code); }

// The stored value is decimal seconds read through ReferenceDate. A value equal to ReferenceDate's
// epoch counts as never imported and reads as an invalid QDateTime.
QDateTime ZVBRProductService::lastImportDate() const
{
    const QDateTime date = ReferenceDate::dateFromValue(stored("lastImportDate"));
    return date.isValid() && date != ReferenceDate::epoch() ? date : QDateTime();
}

// An invalid date is ignored, so this setter cannot clear a recorded import date.
void ZVBRProductService::setLastImportDate(const QDateTime &date)
{
    if (!date.isValid())
        return;
    store("lastImportDate", toVariant(ReferenceDate::decimalSecondsFromDate(date)));
}
