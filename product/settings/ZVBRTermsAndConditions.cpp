/*
 * Stores named terms-and-conditions texts in a shared configuration record store keyed by
 * "termsAndConditionsID", with ID lookups and list queries loading entries afresh and sorting them
 * by display order. The text is kept as an HTML string: the setter converts a
 * QTextDocumentFragment to HTML and the getter parses a fragment back from it. Both directions
 * pass through withoutFragmentMarkers, so the Qt fragment markers never stay in the stored string
 * or reach the parser. A missing text is a null string on reading and an invalid QVariant on
 * writing.
 */
#include "ZVBRTermsAndConditions.h"

#include "ZVBRConfigurationRecordStore.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString ActiveKey = QStringLiteral("active");
const QString HTMLKey = QStringLiteral("termsAndConditionsHTMLString");

const ZVBRConfigurationRecordStore &termsStore()
{
    // Built once on first use and shared by every terms object and static query; KeyCount is this
    // store's next-ID rule.
    static const ZVBRConfigurationRecordStore store(ZVBRTermsAndConditions::TermsAndConditionsDataKey,
                                                    "termsAndConditionsID",
                                                    ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

// Qt marks an exported fragment's text with these comments, and its importer then keeps only
// what lies between them: a list or paragraph format around the whole text would be lost on
// reading. The stored text is a whole document, so the markers are dropped.
QString withoutFragmentMarkers(QString html)
{
    html.remove(QStringLiteral("<!--StartFragment-->"));
    html.remove(QStringLiteral("<!--EndFragment-->"));
    return html;
}

} // namespace

ZVBRTermsAndConditions::ZVBRTermsAndConditions()
    : ZVBRConfigurationRecord(termsStore(), nullptr)
{ }

ZVBRTermsAndConditions::ZVBRTermsAndConditions(std::shared_ptr<QVariantMap> objectData)
    : ZVBRConfigurationRecord(termsStore(), std::move(objectData))
{ }

ZVBRTermsAndConditions::ZVBRTermsAndConditions(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(termsStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRTermsAndConditions> ZVBRTermsAndConditions::termsAndConditionsWithID(const QVariant &id)
{
    // Whatever keyForID gives, even an empty key, goes straight to entryForKey, so a bad or
    // missing ID still yields a record and never nullptr.
    return std::make_shared<ZVBRTermsAndConditions>(termsStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(id)));
}

qint64 ZVBRTermsAndConditions::nextTermsAndConditionsID()
{
    return termsStore().nextID();
}

QList<std::shared_ptr<ZVBRTermsAndConditions>> ZVBRTermsAndConditions::allTermsAndConditions()
{
    QList<std::shared_ptr<ZVBRTermsAndConditions>> records;
    for (const QVariantMap &entry : termsStore().entries())
        records.append(std::make_shared<ZVBRTermsAndConditions>(entry));
    sortByDisplayOrder(records);
    return records;
}

QList<std::shared_ptr<ZVBRTermsAndConditions>> ZVBRTermsAndConditions::activeTermsAndConditions()
{
    return activeOnly(allTermsAndConditions());
}

QString ZVBRTermsAndConditions::name() const
{
    return stringValue(NameKey);
}
void ZVBRTermsAndConditions::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
qint64 ZVBRTermsAndConditions::displayOrder() const
{
    return intValue(DisplayOrderKey, 0);
}
void ZVBRTermsAndConditions::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
bool ZVBRTermsAndConditions::active() const
{
    return boolValue(ActiveKey, true);
}
void ZVBRTermsAndConditions::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

QString ZVBRTermsAndConditions::termsAndConditionsHTMLString() const
{
    const QVariant value = valueForKey(HTMLKey);
    // Only a value stored as a QString counts; any other type, or no value, gives a null QString,
    // which the getter below reads as no text.
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

std::optional<QTextDocumentFragment> ZVBRTermsAndConditions::termsAndConditionsString() const
{
    const QString html = termsAndConditionsHTMLString();
    // isNull rather than isEmpty: a stored empty string still gives an empty fragment, while no
    // stored value gives nullopt.
    if (html.isNull())
        return std::nullopt;
    return QTextDocumentFragment::fromHtml(withoutFragmentMarkers(html));
}

void ZVBRTermsAndConditions::setTermsAndConditionsString(const std::optional<QTextDocumentFragment> &text)
{
    // nullopt stores an invalid QVariant under the key; a fragment's toHtml output is stripped of
    // its markers first, for the same reason as on reading.
    setValueForKey(text ? QVariant(withoutFragmentMarkers(text->toHtml())) : QVariant(), HTMLKey);
}

bool ZVBRTermsAndConditions::saveChanges()
{
    return saveRecord();
}
