/*
 * Keeps a JSON dictionary, or a base64 property-list archive, as text in a connector-map row's
 * foreign-ID or foreign-database field. Plain reads and writes go through
 * zvbrJSONDictionaryFromText and zvbrJSONTextFromDictionary, which turn any failure into an empty
 * dictionary or a false return. Edits that other users' saves must not undo are wrapped by
 * editedText into a SaveMerge. editOnSave applies the edit now and hands setStoredValue the edited
 * text together with that merge. editNow passes the merge to the context's mergeAttributeNow
 * instead. The merge and keep-value functions build their edits on these two.
 */
#include "GWConnectorMap+ZVKF.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "Json.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "PropertyList.h"

QVariantMap zvbrJSONDictionaryFromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Parse errors are logged with the byte offset reported by the parser; the caller still gets
    // an empty dictionary.
    const Json::ParseResult parsed = Json::parseText(text);
    if (!parsed.ok()) {
        HLOG(QStringLiteral("error: %1 (at byte %2)").arg(parsed.error).arg(parsed.offset));
        return {};
    }
    // Valid JSON that is an array, number or string is not logged but still reads as empty, so
    // callers get a dictionary either way.
    if (parsed.value.metaType().id() != QMetaType::QVariantMap)
        return {};
    return parsed.value.toMap();
}

bool zvbrJSONTextFromDictionary(const QVariantMap &dictionary, QString *text)
{
    QString error;
    const QByteArray bytes = Json::serialize(dictionary, &error);
    // An empty serialisation counts as a failure too, with its own message when the serialiser
    // gave none; *text is left untouched in both cases.
    if (!error.isEmpty() || bytes.isEmpty()) {
        HLOG(QStringLiteral("error: %1").arg(error.isEmpty() ? QStringLiteral("no JSON written") : error));
        return false;
    }
    *text = QString::fromUtf8(bytes);
    return true;
}

QVariantMap zvbrJSONDictionaryForForeignID(const GWConnectorMap &map)
{
    return zvbrJSONDictionaryFromText(map.foreignID());
}

bool setZvbrJSONDictionaryForForeignID(GWConnectorMap &map, const QVariantMap &dictionary)
{
    QString text;
    // The field is set only after serialisation succeeded, so a dictionary that cannot be written
    // leaves the old text in place.
    if (!zvbrJSONTextFromDictionary(dictionary, &text))
        return false;
    map.setForeignID(text);
    return true;
}

namespace {

// Any attribute other than exactly "foreignID" is read from the foreign-database field, so the
// attribute strings passed below must match these names.
bool isForeignID(const QString &attribute)
{
    return attribute == QLatin1String("foreignID");
}

// The text `edit` makes of a stored text; the stored text when the result cannot be written.
DLPObject::SaveMerge editedText(const std::function<void(QVariantMap &)> &edit)
{
    // Turns a stored field value into its replacement by parsing it, applying the same edit and
    // serialising again. Example: stored text for {a:1} and an edit inserting b=2 give the text
    // for {a:1,b:2}. The edit is captured by copy, so it outlives this call.
    return [edit](const QVariant &stored) {
        QVariantMap dictionary = zvbrJSONDictionaryFromText(stored.toString());
        edit(dictionary);
        QString text;
        // When the edited dictionary cannot be written, the merge returns the stored value
        // unchanged instead of an empty text.
        return zvbrJSONTextFromDictionary(dictionary, &text) ? QVariant(text) : stored;
    };
}

// The edit of zvbrEditJSONDictionaryOnSave, for either field.
std::optional<QVariantMap> editOnSave(GWConnectorMap &map, const QString &attribute,
                                      const std::function<void(QVariantMap &)> &edit)
{
    // The edit runs once here on the row's in-memory text, both to check that the result
    // serialises and to give the caller the dictionary now.
    QVariantMap edited = zvbrJSONDictionaryFromText(isForeignID(attribute) ? map.foreignID() : map.foreignDatabase());
    edit(edited);
    QString text;
    if (!zvbrJSONTextFromDictionary(edited, &text))
        return std::nullopt;
    // setStoredValue receives the edited text for now and the merge built from the same edit for
    // the stored value later.
    map.setStoredValue(attribute, text, editedText(edit));
    return edited;
}

// The edit of zvbrEditJSONDictionaryNow, for either field.
std::optional<QVariantMap> editNow(GWConnectorMap &map, const QString &attribute,
                                   const std::function<void(QVariantMap &)> &edit)
{
    DLPObjectContext *context = map.objectContext();
    // A row outside any object context has nowhere to commit to, so nothing is edited and nullopt
    // is returned.
    if (!context) {
        HLOG(QStringLiteral("error: the row is in no object context"));
        return std::nullopt;
    }
    // An empty result from mergeAttributeNow is passed on as nullopt.
    const auto stored
        = context->mergeAttributeNow(map.shared_from_this(), attribute, editedText(edit));
    if (!stored)
        return std::nullopt;
    // The dictionary returned is parsed from the stored text that mergeAttributeNow reports, not
    // from the row's own field.
    return zvbrJSONDictionaryFromText(stored->toString());
}

std::optional<QVariantMap> mergeChangedKeys(GWConnectorMap &map, const QString &attribute, const QVariantMap &base,
                                            const QVariantMap &mine)
{
    // Only differing keys are replayed, so keys another user changed and this one did not stay as
    // stored. Example: base {a:1,b:2}, mine {a:1,b:3,c:4} gives {b:3,c:4}.
    const QVariantMap changes = zvbrChangedKeys(base, mine);
    // With nothing changed, no merge is registered and the row's current dictionary is returned as
    // read.
    if (changes.isEmpty())
        return zvbrJSONDictionaryFromText(isForeignID(attribute) ? map.foreignID() : map.foreignDatabase());
    return editOnSave(map, attribute, [changes](QVariantMap &dictionary) { zvbrApplyChangedKeys(dictionary, changes); });
}

QVariant keepValueNow(GWConnectorMap &map, const QString &attribute, const QString &key,
                      const QVariant &value, const std::function<bool(const QVariant &)> &isSet)
{
    // The default goes in only when isSet rejects what is stored under the key, so a value another
    // user stored first wins over `value`.
    const auto stored = editNow(map, attribute, [&](QVariantMap &dictionary) {
        if (!isSet(dictionary.value(key)))
            dictionary.insert(key, value);
    });
    if (!stored)
        return {};
    // The value is read back from the stored dictionary. Example: isSet accepting only non-empty
    // strings and a default of "" store "" but return an invalid QVariant.
    const QVariant kept = stored->value(key);
    return isSet(kept) ? kept : QVariant();
}

} // namespace

std::optional<QVariantMap> zvbrMergeChangedKeysIntoForeignID(GWConnectorMap &map, const QVariantMap &base,
                                                             const QVariantMap &mine)
{
    return mergeChangedKeys(map, QStringLiteral("foreignID"), base, mine);
}

std::optional<QVariantMap> zvbrMergeChangedKeysIntoForeignDatabase(GWConnectorMap &map, const QVariantMap &base,
                                                                   const QVariantMap &mine)
{
    return mergeChangedKeys(map, QStringLiteral("foreignDatabase"), base, mine);
}

std::optional<QVariantMap> zvbrEditForeignIDOnSave(GWConnectorMap &map,
                                                   const std::function<void(QVariantMap &dictionary)> &edit)
{
    return editOnSave(map, QStringLiteral("foreignID"), edit);
}

std::optional<QVariantMap> zvbrEditForeignDatabaseOnSave(GWConnectorMap &map,
                                                         const std::function<void(QVariantMap &dictionary)> &edit)
{
    return editOnSave(map, QStringLiteral("foreignDatabase"), edit);
}

std::optional<QVariantMap>
zvbrEditForeignIDNow(GWConnectorMap &map, const std::function<void(QVariantMap &dictionary)> &edit)
{
    return editNow(map, QStringLiteral("foreignID"), edit);
}

std::optional<QVariantMap>
zvbrEditForeignDatabaseNow(GWConnectorMap &map,
                           const std::function<void(QVariantMap &dictionary)> &edit)
{
    return editNow(map, QStringLiteral("foreignDatabase"), edit);
}

QVariant zvbrKeepForeignIDValueNow(GWConnectorMap &map, const QString &key, const QVariant &value,
                                   const std::function<bool(const QVariant &stored)> &isSet)
{
    return keepValueNow(map, QStringLiteral("foreignID"), key, value, isSet);
}

QVariant zvbrKeepForeignDatabaseValueNow(GWConnectorMap &map, const QString &key,
                                         const QVariant &value,
                                         const std::function<bool(const QVariant &stored)> &isSet)
{
    return keepValueNow(map, QStringLiteral("foreignDatabase"), key, value, isSet);
}

QVariantMap zvbrJSONDictionaryForForeignDatabase(const GWConnectorMap &map)
{
    return zvbrJSONDictionaryFromText(map.foreignDatabase());
}

bool setZvbrJSONDictionaryForForeignDatabase(GWConnectorMap &map, const QVariantMap &dictionary)
{
    QString text;
    if (!zvbrJSONTextFromDictionary(dictionary, &text))
        return false;
    map.setForeignDatabase(text);
    return true;
}

QVariant zvbrNSCodingForeignDatabase(const GWConnectorMap &map)
{
    const QString text = map.foreignDatabase();
    if (text.isEmpty())
        return {};
    // Decoding aborts on any character that is not base64, so such a field reads as invalid rather
    // than as a partly decoded archive.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    // A decoded archive that PropertyList::read rejects also gives an invalid value.
    const auto result = PropertyList::read(*decoded);
    return result.ok() ? result.value : QVariant();
}

bool setZvbrNSCodingForeignDatabase(GWConnectorMap &map, const QVariant &value)
{
    QString error;
    const QByteArray archive = PropertyList::write(value, &error);
    // An empty archive counts as a failure: the error is logged and the field keeps its old text.
    if (archive.isEmpty()) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    // Base64 output is ASCII, so the Latin-1 conversion loses nothing and the toLatin1 in the
    // reader reverses it.
    map.setForeignDatabase(QString::fromLatin1(archive.toBase64()));
    return true;
}
