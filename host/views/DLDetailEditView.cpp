/*
 * Builds a form from a detail-edit configuration map and keeps it in step with one record.
 * buildForm creates one editor per configured field, reloadFromModel fills each editor through
 * loadField, and commitField writes an editor's content back when it finishes editing. Line edits
 * commit on editingFinished, date fields on their action signal, combo boxes on activated, and
 * plain-text edits on focus-out through eventFilter. Fields with a Relationship read and write a
 * related record found by targetRecord, which creates that record only when a changed value must
 * be stored. While m_loading is set, commits do nothing; each successful write emits recordEdited.
 */
#include "DLDetailEditView.h"

#include "DateField.h"

#include "CalendarDay.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLRecordFormatting.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "MCDetailEditView.h"
#include "NumberReader.h"
#include "OrderedVariantMap.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

enum class FieldType { Text, Multiline, Integer, Decimal, Percent, Date, Choice, ToOne, Custom };

// Maps the configuration's Type string to a kind. Any unknown or missing name gives Text, so that
// field gets a plain line edit.
FieldType fieldTypeNamed(const QString &name)
{
    static const QHash<QString, FieldType> types{
        {QStringLiteral("text"), FieldType::Text},       {QStringLiteral("multiline"), FieldType::Multiline},
        {QStringLiteral("integer"), FieldType::Integer}, {QStringLiteral("decimal"), FieldType::Decimal},
        {QStringLiteral("percent"), FieldType::Percent}, {QStringLiteral("date"), FieldType::Date},
        {QStringLiteral("choice"), FieldType::Choice},   {QStringLiteral("toOne"), FieldType::ToOne},
        {QStringLiteral("custom"), FieldType::Custom}};
    return types.value(name, FieldType::Text);
}

// Sentinel for "no date". Date editors use it as their minimum and show the special text " " for
// it, so a field without a date appears blank, and commitField turns it back into an empty value.
const QDate NoDate(1900, 1, 1);

bool isEmptyValue(const QVariant &value)
{
    // A value counts as empty when it is invalid, null, or formats to an empty string, so an empty
    // QString and a missing value compare alike.
    return !value.isValid() || value.isNull() || DLRecordFormatting::displayString(value).isEmpty();
}

// Whether writing `value` would change nothing: both empty, or equal (decimals by value).
bool sameValue(const QVariant &current, const QVariant &value)
{
    // Example: a null current value and an empty string are both empty, so nothing is written. One
    // empty value and one non-empty value always count as a change.
    if (isEmptyValue(current) || isEmptyValue(value))
        return isEmptyValue(current) && isEmptyValue(value);
    const auto decimalType = QMetaType::fromType<Decimal>();
    // Two Decimal values are compared with Decimal's own equality rather than QVariant equality.
    if (current.metaType() == decimalType && value.metaType() == decimalType)
        return current.value<Decimal>() == value.value<Decimal>();
    return current == value;
}

} // namespace

// One configured field: its configuration map, the record key it edits, the optional to-many
// relationship whose default record holds that key, its kind and its editor. The editor is owned
// through the form layout's widget, not by the Field.
struct DLDetailEditView::Field
{
    QVariantMap description;
    QString key;
    QString relationship;
    FieldType type = FieldType::Text;
    QWidget *editor = nullptr;
    // "toOne": the records offered, in the order of the combo box after its "None".
    QList<std::shared_ptr<DLPObject>> choices;
};

DLDetailEditView *DLDetailEditView::detailEditItemForConfigurationIdentifier(const QString &identifier,
                                                                             DLPObjectContext *objectContext)
{
    // Looks the identifier up in MCDetailEditView's shared configurations. The caller owns the
    // returned widget, which has no parent.
    const QVariant configuration = MCDetailEditView::detailEditConfiguration().value(identifier);
    if (!configuration.isValid())
        return nullptr;
    return new DLDetailEditView(configuration.toMap(), objectContext);
}

DLDetailEditView::DLDetailEditView(const QVariantMap &configuration, DLPObjectContext *objectContext,
                                   QWidget *parent)
    : QWidget(parent)
    , m_configuration(configuration)
    , m_context(objectContext)
{
    // The form is built once, here. The view stays disabled until setModel gives it a record.
    buildForm();
}

DLDetailEditView::~DLDetailEditView()
{
    // A window closed with the focus in a field ends its editing as the fields go: nothing is
    // left to write it to.
    for (const auto &field : m_fields) {
        if (field->editor) {
            // Cuts the editors' signal connections and focus filter to this view, so no editor
            // event during teardown reaches commitField.
            field->editor->disconnect(this);
            field->editor->removeEventFilter(this);
        }
    }
}

QString DLDetailEditView::configurationIdentifier() const
{
    return m_configuration.value(QStringLiteral("Identifier")).toString();
}

QString DLDetailEditView::entityName() const
{
    return m_configuration.value(QStringLiteral("Entity")).toString();
}

void DLDetailEditView::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel();
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.35);
    font.setBold(true);
    m_title->setFont(font);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);
    m_form = new QFormLayout();
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(m_form);
    // The stretch keeps the rows at the top when the widget is taller than the form.
    layout->addStretch(1);

    // Each entry of Fields is a map. Entries without a Key are skipped, so the form can have fewer
    // rows than entries.
    for (const QVariant &value : m_configuration.value(QStringLiteral("Fields")).toList()) {
        auto field = std::make_unique<Field>();
        field->description = value.toMap();
        field->key = field->description.value(QStringLiteral("Key")).toString();
        if (field->key.isEmpty())
            continue;
        field->relationship = field->description.value(QStringLiteral("Relationship")).toString();
        field->type = fieldTypeNamed(field->description.value(QStringLiteral("Type")).toString());
        field->editor = createEditor(*field);
        // Object names are the keys, so an editor can also be found by name with findChild.
        field->editor->setObjectName(field->key);
        QString label = field->description.value(QStringLiteral("Label")).toString();
        // A row is labelled "Label:" when a label is given; otherwise it shows the bare key with
        // no colon.
        m_form->addRow(label.isEmpty() ? field->key : label + QLatin1Char(':'), field->editor);
        m_fields.push_back(std::move(field));
    }
    setEnabled(false); // until there is a record
}

QWidget *DLDetailEditView::createEditor(Field &field)
{
    // The key is copied into each lambda, so each connection finds its field by name when it
    // fires.
    const QString key = field.key;
    switch (field.type) {
    case FieldType::Multiline: {
        auto *edit = new QPlainTextEdit();
        // Tab moves the focus instead of inserting a tab character, so leaving the field triggers
        // the focus-out commit.
        edit->setTabChangesFocus(true);
        edit->setMaximumHeight(110);
        // QPlainTextEdit has no editingFinished signal, so eventFilter commits it on focus-out
        // instead.
        edit->installEventFilter(this);
        return edit;
    }
    case FieldType::Date: {
        auto *edit = new DateField();
        edit->setCalendarPopup(true);
        edit->setMinimumDate(NoDate);
        edit->setSpecialValueText(QStringLiteral(" "));
        connect(edit, &DateField::action, this, [this, key] { commitField(key); });
        return edit;
    }
    case FieldType::Choice: {
        auto *combo = new QComboBox();
        // Index 0 is an empty item with invalid data and stands for no choice. The configured
        // choices follow, each carrying its Value as item data.
        combo->addItem(QString(), QVariant());
        for (const QVariant &choice : field.description.value(QStringLiteral("Choices")).toList()) {
            const QVariantMap map = choice.toMap();
            combo->addItem(map.value(QStringLiteral("Title")).toString(), map.value(QStringLiteral("Value")));
        }
        connect(combo, &QComboBox::activated, this, [this, key] { commitField(key); });
        return combo;
    }
    case FieldType::ToOne: {
        // The items are filled from the context on every load by fillRecordChoices.
        auto *combo = new QComboBox();
        connect(combo, &QComboBox::activated, this, [this, key] { commitField(key); });
        return combo;
    }
    default: {
        auto *edit = new QLineEdit();
        // Text, Custom and all numeric kinds get a line edit; only the numeric kinds are
        // right-aligned.
        if (field.type == FieldType::Integer || field.type == FieldType::Decimal
            || field.type == FieldType::Percent)
            edit->setAlignment(Qt::AlignRight);
        connect(edit, &QLineEdit::editingFinished, this, [this, key] { commitField(key); });
        return edit;
    }
    }
}

bool DLDetailEditView::eventFilter(QObject *watched, QEvent *event)
{
    // Only plain-text editors install this filter. The event is passed on, not consumed.
    if (event->type() == QEvent::FocusOut) {
        for (const auto &field : m_fields) {
            if (field->editor == watched)
                commitField(field->key);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DLDetailEditView::setModel(const std::shared_ptr<DLPObject> &model)
{
    m_model = model;
    reloadFromModel();
}

void DLDetailEditView::setEditable(bool editable)
{
    // Text and date editors become read-only, so their content can still be selected. Combo boxes
    // have no read-only mode and are disabled instead. commitField also refuses to write while the
    // view is not editable.
    m_editable = editable;
    for (const auto &field : m_fields) {
        if (auto *line = qobject_cast<QLineEdit *>(field->editor))
            line->setReadOnly(!editable);
        else if (auto *text = qobject_cast<QPlainTextEdit *>(field->editor))
            text->setReadOnly(!editable);
        else if (auto *date = qobject_cast<QDateEdit *>(field->editor))
            date->setReadOnly(!editable);
        else
            field->editor->setEnabled(editable);
    }
}

QStringList DLDetailEditView::fieldKeys() const
{
    QStringList keys;
    for (const auto &field : m_fields)
        keys << field->key;
    return keys;
}

QWidget *DLDetailEditView::editorForKey(const QString &key) const
{
    for (const auto &field : m_fields) {
        if (field->key == key)
            return field->editor;
    }
    return nullptr;
}

QString DLDetailEditView::displayedTextForKey(const QString &key) const
{
    QWidget *editor = editorForKey(key);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
        return text->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText();
    if (auto *date = qobject_cast<QDateEdit *>(editor))
        return date->date() == NoDate ? QString() : QLocale().toString(date->date(), QLocale::ShortFormat);
    return QString();
}

void DLDetailEditView::reloadFromModel()
{
    // The flag stays set for the whole reload, so any commit reached while the editors are filled
    // returns at once and cannot write half-loaded values.
    m_loading = true;
    // With no record the form is disabled, and the title shows the configuration's Title instead
    // of a record name.
    setEnabled(m_model != nullptr);
    m_title->setText(m_model ? DLRecordFormatting::displayName(m_model)
                             : m_configuration.value(QStringLiteral("Title")).toString());
    for (const auto &field : m_fields)
        loadField(*field);
    m_loading = false;
}

std::shared_ptr<DLPObject> DLDetailEditView::targetRecord(const Field &field, bool create) const
{
    // A field without a relationship edits the record itself. With no record there is nothing to
    // look up.
    if (!m_model || field.relationship.isEmpty())
        return m_model;
    // The record's default record of the to-many relationship: flagged default, else first.
    const QList<std::shared_ptr<DLPObject>> related = m_model->toManyObjects(field.relationship);
    for (const auto &record : related) {
        if (record->valueForKey(QStringLiteral("isDefault")).toBool())
            return record;
    }
    if (!related.isEmpty())
        return related.constFirst();
    // With create false, a record that has no related records gives nullptr. loadField then shows
    // an empty value, and commitField can compare values without creating anything.
    if (!create || !m_context)
        return nullptr;
    const RelationshipDescription *relationship = m_model->entity().relationship(field.relationship);
    if (!relationship)
        return nullptr;
    // Example: when a non-empty value is committed for a relationship field whose record has no
    // related records, this creates a record of the relationship's destination entity, marks it
    // default and adds it. The next lookup then finds it by that flag.
    auto record = m_context->createObjectForEntityNamed(relationship->destination, true, true);
    if (!record)
        return nullptr;
    record->setValueForKey(true, QStringLiteral("isDefault"));
    m_model->addObjectToRelationship(field.relationship, record);
    return record;
}

void DLDetailEditView::fillRecordChoices(Field &field)
{
    auto *combo = qobject_cast<QComboBox *>(field.editor);
    // Rebuilt on every load, so records added to or deleted from the context appear. Index 0 is
    // always None, and choices[i] is shown at index i + 1.
    combo->clear();
    combo->addItem(tr("None"));
    field.choices.clear();
    if (!m_context)
        return;
    const QString destination = field.description.value(QStringLiteral("Destination")).toString();
    QList<std::shared_ptr<DLPObject>> records = m_context->objectsForEntityNamed(destination);
    // Categories say which kinds of record they are for ("forContact"...); keep those.
    if (destination == QLatin1String("Category") && m_model) {
        // Example: for a record of entity Contact the flag key is forContact. If no category has
        // that flag set, all categories are offered rather than none.
        const QString flag = QStringLiteral("for") + m_model->entityName();
        QList<std::shared_ptr<DLPObject>> matching;
        for (const auto &record : records) {
            if (record->valueForKey(flag).toBool())
                matching << record;
        }
        if (!matching.isEmpty())
            records = matching;
    }
    // Sorted by display name in locale order before the skip below, so choices keeps the same
    // order as the combo items.
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
        return DLRecordFormatting::displayName(a).localeAwareCompare(DLRecordFormatting::displayName(b)) < 0;
    });
    for (const auto &record : records) {
        // The record itself and deleted records are never offered.
        if (record == m_model || record->isDeleted())
            continue;
        combo->addItem(DLRecordFormatting::displayName(record));
        field.choices << record;
    }
}

void DLDetailEditView::loadField(Field &field)
{
    // create is false, so loading never makes a related record.
    const auto record = targetRecord(field, false);
    QVariant value;
    if (record)
        value = field.type == FieldType::Custom ? record->customValueForKey(field.key)
                                                : record->valueForKey(field.key);
    switch (field.type) {
    case FieldType::Multiline:
        qobject_cast<QPlainTextEdit *>(field.editor)->setPlainText(value.toString());
        break;
    case FieldType::Date: {
        const QDate day = CalendarDay::dayOf(value.toDateTime());
        qobject_cast<QDateEdit *>(field.editor)->setDate(day.isValid() ? day : NoDate);
        break;
    }
    case FieldType::Choice: {
        auto *combo = qobject_cast<QComboBox *>(field.editor);
        // Choice values are matched as 64-bit integers, the form commitField stores them in. A
        // null value selects the empty item. A value not among the choices makes findData return
        // -1, which is clamped to the empty item as well.
        const int index = value.isValid() && !value.isNull() ? combo->findData(value.toLongLong()) : 0;
        combo->setCurrentIndex(std::max(0, index));
        break;
    }
    case FieldType::ToOne: {
        fillRecordChoices(field);
        auto *combo = qobject_cast<QComboBox *>(field.editor);
        const auto target = record ? record->toOneObject(field.key) : nullptr;
        // A target not among the choices (deleted, filtered out, or the record itself) gives
        // indexOf -1, which becomes index 0, None.
        combo->setCurrentIndex(target ? int(field.choices.indexOf(target)) + 1 : 0);
        break;
    }
    case FieldType::Decimal:
    case FieldType::Percent: {
        // In the locale's form, as the field reads it back.
        const auto number = value.metaType() == QMetaType::fromType<Decimal>()
            ? std::optional<Decimal>(value.value<Decimal>())
            : std::nullopt;
        qobject_cast<QLineEdit *>(field.editor)
            ->setText(number ? NumberReader::plainText(*number)
                             : DLRecordFormatting::displayString(value));
        break;
    }
    default:
        qobject_cast<QLineEdit *>(field.editor)->setText(DLRecordFormatting::displayString(value));
        break;
    }
}

bool DLDetailEditView::commitField(const QString &key)
{
    // Commits are ignored while loading, with no record, or when the view is not editable; false
    // then means nothing was written.
    if (m_loading || !m_model || !m_editable)
        return false;
    // Fields are found by key, and the first field with a matching key wins.
    auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) { return f->key == key; });
    if (it == m_fields.end())
        return false;
    Field &field = **it;

    // What the editor holds, as the record keeps it.
    QVariant value;
    bool valid = true;
    switch (field.type) {
    case FieldType::Multiline:
        value = qobject_cast<QPlainTextEdit *>(field.editor)->toPlainText();
        break;
    case FieldType::Date: {
        const QDate day = qobject_cast<QDateEdit *>(field.editor)->date();
        // The form's dates are days: the same day in every time zone.
        value = day == NoDate ? QVariant() : QVariant(CalendarDay::storedDate(day));
        break;
    }
    case FieldType::Choice:
        // The empty item's invalid data stays an invalid value, which clears the key. Any other
        // data is stored as a 64-bit integer.
        value = qobject_cast<QComboBox *>(field.editor)->currentData();
        if (value.isValid())
            value = value.toLongLong();
        break;
    case FieldType::ToOne:
        // Handled below from the combo index, since a to-one value is a record rather than a
        // QVariant.
        break;
    case FieldType::Integer: {
        std::optional<Decimal> number;
        // When readField yields no number, value stays invalid, which clears the key if the text
        // was accepted.
        valid = NumberReader().readField(qobject_cast<QLineEdit *>(field.editor)->text(), &number);
        if (number) {
            // A number counts as valid only when toInt64 yields a value.
            const std::optional<qint64> integer = number->toInt64();
            valid = integer.has_value();
            if (valid)
                value = *integer;
        }
        break;
    }
    case FieldType::Decimal:
    case FieldType::Percent: {
        NumberReader reader;
        if (field.type == FieldType::Percent)
            reader.acceptingPercent();
        std::optional<Decimal> number;
        valid = reader.readField(qobject_cast<QLineEdit *>(field.editor)->text(), &number);
        if (number)
            value = QVariant::fromValue(*number);
        break;
    }
    default:
        value = qobject_cast<QLineEdit *>(field.editor)->text();
        break;
    }
    // For text the field cannot take, the editor is reloaded with the record's value. m_loading is
    // set around that reload so it cannot commit again, and the tooltip says why the entry was
    // rejected.
    if (!valid) {
        m_loading = true;
        loadField(field);
        m_loading = false;
        field.editor->setToolTip(tr("Not a number"));
        return false;
    }
    // An accepted entry clears any earlier "Not a number" tooltip.
    field.editor->setToolTip(QString());

    // Nothing changed: no write (and no empty address record made for nothing).
    const auto existing = targetRecord(field, false);
    if (field.type == FieldType::ToOne) {
        const int index = qobject_cast<QComboBox *>(field.editor)->currentIndex();
        // Index 0 (None) gives nullptr, and index i > 0 gives choices[i - 1]. The to-one is read
        // and set on the record itself, never on a related record.
        const auto target = index > 0 ? field.choices.value(index - 1) : nullptr;
        if (m_model->toOneObject(field.key) == target)
            return true;
        // A refused set returns false without emitting recordEdited.
        if (!m_model->setToOneObject(field.key, target))
            return false;
        emit recordEdited(m_model, key);
        return true;
    }
    // With no related record yet, the current value is invalid. Committing an empty editor
    // therefore matches it and returns before any record is created.
    const QVariant current = existing ? (field.type == FieldType::Custom ? existing->customValueForKey(key)
                                                                         : existing->valueForKey(key))
                                      : QVariant();
    if (sameValue(current, value))
        return true;

    // Only now, with a real change to store, may the related record be created.
    const auto record = targetRecord(field, true);
    if (!record)
        return false;
    bool written = true;
    if (field.type == FieldType::Custom)
        record->setCustomValueForKey(value.toString().isEmpty() ? QVariant() : value, key);
    else
        written = record->setValueForKey(value, key);
    // If the record refuses the value, the editor is reloaded under m_loading so it shows what the
    // record really holds.
    if (!written) {
        m_loading = true;
        loadField(field);
        m_loading = false;
        return false;
    }
    // Example: committing "name" or "lastName" refreshes the title, since the record's display
    // name may be built from such keys.
    if (field.key == QLatin1String("name") || field.key.endsWith(QLatin1String("Name")))
        m_title->setText(DLRecordFormatting::displayName(m_model));
    emit recordEdited(m_model, key);
    return true;
}
