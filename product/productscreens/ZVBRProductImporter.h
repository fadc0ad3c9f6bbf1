#pragma once

#include "Decimal.h"
#include "ZVBRProductService.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DLPObjectContext;
class GWOrganization;
class GWProductService;

// Creates and updates products from the records of a CSV file through a mapping of its
// columns to product attributes. Columns marked as unique keys (host fields only) find the
// product to update, by bound values; a record that finds none makes a new product when
// allowed. Every cell is checked before anything is written, so a record with a bad cell
// (a number that is not one) is skipped whole and reported with its record number.
class ZVBRProductImporter
{
public:
    struct Attribute
    {
        QString title; // empty for a separator
        QString key;   // empty for "Do not import" and separators
    };
    struct MappingRow
    {
        QString sourceKey;
        int attributeIndex = 0;
        int isUniqueKey = 0;
        QString nativeAttributeKey; // empty when none
    };
    struct Result
    {
        int created = 0;
        int updated = 0;
        int skipped = 0;
        bool cancelled = false;
        // One line per record not taken: "Record N: why". Record numbers count the data
        // records from 1 (the header line is not one).
        QStringList problems;
        // One line per value of a record taken that was kept as it was: "Record N: why".
        QStringList notes;
        // One line per number that reads two ways, saying the way it was read: "Record N: ...".
        QStringList numbersReadTwoWays;
        // Why the database refused to store records, when it did (their records are skipped
        // and listed in `problems`; nothing of them is kept for a later save).
        QString saveRefusal;
        QString summary() const;
    };

    // The attribute pop-up, by index: 0 "Do not import", separators included.
    static const QList<Attribute> &attributes();
    static int indexOfAttributeKey(const QString &key);
    // Host fields: the only ones a unique key may use.
    static bool isHostFieldKey(const QString &key);

    // ---- The mapping ----
    // One row per column of the first record, nothing mapped.
    void setSourceKeys(const QStringList &keys);
    const QList<MappingRow> &mapping() const { return m_mapping; }
    // Column "attributeIndex" or "isUniqueKey"; false when refused (a unique mark on a column
    // not mapped to a host field, an index outside the pop-up).
    bool setMappingValue(int row, const QString &column, const QVariant &value);
    // {source key → row}, the mapping file's content.
    QVariantMap mappingObject() const;
    // Checks the whole object first (each row's index names an attribute whose key matches,
    // unique marks only on host fields); on any fault nothing changes and the reason is given.
    // Rows of columns the object does not name go back to "Do not import".
    bool applyMappingObject(const QVariantMap &object, QString *error);

    // ---- Options ----
    // Set on new products; on updated products only when given.
    void setSupplier(const std::shared_ptr<GWOrganization> &supplier) { m_supplier = supplier; }
    void setCurrencyCode(const QString &code) { m_currencyCode = code; }
    void setCreatesNewProducts(bool creates) { m_createNew = creates; }

    ZVBRProductImporter();
    ~ZVBRProductImporter(); // ends a run left open
    ZVBRProductImporter(const ZVBRProductImporter &) = delete;
    ZVBRProductImporter &operator=(const ZVBRProductImporter &) = delete;

    // ---- Importing ----
    // Imports records [from, to) of `records` (ZVBRCSVOrderedDictionary values), adding to
    // `result`. Saves the context every so often and at the end of the call. The calls of one
    // import (slices of a file) are one run: the product-ID map entries of the products it
    // makes are held from its first call and written once, by finishRun().
    void importRecords(const QVariantList &records, int from, int to, Result &result);
    void finishRun();
    // All records at once, as one run.
    Result importAll(const QVariantList &records);

    // A decimal from a cell on its own: plain digits with a point, or the current locale's form
    // with its grouping; nullopt for anything else ("$12.50", "12abc"). An import reads each
    // column one way instead (see NumberForm).
    static std::optional<Decimal> decimalFromCell(const QString &text);

    // The two ways a file writes its numbers: plain digits with a point ("1234.50"), or the
    // current locale's form ("1.234,50" in German). A number column of a file is read one way
    // throughout: the way its cells read that the other way does not read, the most of them
    // deciding; the locale's when none does.
    enum class NumberForm { Plain, Locale };
    struct ColumnForm
    {
        NumberForm form = NumberForm::Locale;
        QString example;     // a cell that reads only this way; empty when none decided
        int exampleRecord = 0;
    };
    static std::optional<Decimal> decimalFromCell(const QString &text, NumberForm form);
    // The forms of the number columns the mapping reads from `records`, by source key.
    QHash<QString, ColumnForm> numberForms(const QVariantList &records) const;
    // The cell's truth value: Y, y, T, t or 1-9 after blanks, a sign and zeros.
    static bool boolFromCell(const QString &text);

private:
    QString uniqueIndexKey(const QVariantMap &cells, QStringList *keysUsed) const;
    std::shared_ptr<ZVBRProductService> findProduct(const QVariantMap &cells);
    void rememberProduct(const std::shared_ptr<GWProductService> &record);
    bool checkCells(const QVariantMap &cells, QString *why) const;
    // A record's cells into the product: the import date, supplier, currency and the mapping.
    void writeRecord(ZVBRProductService &product, const QVariantMap &cells, QStringList &notes) const;
    // Under the import lock before new products are saved: a product of one of their keys
    // stored since this run read the catalogue (another user's import) takes its record
    // instead, and the new one is dropped.
    void takeOverProductsMadeMeanwhile(DLPObjectContext &context, Result &result);
    // A value that cannot be taken as it is leaves the stored one, said in `notes`.
    void applyCells(ZVBRProductService &product, const QVariantMap &cells, QStringList &notes) const;
    bool isNumberColumn(const MappingRow &row) const;
    // The cell in its column's form.
    std::optional<Decimal> numberFromCell(const MappingRow &row, const QString &text) const;
    // How a cell that reads two ways was read; empty when it reads one way.
    QString readTwoWaysNote(const MappingRow &row, const QString &text) const;

    QList<MappingRow> m_mapping;
    std::shared_ptr<GWOrganization> m_supplier;
    QString m_currencyCode;
    bool m_createNew = true;
    // Existing products by their unique-key values (built on first use, for the keys in use).
    QHash<QString, QHash<QString, std::shared_ptr<GWProductService>>> m_index;
    // Their connector-map rows, read with the first index.
    std::optional<ZVBRProductService::ConnectorMapIndex> m_rows;
    // Products made since the last save, by host record: they get their keys at the next.
    QHash<const GWProductService *, std::shared_ptr<ZVBRProductService>> m_unsaved;
    // Their records' cells, for a product another user made meanwhile to take them.
    QHash<const GWProductService *, QVariantMap> m_unsavedCells;
    // The forms of the number columns, decided over the whole file when a run begins.
    std::optional<QHash<QString, ColumnForm>> m_numberForms;
    // The open run's hold on the product-ID map; none between runs.
    struct Run;
    std::unique_ptr<Run> m_run;
};
Q_DECLARE_METATYPE(ZVBRProductImporter::Result)
