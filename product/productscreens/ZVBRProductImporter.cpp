/*
 * Writes CSV records into product services according to a mapping of file columns to product
 * attributes. The mapping is kept so that a column can be a unique key only while its attribute is
 * a host field; setMappingValue and applyMappingObject both refuse anything else. importRecords
 * handles one slice: it fixes each number column's form once per run from all the records, skips
 * records whose numbers do not read, finds an existing product by the unique-key values through an
 * index cached per key set or makes a new unsaved one, and writes the cells. Every SaveEvery
 * records, and at the end of each call, the new products are saved in one transaction that first
 * takes over matching products stored meanwhile; a refused save reverts only the records since the
 * last save and counts them as skipped. finishRun drops the run state after the last slice, and
 * importAll does all of this in one call.
 */
#include "ZVBRProductImporter.h"

#include "ZVBRProductServiceContext.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "MCUserDefaults.h"
#include "NSDate+ZVKF.h"
#include "NumberReader.h"
#include "ZVBRCSVOrderedDictionary.h"
#include "ZVBRHelper.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {
// A save follows each record whose 1-based position in the file is a multiple of this, such as
// records 250 and 500, whatever slice they fall in.
constexpr int SaveEvery = 250;
// Attributes read as decimal numbers; together with "units" they are the number columns that
// checkCells, numberForms and the two-ways notes look at.
const QStringList DecimalKeys = {QStringLiteral("buyPrice"), QStringLiteral("plussage"),
                                 QStringLiteral("salesMarkupPercentage"), QStringLiteral("salePrice"),
                                 QStringLiteral("reorderQty"), QStringLiteral("leadTimeDays"),
                                 QStringLiteral("itemWeight")};
// Attributes set from boolFromCell.
const QStringList BoolKeys = {QStringLiteral("isBought"), QStringLiteral("isSold"), QStringLiteral("isTaxExempt"),
                              QStringLiteral("isInventoried")};
// The only attributes that may be unique keys; findProduct matches products by their values.
const QStringList HostFieldKeys = {QStringLiteral("name"), QStringLiteral("details"), QStringLiteral("idCode"),
                                   QStringLiteral("modelCode"), QStringLiteral("sku"), QStringLiteral("upc")};

QString cellText(const QVariantMap &cells, const QString &sourceKey)
{
    // A column missing from the record reads as empty text.
    return cells.value(sourceKey).toString();
}

// The product's date from a cell in the locale's day-month-year form (or its long form, or
// ISO); invalid when it does not parse.
QDateTime dateFromCell(const QString &text)
{
    const std::optional<QDate> date = zvbrDateFromText(text);
    // A cell that does not parse passes an invalid QDate along; applyCells tells it apart from an
    // empty cell by its text.
    return CalendarDay::storedDate(date.value_or(QDate()));
}
} // namespace

// Rewriting the whole product-ID map at the end of every slice would cost a run of n new
// products time in n squared; it is written once for the run.
struct ZVBRProductImporter::Run
{
    // The mapping batch is built on this context and lives until finishRun, or a change of
    // context, drops the Run.
    explicit Run(DLPObjectContext &context)
        : context(&context)
        , mapping(context)
    {
    }
    DLPObjectContext *context;
    ZVBRProductServiceContext::MappingBatch mapping;
};

ZVBRProductImporter::ZVBRProductImporter() = default;

ZVBRProductImporter::~ZVBRProductImporter()
{
    // Drops any run still open, just as finishRun does after a last slice.
    finishRun();
}

void ZVBRProductImporter::finishRun()
{
    // Dropping the number forms makes the next run judge its columns from its own records.
    m_run.reset();
    m_numberForms.reset();
}

const QList<ZVBRProductImporter::Attribute> &ZVBRProductImporter::attributes()
{
    // Built once on first use. A position in this table is the attributeIndex that mappings and
    // saved mapping files store, and index 0 is "Do not import" with an empty key.
    static const QList<Attribute> table = [] {
        const Attribute separator;
        auto a = [](const char *title, const char *key) {
            return Attribute {QString::fromLatin1(title), QString::fromLatin1(key)};
        };
        return QList<Attribute> {
            a("Do not import", ""), separator, a("Name", "name"), a("Description", "details"),
            a("Product Code", "idCode"), a("Model Number", "modelCode"), a("SKU Number", "sku"), a("UPC", "upc"),
            separator, a("Suggested Units", "units"), separator, a("Extra Field 1", "extra1"),
            a("Extra Field 2", "extra2"), a("Extra Field 3", "extra3"), a("Extra Field 4", "extra4"),
            a("Extra Field 5", "extra5"), a("Extra Date 1", "extraDate1"), separator, a("Is Bought", "isBought"),
            a("Buy Price", "buyPrice"), a("Plussage", "plussage"), separator,
            a("Reorder Code", "supplierProductCode"), a("Normal Order Qty", "reorderQty"),
            a("Lead Time (days)", "leadTimeDays"), a("Item Weight", "itemWeight"), separator, a("Is Sold", "isSold"),
            a("Markup %", "salesMarkupPercentage"), a("Is Tax Exempt", "isTaxExempt"), separator,
            a("Sale Price", "salePrice"), separator, a("Product Grouping", "productGrouping"), separator,
            a("COGs Account Code", "cogsAccountCode"), a("Sales Account Code", "salesAccountCode"),
            a("Stock Account Code", "stockAccountCode"), separator, a("Is Inventoried", "isInventoried")};
    }();
    return table;
}

int ZVBRProductImporter::indexOfAttributeKey(const QString &key)
{
    // An empty key maps to 0, the "Do not import" entry; a key not in the table gives -1.
    if (key.isEmpty())
        return 0;
    const auto &table = attributes();
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).key == key)
            return i;
    }
    return -1;
}

bool ZVBRProductImporter::isHostFieldKey(const QString &key)
{
    return HostFieldKeys.contains(key);
}

QString ZVBRProductImporter::Result::summary() const
{
    // Reads like "3 created, 1 updated, 2 skipped.", plus a cancel remark and the first problem
    // when there are any.
    QString text = QStringLiteral("%1 created, %2 updated, %3 skipped.").arg(created).arg(updated).arg(skipped);
    if (cancelled)
        text += QStringLiteral(" The import was cancelled.");
    if (!problems.isEmpty())
        text += QStringLiteral("\nFirst problem: %1").arg(problems.first());
    return text;
}

void ZVBRProductImporter::setSourceKeys(const QStringList &keys)
{
    // Every column starts unmapped: attribute index 0, not unique and with no key.
    m_mapping.clear();
    for (const QString &key : keys)
        m_mapping.append(MappingRow {key, 0, 0, QString()});
}

bool ZVBRProductImporter::setMappingValue(int row, const QString &column, const QVariant &value)
{
    if (row < 0 || row >= m_mapping.size())
        return false;
    MappingRow &mapping = m_mapping[row];
    if (column == QLatin1String("isUniqueKey")) {
        // Any nonzero value counts as 1, and a unique mark is refused unless the row's attribute
        // is a host field: Name may be unique, Buy Price may not.
        const int unique = value.toInt() ? 1 : 0;
        if (unique && !isHostFieldKey(mapping.nativeAttributeKey))
            return false;
        mapping.isUniqueKey = unique;
        return true;
    }
    if (column == QLatin1String("attributeIndex")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // An index that is not an integer or lies outside the table is refused, and the row keeps
        // what it had.
        if (!ok || index < 0 || index >= attributes().size())
            return false;
        mapping.attributeIndex = index;
        mapping.nativeAttributeKey = attributes().at(index).key;
        // Moving a column to an attribute that is not a host field drops its unique mark, so no
        // unique row ever lacks a host-field key.
        if (!isHostFieldKey(mapping.nativeAttributeKey))
            mapping.isUniqueKey = 0;
        return true;
    }
    return false;
}

QVariantMap ZVBRProductImporter::mappingObject() const
{
    // Keyed by the column's name, so of two columns with the same name only the last is written;
    // numbers go in as qint64 so the JSON holds integers.
    QVariantMap object;
    for (const MappingRow &row : m_mapping) {
        QVariantMap member {{QStringLiteral("sourceKey"), row.sourceKey},
                            {QStringLiteral("attributeIndex"), qint64(row.attributeIndex)},
                            {QStringLiteral("isUniqueKey"), qint64(row.isUniqueKey)}};
        // The key is written only when it is not empty, and a loaded entry without a key is
        // accepted only for an index whose key is empty.
        if (!row.nativeAttributeKey.isEmpty())
            member.insert(QStringLiteral("nativeAttributeKey"), row.nativeAttributeKey);
        object.insert(row.sourceKey, member);
    }
    return object;
}

bool ZVBRProductImporter::applyMappingObject(const QVariantMap &object, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Works on a copy: any refusal leaves the current mapping untouched. File columns without an
    // entry become unmapped, and entries for columns the file lacks are ignored.
    QList<MappingRow> mapping = m_mapping;
    for (MappingRow &row : mapping) {
        row.attributeIndex = 0;
        row.isUniqueKey = 0;
        row.nativeAttributeKey.clear();
        if (!object.contains(row.sourceKey))
            continue;
        const QVariantMap member = object.value(row.sourceKey).toMap();
        // An entry that is not a map, or is an empty one, refuses the whole mapping.
        if (member.isEmpty())
            return fail(QStringLiteral("The entry for column \"%1\" is not a mapping.").arg(row.sourceKey));
        bool ok = false;
        // A missing attribute index reads as 0, "Do not import".
        const int index = member.value(QStringLiteral("attributeIndex"), qint64(0)).toInt(&ok);
        if (!ok || index < 0 || index >= attributes().size())
            return fail(QStringLiteral("Column \"%1\" names no attribute.").arg(row.sourceKey));
        const QString key = attributes().at(index).key;
        const QVariant stored = member.value(QStringLiteral("nativeAttributeKey"));
        // The stored key must match the table's key at the stored index: index 2 with
        // "nativeAttributeKey" "details" fails, because index 2 is "name". A null key passes, and
        // a missing one passes only when the index's key is empty.
        if ((stored.isValid() && !stored.isNull() && stored.toString() != key) || (!stored.isValid() && !key.isEmpty()))
            return fail(QStringLiteral("Column \"%1\": attribute %2 is not \"%3\".")
                            .arg(row.sourceKey).arg(index).arg(stored.toString()));
        const int unique = member.value(QStringLiteral("isUniqueKey"), qint64(0)).toInt();
        // A missing mark reads as 0; any value other than 0 or 1 is refused.
        if (unique != 0 && unique != 1)
            return fail(QStringLiteral("Column \"%1\" has an unknown unique mark.").arg(row.sourceKey));
        if (unique && !isHostFieldKey(key))
            return fail(QStringLiteral("Column \"%1\" cannot be a unique key.").arg(row.sourceKey));
        row.attributeIndex = index;
        row.nativeAttributeKey = key;
        row.isUniqueKey = unique;
    }
    // Committed only after every row has passed.
    m_mapping = mapping;
    return true;
}

namespace {
// Plain digits with a point, as programs write numbers: "1234.50", "-3", ".5".
std::optional<Decimal> plainDecimal(const QString &trimmed)
{
    // Accepts an optional sign and digits with at most one point: "12.", ".5" and "-3" match,
    // while "1,5", "1 000" and "1e3" do not.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (plain.match(trimmed).hasMatch())
        return Decimal::fromString(trimmed);
    return std::nullopt;
}

// A value as a number field shows it, without the zeros that end its fraction: "1500", "1,5".
QString shownValue(const Decimal &value)
{
    int scale = 0;
    // Finds the smallest scale that keeps the value: 1.500 at scale 3 stops at scale 1, as 1.5.
    while (scale < value.scale() && value.rounded(scale) != value)
        ++scale;
    return NumberReader::plainText(value.rounded(scale));
}
} // namespace

std::optional<Decimal> ZVBRProductImporter::decimalFromCell(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Plain digits are tried first, so without a column form "1.500" reads as 1.5 in every locale.
    if (auto plain = plainDecimal(trimmed))
        return plain;
    // Then the locale's own form ("1,234.50" in English, "1.234,50" in German, "12,34,567.50"
    // in India), read whole as number fields read it.
    return NumberReader().read(trimmed);
}

std::optional<Decimal> ZVBRProductImporter::decimalFromCell(const QString &text, NumberForm form)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // With a column form only that form is tried, so a cell that reads only the other way gives no
    // number.
    return form == NumberForm::Plain ? plainDecimal(trimmed) : NumberReader().read(trimmed);
}

bool ZVBRProductImporter::isNumberColumn(const MappingRow &row) const
{
    return DecimalKeys.contains(row.nativeAttributeKey) || row.nativeAttributeKey == QLatin1String("units");
}

QHash<QString, ZVBRProductImporter::ColumnForm> ZVBRProductImporter::numberForms(const QVariantList &records) const
{
    // "1.500" is 1.5 in plain digits and 1500 in German: only the cells that read one way
    // tell how the file writes its numbers.
    struct Evidence
    {
        // Counts the cells that read only one way and keeps the first such cell, with its 1-based
        // record number, as the example.
        int count = 0;
        QString example;
        int record = 0;
        void add(const QString &text, int recordNumber)
        {
            if (count++ == 0) {
                example = text;
                record = recordNumber;
            }
        }
    };
    QHash<QString, std::pair<Evidence, Evidence>> evidence; // plain, locale
    for (const MappingRow &row : m_mapping) {
        // Only number columns gather evidence; a mapping without any gives an empty hash.
        if (isNumberColumn(row))
            evidence.insert(row.sourceKey, {});
    }
    if (evidence.isEmpty())
        return {};
    const NumberReader reader;
    for (int i = 0; i < records.size(); ++i) {
        const QVariantMap cells = records.at(i).value<ZVBRCSVOrderedDictionary>().dictionary();
        for (auto it = evidence.begin(); it != evidence.end(); ++it) {
            const QString text = cellText(cells, it.key()).trimmed();
            if (text.isEmpty())
                continue;
            const bool plain = plainDecimal(text).has_value();
            const bool locale = reader.read(text).has_value();
            // A cell that reads both ways, or neither way, is no evidence for either form.
            if (plain && !locale)
                it->first.add(text, i + 1);
            else if (locale && !plain)
                it->second.add(text, i + 1);
        }
    }
    QHash<QString, ColumnForm> forms;
    for (auto it = evidence.cbegin(); it != evidence.cend(); ++it) {
        const auto &[plain, locale] = it.value();
        ColumnForm form;
        // Plain wins only with strictly more cells; a tie with any locale evidence goes to Locale,
        // and a column with no evidence at all gets a default ColumnForm.
        if (plain.count > locale.count)
            form = ColumnForm {NumberForm::Plain, plain.example, plain.record};
        else if (locale.count > 0)
            form = ColumnForm {NumberForm::Locale, locale.example, locale.record};
        forms.insert(it.key(), form);
    }
    return forms;
}

std::optional<Decimal> ZVBRProductImporter::numberFromCell(const MappingRow &row, const QString &text) const
{
    // Without forms, as outside a run, the reading tries plain digits first and then the locale.
    if (!m_numberForms)
        return decimalFromCell(text);
    return decimalFromCell(text, m_numberForms->value(row.sourceKey).form);
}

QString ZVBRProductImporter::readTwoWaysNote(const MappingRow &row, const QString &text) const
{
    const QString trimmed = text.trimmed();
    const auto plain = plainDecimal(trimmed);
    const auto locale = plain ? NumberReader().read(trimmed) : std::nullopt;
    // A note is made only during a run and only for a cell that reads both ways with different
    // values, such as "1.500" as 1.5 or as 1500.
    if (!plain || !locale || *plain == *locale || !m_numberForms)
        return {};
    const ColumnForm form = m_numberForms->value(row.sourceKey);
    const bool inPlain = form.form == NumberForm::Plain;
    QString note = QStringLiteral("\"%1\" in column \"%2\" was read as %3, %4")
                       .arg(text, row.sourceKey, shownValue(inPlain ? *plain : *locale),
                            inPlain ? QStringLiteral("in plain digits")
                                    : QStringLiteral("in the form of this computer's numbers"));
    // The example is named only when the column's form rests on a cell that read one way only.
    if (!form.example.isEmpty())
        note += QStringLiteral(" like \"%1\" in record %2").arg(form.example).arg(form.exampleRecord);
    note += QStringLiteral("; %1 it reads as %2.")
                .arg(inPlain ? QStringLiteral("in the form of this computer's numbers")
                             : QStringLiteral("in plain digits"),
                     shownValue(inPlain ? *locale : *plain));
    return note;
}

bool ZVBRProductImporter::boolFromCell(const QString &text)
{
    // Skips leading spaces, one sign and leading zeros, then looks at one character: "  -007",
    // "Yes" and "true" give true, while "", "0", "0.5" and "No" give false.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

QString ZVBRProductImporter::uniqueIndexKey(const QVariantMap &cells, QStringList *keysUsed) const
{
    QStringList values;
    for (const MappingRow &row : m_mapping) {
        // Only unique rows with a key count, and an empty value is left out, so a record whose SKU
        // is empty is matched by Name alone under the key set "name".
        if (!row.isUniqueKey || row.nativeAttributeKey.isEmpty())
            continue;
        const QString value = cellText(cells, row.sourceKey);
        if (value.isEmpty())
            continue; // an empty key is left out of this record's match
        keysUsed->append(row.nativeAttributeKey);
        values.append(value);
    }
    // Values are joined by the unit separator, so a value holding a comma cannot run into its
    // neighbour.
    return values.join(QChar(u'\x1f'));
}

std::shared_ptr<ZVBRProductService> ZVBRProductImporter::findProduct(const QVariantMap &cells)
{
    QStringList keys;
    const QString value = uniqueIndexKey(cells, &keys);
    // A record with no usable key matches nothing and is treated as new.
    if (keys.isEmpty())
        return nullptr;
    const QString keySet = keys.join(QChar(u','));
    // The index for a key set is built once from all the context's product services and keyed by
    // their joined values; later records of the same key set only look it up.
    if (!m_index.contains(keySet)) {
        // One fetch per key set in use; each record then finds its product by its values.
        auto &index = m_index[keySet];
        DLPObjectContext *context = ZVBRHelper::objectContext();
        if (!context)
            return nullptr;
        const auto products = context->objects<GWProductService>(QStringLiteral("ProductService"));
        // The connector map index is built once and reused to wrap found records, until a refused
        // save drops it.
        if (!m_rows)
            m_rows = ZVBRProductService::connectorMapIndex(*context);
        for (const auto &product : products) {
            QStringList values;
            for (const QString &key : keys)
                values.append(product->valueForKey(key).toString());
            index.insert(values.join(QChar(u'\x1f')), product); // the last of equal keys wins
        }
    }
    const auto record = m_index.value(keySet).value(value);
    if (!record)
        return nullptr;
    // A product made earlier in this run and not saved yet has no key to wrap it by.
    if (const auto made = m_unsaved.constFind(record.get()); made != m_unsaved.cend())
        return *made;
    return m_rows ? ZVBRProductService::initWithProductService(record, *m_rows)
                  : ZVBRProductService::initWithProductService(record);
}

// A new product is added to every key-set index built so far, so a later record with the same keys
// updates it instead of making another.
void ZVBRProductImporter::rememberProduct(const std::shared_ptr<GWProductService> &record)
{
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        QStringList values;
        for (const QString &key : it.key().split(QChar(u',')))
            values.append(record->valueForKey(key).toString());
        it.value().insert(values.join(QChar(u'\x1f')), record);
    }
}

void ZVBRProductImporter::writeRecord(ZVBRProductService &product, const QVariantMap &cells, QStringList &notes) const
{
    // The product's data is written into its row once, when all of the record is in.
    const ZVBRProductService::WriteBatch write(product);
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // The context's own time when there is a context, otherwise the current UTC time.
    product.setLastImportDate(context ? context->now() : QDateTime::currentDateTimeUtc());
    // The chosen supplier for every imported product; "No supplier" clears it.
    product.setSupplierOrg(m_supplier);
    // An empty code leaves the product's currency as it is.
    if (!m_currencyCode.isEmpty())
        product.setCurrencyCode(m_currencyCode);
    applyCells(product, cells, notes);
}

void ZVBRProductImporter::takeOverProductsMadeMeanwhile(DLPObjectContext &context, Result &result)
{
    // The new products by the key set their records use (an empty key is left out of a
    // record's match), each set read back in one fetch over its first key's values.
    struct Made
    {
        const GWProductService *record;
        QString value;
    };
    // Groups the unsaved products by key set, each with its record's joined key values.
    QHash<QString, QList<Made>> bySet;
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        QStringList keys;
        const QString value = uniqueIndexKey(m_unsavedCells.value(it.key()), &keys);
        if (!keys.isEmpty()) // a record without keys always makes a product
            bySet[keys.join(QChar(u','))].append({it.key(), value});
    }
    for (auto set = bySet.cbegin(); set != bySet.cend(); ++set) {
        const QStringList keys = set.key().split(QChar(u','));
        QVariantList firstValues;
        for (const Made &made : set.value())
            firstValues.append(made.value.section(QChar(u'\x1f'), 0, 0));
        // Fetches the stored products whose first key is among those values; the other keys are
        // compared afterwards. For the key set "name,sku" it fetches by name, then matches name
        // and SKU together.
        const auto found = context.objects<GWProductService>(QStringLiteral("ProductService"),
                                                             QStringLiteral("%1 IN $values").arg(keys.first()),
                                                             {{QStringLiteral("values"), firstValues}});
        QHash<QString, std::shared_ptr<GWProductService>> stored;
        for (const auto &record : found) {
            // Only records with a primary key, not deleted and not among this run's own unsaved
            // products count as made meanwhile.
            if (!record->hasPrimaryKey() || record->isDeleted() || m_unsaved.contains(record.get()))
                continue;
            QStringList values;
            for (const QString &key : keys)
                values.append(record->valueForKey(key).toString());
            stored.insert(values.join(QChar(u'\x1f')), record); // the last of equal keys, as the index takes
        }
        for (const Made &made : set.value()) {
            const auto record = stored.value(made.value);
            // A match whose wrapping fails is left alone, and its new product is saved as made.
            const auto product = record ? ZVBRProductService::initWithProductService(record) : nullptr;
            if (!product)
                continue;
            // The record goes to the product made meanwhile; its notes were told when it was read.
            QStringList notes;
            // The record's cells go into the stored product; then its own new product is deleted
            // and dropped from the pending maps, the stored product joins the index, and one
            // record moves from created to updated.
            writeRecord(*product, m_unsavedCells.value(made.record), notes);
            context.deleteObject(m_unsaved.value(made.record)->productService());
            m_unsaved.remove(made.record);
            m_unsavedCells.remove(made.record);
            rememberProduct(record);
            --result.created;
            ++result.updated;
        }
    }
}

bool ZVBRProductImporter::checkCells(const QVariantMap &cells, QString *why) const
{
    // Only number columns are checked, so no other column ever makes a record skipped.
    for (const MappingRow &row : m_mapping) {
        if (!isNumberColumn(row))
            continue;
        const QString text = cellText(cells, row.sourceKey);
        if (text.trimmed().isEmpty())
            continue; // an empty cell clears the value
        // A cell that does not read in its column's form stops the record, and the reason names
        // the cell and its column.
        if (!numberFromCell(row, text)) {
            *why = QStringLiteral("\"%1\" in column \"%2\" is not a number").arg(text, row.sourceKey);
            const ColumnForm form = m_numberForms ? m_numberForms->value(row.sourceKey) : ColumnForm();
            // The hint about the column's form is added only when the cell would read without a
            // form, meaning it is a number written the other way.
            if (decimalFromCell(text) && !form.example.isEmpty())
                *why += QStringLiteral(" in the form of the column's numbers, as \"%1\" in record %2 writes them")
                            .arg(form.example)
                            .arg(form.exampleRecord);
            *why += QLatin1Char('.');
            return false;
        }
    }
    return true;
}

void ZVBRProductImporter::applyCells(ZVBRProductService &product, const QVariantMap &cells, QStringList &notes) const
{
    // The sort is stable, so of two columns mapped to one attribute the later column in the file
    // is applied last and wins.
    QList<MappingRow> ordered = m_mapping;
    // Later attributes go later: a sale price decides the markup after the buy price.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MappingRow &a, const MappingRow &b) { return a.attributeIndex < b.attributeIndex; });
    for (const MappingRow &row : std::as_const(ordered)) {
        const QString &key = row.nativeAttributeKey;
        if (key.isEmpty())
            continue;
        const QString text = cellText(cells, row.sourceKey);
        if (key == QLatin1String("extraDate1")) {
            // An empty cell clears the date; a text that is no date leaves the stored one, so
            // a typing slip in the file loses nothing.
            const QDateTime date = dateFromCell(text);
            if (date.isValid() || text.trimmed().isEmpty())
                product.setExtraDate1(date);
            else
                notes.append(QStringLiteral("\"%1\" in column \"%2\" is not a date: the product keeps its %3.")
                                 .arg(text, row.sourceKey, QStringLiteral("Extra Date 1")));
        } else if (DecimalKeys.contains(key)) {
            const auto value = numberFromCell(row, text);
            // checkCells has already refused records with unreadable numbers, so no value here
            // comes from an empty cell, which clears the attribute.
            product.setValueForKey(value ? QVariant::fromValue(*value) : QVariant(), key);
        } else if (BoolKeys.contains(key)) {
            product.setValueForKey(boolFromCell(text), key);
        } else if (key == QLatin1String("productGrouping")) {
            // An empty cell gives no grouping and so clears the product's grouping.
            auto grouping = text.isEmpty() ? nullptr : ZVBRProductGrouping::productGroupingWithName(text, true);
            // A grouping the database would not store is left off the product and named in
            // the import's report, which tells the refusal once, not a grouping at a time.
            if (grouping && !grouping->groupingID() && !grouping->saveChanges()) {
                notes.append(QStringLiteral("The grouping \"%1\" could not be saved: the product has none.").arg(text));
                grouping = nullptr;
            }
            product.setProductGrouping(grouping);
        } else if (key == QLatin1String("units")) {
            // An empty units cell sets a default-constructed Decimal.
            product.setUnits(numberFromCell(row, text).value_or(Decimal()));
        } else {
            // Host fields and other text attributes take the cell's text as it stands, an empty
            // cell included.
            product.setValueForKey(text, key);
        }
    }
}

void ZVBRProductImporter::importRecords(const QVariantList &records, int from, int to, Result &result)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // A run tied to another context is ended first, so one batch never spans two contexts.
    if (m_run && m_run->context != context)
        finishRun();
    // With no context there is no run, and saveNew returns at once without saving.
    if (context && !m_run)
        m_run = std::make_unique<Run>(*context);
    // A file's numbers are read one way, whichever slice a cell comes in.
    if (!m_numberForms)
        m_numberForms = numberForms(records);
    // Prices are rounded by the stored settings: read once for the call, not once a price.
    std::optional<MCUserDefaults::ReadSnapshot> settings;
    if (context)
        settings.emplace(context->userDefaults());
    // The end is clamped to the record count, and a negative start is clamped to 0 in the loop
    // below.
    to = std::min<int>(to, records.size());
    // Compared at the end to decide whether the catalogue changed at all.
    const int takenBefore = result.created + result.updated;
    // What the records since the last save changed: a save the database refuses takes back
    // these and nothing else (what another window holds unsaved stays), and their records
    // count as not taken.
    QList<DLPObjectPtr> changedSinceSave;
    int createdAtSave = result.created;
    int updatedAtSave = result.updated;
    // New products are saved a run at a time, not one by one.
    const auto saveNew = [&] {
        if (!context)
            return true;
        QString refusal;
        // The lock, the takeover and the save of new products run as one transaction; any step
        // returning false makes saved false, with the reason in refusal.
        const bool saved = context->performAsOneTransaction(
            [&](QString *why) {
                // Users importing at once take turns here, so that a product of the file's
                // keys that another user's import made meanwhile is found, not made twice.
                if (!context->lockName(QStringLiteral("ProductService/import"), why))
                    return false;
                takeOverProductsMadeMeanwhile(*context, result);
                const QList<std::shared_ptr<ZVBRProductService>> made(m_unsaved.cbegin(), m_unsaved.cend());
                return ZVBRProductService::saveNewProductServices(*context, made, why);
            },
            &refusal);
        if (!saved) {
            context->revertChanges(changedSinceSave);
            // The products they made or changed are read again as stored.
            m_index.clear();
            m_rows.reset();
            // With 10 created and 5 updated at the last save and 30 and 12 now, 27 records are not
            // taken: the counts go back to 10 and 5, and skipped grows by 27.
            const int notTaken = result.created - createdAtSave + result.updated - updatedAtSave;
            result.created = createdAtSave;
            result.updated = updatedAtSave;
            result.skipped += notTaken;
            const QString why
                = refusal.isEmpty() ? QStringLiteral("the database refused the write.") : refusal;
            // Only the first refusal is kept; the screen then titles its report as not saved.
            if (result.saveRefusal.isEmpty())
                result.saveRefusal = why;
            result.problems.append(QStringLiteral("The changes of %1 records could not be saved: %2")
                                       .arg(notTaken)
                                       .arg(why));
        }
        // The pending products are dropped either way, since they are now stored or reverted.
        m_unsaved.clear();
        m_unsavedCells.clear();
        changedSinceSave.clear();
        createdAtSave = result.created;
        updatedAtSave = result.updated;
        return saved;
    };
    for (int i = std::max(0, from); i < to; ++i) {
        const int recordNumber = i + 1;
        const QVariantMap cells = records.at(i).value<ZVBRCSVOrderedDictionary>().dictionary();
        QString why;
        // A record whose numbers do not read is skipped before any product is looked for or made.
        if (!checkCells(cells, &why)) {
            ++result.skipped;
            result.problems.append(QStringLiteral("Record %1: %2").arg(recordNumber).arg(why));
            continue;
        }
        auto product = findProduct(cells);
        const bool isNew = !product;
        if (isNew) {
            // Without a match and with creating turned off, the record is skipped and no product
            // is made.
            if (!m_createNew) {
                ++result.skipped;
                result.problems.append(QStringLiteral("Record %1: no product matches its unique keys.").arg(recordNumber));
                continue;
            }
            product = ZVBRProductService::newUnsavedProductService();
            if (!product) {
                ++result.skipped;
                result.problems.append(QStringLiteral("Record %1: the product could not be created.").arg(recordNumber));
                continue;
            }
        }
        {
            QStringList notes;
            writeRecord(*product, cells, notes);
            for (const QString &note : std::as_const(notes))
                result.notes.append(QStringLiteral("Record %1: %2").arg(recordNumber).arg(note));
            // After the write, every number cell that reads two ways is noted with the reading
            // that was used.
            for (const MappingRow &row : std::as_const(m_mapping)) {
                if (!isNumberColumn(row))
                    continue;
                const QString note = readTwoWaysNote(row, cellText(cells, row.sourceKey));
                if (!note.isEmpty())
                    result.numbersReadTwoWays.append(QStringLiteral("Record %1: %2").arg(recordNumber).arg(note));
            }
        }
        // The product's records are kept so that a refused save reverts exactly these and nothing
        // else.
        changedSinceSave.append(product->productService());
        if (product->connectorMap())
            changedSinceSave.append(product->connectorMap());
        if (isNew) {
            ++result.created;
            // A new product is kept by the address of its product service until it is saved, with
            // its cells for the takeover check.
            m_unsaved.insert(product->productService().get(), product);
            m_unsavedCells.insert(product->productService().get(), cells);
            rememberProduct(product->productService());
        } else {
            ++result.updated;
        }
        if (context && (i + 1) % SaveEvery == 0)
            saveNew();
    }
    // Every call ends with a save, so nothing from this slice is left pending while the screen
    // waits for the next slice or a cancel.
    if (context && (context->hasChanges() || !m_unsaved.isEmpty()))
        saveNew(); // a refusal is in the result

    // The lists holding a copy of the catalogue read it again.
    if (result.created + result.updated > takenBefore)
        ZVBRProductService::postCatalogueDidChange();
}

ZVBRProductImporter::Result ZVBRProductImporter::importAll(const QVariantList &records)
{
    Result result;
    importRecords(records, 0, int(records.size()), result);
    // A whole-file import ends its run at once, so its batch and number forms do not carry into
    // the next import.
    finishRun();
    return result;
}
