/*
 * Checks key-path reads and writes over a document that mixes plain maps, lists, a QObject with Qt
 * properties and a wrapped KeyValueCoding record. sampleDocument builds the document anew for each
 * test. The read test compares each result by metatype as well as value. The write test applies
 * its rows in order to one document, so later rows see earlier writes, and then checks that the
 * Contact and the shared Record were changed in place.
 */
#include "Decimal.h"
#include "Json.h"
#include "KeyValueCoding.h"

#include <QDateTime>
#include <QObject>
#include <gtest/gtest.h>

namespace {

QVariant dec(const char *text)
{
    // Gives a Decimal-typed QVariant so expectations compare as Decimal; each literal passed here
    // is a valid decimal.
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)).value());
}

// A record answering key-value access itself, as host records and wrappers do.
class Record : public KeyValueCoding
{
public:
    explicit Record(QVariantMap data)
        : m_data(std::move(data))
    {}
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("double"))
            return QVariant::fromValue(Decimal(2) * decimalFromVariant(m_data.value(QStringLiteral("total"))).value());
        return m_data.value(key);
    }
    // Refusing "double" here must surface in the write test as setValueForKeyPath returning false.
    bool setValueForKey(const QVariant &value, const QString &key) override
    {
        if (key == QLatin1String("double"))
            return false; // derived, read-only
        m_data.insert(key, value);
        return true;
    }
    // Public so SettingValues can check that a write through the document reached this very
    // object.
    QVariantMap m_data;
};

QVariant record(QVariantMap data)
{
    return KVC::wrap(std::make_shared<Record>(std::move(data)));
}

} // namespace

class Contact : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(int age READ age)
public:
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int age() const { return 41; }

private:
    QString m_name = QStringLiteral("Ada");
};

namespace {

// The lines differ on purpose: a Record, a map with a qint64 qty, one with a double qty and a JSON
// null total, and one with a string qty and no total. So @sum.qty = 2 + 1 + 3.5 + 1 = 7.5 and
// @avg.qty divides by all four lines (1.875). @avg.total divides 10.10 + 0.20 by only the two
// totals present (5.15).
QVariant sampleDocument(Contact *contact)
{
    const QVariantList lines{
        record({{QStringLiteral("total"), dec("10.10")}, {QStringLiteral("qty"), 2},
                {QStringLiteral("sku"), QStringLiteral("B")},
                {QStringLiteral("when"), QDateTime(QDate(2024, 1, 2), QTime(), Qt::UTC)}}),
        QVariantMap{{QStringLiteral("total"), dec("0.20")}, {QStringLiteral("qty"), QVariant::fromValue(qint64(1))},
                    {QStringLiteral("sku"), QStringLiteral("A")},
                    {QStringLiteral("when"), QDateTime(QDate(2024, 1, 1), QTime(), Qt::UTC)}},
        QVariantMap{{QStringLiteral("total"), Json::null()}, {QStringLiteral("qty"), 3.5},
                    {QStringLiteral("sku"), QStringLiteral("B")}},
        QVariantMap{{QStringLiteral("qty"), QStringLiteral("1")}, {QStringLiteral("sku"), QStringLiteral("C")}},
    };
    // "customer" holds a pointer to the caller's Contact, which must outlive the returned
    // document.
    return QVariantMap{
        {QStringLiteral("number"), QStringLiteral("INV-7")},
        {QStringLiteral("customer"), QVariant::fromValue(contact)},
        {QStringLiteral("party"), QVariantMap{{QStringLiteral("address"), QVariantMap{{QStringLiteral("city"), QStringLiteral("Lyon")}}}}},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("empty"), QVariantList()},
        {QStringLiteral("names"), QStringList{QStringLiteral("x"), QStringLiteral("yy")}},
    };
}

TEST(KeyValueCoding, KeyPathsOverEveryKindOfObject)
{
    Contact contact;
    const QVariant document = sampleDocument(&contact);
    // A missing total reads as an invalid QVariant, while an explicit JSON null is kept as it is.
    // An empty list sums to 0 but has no average or maximum. Min and max return the winning
    // element as stored, so 3.5 stays a double and the later timestamp a QDateTime.
    const struct
    {
        const char *path;
        QVariant expected;
    } cases[] = {
        {"number", QStringLiteral("INV-7")},
        {"party.address.city", QStringLiteral("Lyon")},
        {"customer.name", QStringLiteral("Ada")},
        {"customer.age", 41},
        {"lines.sku", QVariantList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {"lines.total", QVariantList{dec("10.1"), dec("0.2"), Json::null(), QVariant()}},
        {"lines.@count", QVariant::fromValue(qint64(4))},
        {"lines.@sum.total", dec("10.3")},
        {"lines.@sum.qty", dec("7.5")},
        {"lines.@avg.total", dec("5.15")},
        {"lines.@avg.qty", dec("1.875")},
        {"lines.@min.total", dec("0.2")},
        {"lines.@max.total", dec("10.1")},
        {"lines.@max.qty", 3.5},
        {"lines.@min.sku", QStringLiteral("A")},
        {"lines.@max.when", QDateTime(QDate(2024, 1, 2), QTime(), Qt::UTC)},
        {"lines.@sum.double", dec("20.2")},
        {"lines.@distinctUnionOfObjects.sku", QVariantList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}},
        {"lines.@unionOfObjects.sku", QVariantList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {"empty.@count", QVariant::fromValue(qint64(0))},
        {"empty.@sum.total", dec("0")},
        {"empty.@avg.total", QVariant()},
        {"empty.@max.total", QVariant()},
        {"names.@count", QVariant::fromValue(qint64(2))},
        {"names.@max", QStringLiteral("yy")},
        {"missing", QVariant()},
        {"missing.deeper", QVariant()},
        {"number.length", QVariant()},
        {"customer.unknown", QVariant()},
        {"lines.@sum.sku", QVariant()},    // not numbers
        {"lines.@median.qty", QVariant()}, // no such operator
        {"number.@count", QVariant()},     // not a list
        {"party..city", QVariant()},
        {"lines.@sum.", QVariant()},
        {"", QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QVariant value = KVC::valueForKeyPath(document, QString::fromLatin1(c.path));
        // Metatypes are compared first, so a count or sum of the wrong type fails even where
        // QVariant equality could still call it equal.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << value.metaType().name();
        EXPECT_EQ(value, c.expected);
    }
}

TEST(KeyValueCoding, SumsStayExact)
{
    QVariantList lines;
    for (int i = 0; i < 10; ++i)
        lines << QVariantMap{{QStringLiteral("amount"), 0.1}};
    // Ten doubles of 0.1 must sum to exactly 1, which binary floating-point addition does not
    // give, so the values are summed as Decimal.
    EXPECT_EQ(KVC::valueForKeyPath(lines, QStringLiteral("@sum.amount")), dec("1"));
    // 5/3 is cut to the Decimal's fixed number of digits, with the last digit rounded up.
    EXPECT_EQ(KVC::valueForKeyPath(QVariantList{1, 2, 2}, QStringLiteral("@avg")).value<Decimal>().toString(),
              QStringLiteral("1.6666666666666666666666666666666666667"));
}

TEST(KeyValueCoding, SettingValues)
{
    Contact contact;
    QVariant document = sampleDocument(&contact);
    // Held by the test so the check at the end can see that "record.total" was written into this
    // object.
    auto shared = std::make_shared<Record>(QVariantMap{{QStringLiteral("total"), 1}});
    KVC::setValueForKey(document, KVC::wrap(shared), QStringLiteral("record"));

    // Rows depend on their order: removing party.phone needs the earlier row that created it.
    // Writing lines.sku sets the key on every element, the Record included, so the distinct union
    // reads back as Z alone.
    const struct
    {
        const char *name;
        const char *path;
        QVariant value;
        bool ok;
        const char *readBack;
        QVariant expected;
    } cases[] = {
        {"top-level key", "number", QStringLiteral("INV-8"), true, "number", QStringLiteral("INV-8")},
        {"nested dictionary written back", "party.address.city", QStringLiteral("Nice"), true, "party.address.city", QStringLiteral("Nice")},
        {"new key in a nested dictionary", "party.phone", QStringLiteral("123"), true, "party.phone", QStringLiteral("123")},
        {"every element of a list", "lines.sku", QStringLiteral("Z"), true, "lines.@distinctUnionOfObjects.sku", QVariantList{QStringLiteral("Z")}},
        {"QObject property", "customer.name", QStringLiteral("Grace"), true, "customer.name", QStringLiteral("Grace")},
        {"read-only QObject property", "customer.age", 3, false, "customer.age", 41},
        {"unknown QObject property is not invented", "customer.nickname", QStringLiteral("G"), false, "customer.nickname", QVariant()},
        {"key-value record", "record.total", 5, true, "record.total", 5},
        {"read-only key of a record", "record.double", 5, false, "record.double", dec("10")},
        {"missing step", "nowhere.city", 1, false, "nowhere", QVariant()},
        {"invalid value removes the key", "party.phone", QVariant(), true, "party.phone", QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KVC::setValueForKeyPath(document, c.value, QString::fromLatin1(c.path)), c.ok);
        EXPECT_EQ(KVC::valueForKeyPath(document, QString::fromLatin1(c.readBack)), c.expected);
    }
    EXPECT_EQ(contact.name(), QStringLiteral("Grace"));
    EXPECT_EQ(shared->m_data.value(QStringLiteral("total")), 5);
    // An invalid value removes the key rather than storing an invalid QVariant, which the
    // read-back alone could not tell apart.
    EXPECT_FALSE(document.toMap().value(QStringLiteral("party")).toMap().contains(QStringLiteral("phone")));
}

TEST(KeyValueCoding, UnwrapFindsTheConcreteClass)
{
    const QVariant wrapped = record({{QStringLiteral("a"), 1}});
    // unwrap gives back the concrete Record, and nullptr for a variant that holds no record.
    EXPECT_NE(KVC::unwrap<Record>(wrapped), nullptr);
    EXPECT_EQ(KVC::unwrap<Record>(QVariant(1)), nullptr);
    EXPECT_FALSE(KVC::wrap(nullptr).isValid());
}

} // namespace

#include "KeyValueCodingTest.moc"
