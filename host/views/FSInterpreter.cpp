/*
 * Builds a read-only tree window over arbitrary QVariant values and opens each item lazily.
 * browse() adds one top-level item per object, and addItem() writes the key, a one-line
 * description and the type name, then stores the value under ValueRole. Expanding an item calls
 * fillItem(), which asks childrenOfValue() for the value's parts and adds them the same way. It
 * marks the item with FilledRole so that it is filled only once. The helpers in the anonymous
 * namespace decide how a value is recognised: record first, then dictionary, list or QObject
 * pointer.
 */
#include "FSInterpreter.h"

#include "DLPObject.h"
#include "DLRecordFormatting.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "KeyValueCoding.h"
#include "WindowPlacement.h"

#include <QHeaderView>
#include <QMetaProperty>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data roles on column 0: the value an item shows, and whether its children have been made.
// Both sit above Qt::UserRole so they do not clash with the text or tooltip roles.
const int ValueRole = Qt::UserRole + 1;
const int FilledRole = Qt::UserRole + 2;
// Object name of the tree, set in browse() and searched for by treeOfWindow().
const QString TreeName = QStringLiteral("objectBrowserTree");

// Used as a test throughout: a non-null result means the value is handled as a record, and records
// are checked before any other kind.
std::shared_ptr<DLPObject> recordOf(const QVariant &value)
{
    return KVC::unwrap<DLPObject>(value);
}

// The flag check limits value<QObject *>() to variants holding a pointer to a QObject type, so a
// string or number never yields an object.
QObject *qobjectOf(const QVariant &value)
{
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject) ? value.value<QObject *>()
                                                                          : nullptr;
}

// counted(1, "entry", "entries") gives "1 entry"; counted(0, ...) and counted(3, ...) give "0
// entries" and "3 entries".
QString counted(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// Without reading what it holds: a record's relationships may need fetches.
bool opensOut(const QVariant &value)
{
    // Records and objects always get an arrow, even if they turn out to have nothing to show;
    // fillItem then removes it.
    if (recordOf(value) || qobjectOf(value))
        return true;
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    case QMetaType::QVariantHash:
        return !value.toHash().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return !value.toList().isEmpty();
    default:
        return false;
    }
}
} // namespace

// Function-local static: made on first call, then the same instance for the rest of the process.
FSInterpreter &FSInterpreter::interpreter()
{
    static FSInterpreter shared;
    return shared;
}

QWidget *FSInterpreter::browse(const QVariantList &objects)
{
    // Top-level window with no parent; WA_DeleteOnClose frees the window, its tree and every item
    // when the user closes it.
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromLatin1(WindowTitle));
    auto *tree = new QTreeWidget(window);
    tree->setObjectName(TreeName);
    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("Key"), tr("Value"), tr("Type")});
    tree->setAlternatingRowColors(true);
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    tree->setColumnWidth(0, 200);
    // The tree is the connection's context, so the connection goes away with the tree.
    connect(tree, &QTreeWidget::itemExpanded, tree, [](QTreeWidgetItem *item) { fillItem(item); });
    for (int i = 0; i < objects.size(); ++i)
        addItem(nullptr, tree, QString::number(i), objects.at(i));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    setInitialWindowSize(window, QSize(640, 420));
    showWindowOnScreen(window);
    return window;
}

QTreeWidget *FSInterpreter::treeOfWindow(QWidget *window)
{
    return window ? window->findChild<QTreeWidget *>(TreeName) : nullptr;
}

void FSInterpreter::addItem(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &key,
                            const QVariant &value)
{
    // Only one of parent and tree is used: a non-null parent makes a child item, otherwise the
    // item goes at the top level of tree.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, key);
    item->setText(1, describeValue(value));
    // The tooltip repeats the full description for when the Value column cuts it short.
    item->setToolTip(1, item->text(1));
    item->setText(2, typeNameOfValue(value));
    item->setData(0, ValueRole, value);
    // Opened out on demand: the arrow shows now, the children come on first expansion.
    if (opensOut(value))
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void FSInterpreter::fillItem(QTreeWidgetItem *item)
{
    // Without this flag, expanding, collapsing and expanding again would add a second set of
    // children.
    if (item->data(0, FilledRole).toBool())
        return;
    item->setData(0, FilledRole, true);
    for (const auto &[key, value] : childrenOfValue(item->data(0, ValueRole)))
        addItem(item, nullptr, key, value);
    // From here on the arrow follows the real children, so a value with nothing to show loses its
    // arrow after the first expansion.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QList<QPair<QString, QVariant>> FSInterpreter::childrenOfValue(const QVariant &value)
{
    QList<QPair<QString, QVariant>> children;
    // Order for a record: schema attributes, then relationships, then custom values in the key
    // order QVariantMap keeps.
    if (const auto record = recordOf(value)) {
        const EntityDescription &entity = record->entity();
        for (const AttributeDescription &attribute : entity.attributes())
            children.append({attribute.name, record->valueForKey(attribute.name)});
        for (const RelationshipDescription &relationship : entity.relationships())
            children.append({relationship.name, record->valueForKey(relationship.name)});
        const QVariantMap custom = record->customValues();
        for (auto it = custom.cbegin(); it != custom.cend(); ++it)
            children.append({it.key(), it.value()});
        return children;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        // QVariantMap iterates in key order already, so no sort is needed here, unlike the hash
        // below.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            children.append({it.key(), it.value()});
        return children;
    }
    case QMetaType::QVariantHash: {
        // In key order, as a dictionary shows.
        const QVariantHash hash = value.toHash();
        QStringList keys = hash.keys();
        keys.sort();
        for (const QString &key : std::as_const(keys))
            children.append({key, hash.value(key)});
        return children;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        for (int i = 0; i < list.size(); ++i)
            children.append({QStringLiteral("[%1]").arg(i), list.at(i)});
        return children;
    }
    default:
        break;
    }
    // Only reached for values that none of the cases above took. Every property of the object's
    // meta-object, inherited ones included, is read in declaration order, so QObject's
    // "objectName" comes first.
    if (QObject *object = qobjectOf(value)) {
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            children.append({QString::fromLatin1(property.name()), property.read(object)});
        }
    }
    return children;
}

QString FSInterpreter::describeValue(const QVariant &value)
{
    // An invalid variant, with no type at all, reads as "nil"; a valid but null one is handled
    // further down.
    if (!value.isValid())
        return QStringLiteral("nil");
    if (const auto record = recordOf(value)) {
        // A record reads as entity, primary key and display name; for example, entity "Contact"
        // with key 42 gives "Contact 42: " followed by its display name.
        return QStringLiteral("%1 %2: %3")
            .arg(record->entityName(), record->primaryKeyValue().toString(),
                 DLRecordFormatting::displayName(record));
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return counted(value.toMap().size(), "entry", "entries");
    case QMetaType::QVariantHash:
        return counted(value.toHash().size(), "entry", "entries");
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return counted(value.toList().size(), "element", "elements");
    case QMetaType::QDateTime:
        // ISO 8601 text.
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::QByteArray:
        return counted(value.toByteArray().size(), "byte", "bytes");
    default:
        break;
    }
    // Decimal is a custom metatype, so it cannot be a case in the switch on typeId.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (QObject *object = qobjectOf(value)) {
        return object
            ? QStringLiteral("%1 \"%2\"")
                  .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName())
            : QStringLiteral("nil");
    }
    if (value.isNull())
        return QStringLiteral("null");
    // Anything else goes through the record formatter's display string.
    return DLRecordFormatting::displayString(value);
}

QString FSInterpreter::typeNameOfValue(const QVariant &value)
{
    // Records show their entity's class name, objects the class of the actual object, and other
    // values the variant's type name; an invalid variant has an empty type.
    if (const auto record = recordOf(value))
        return record->entity().className();
    if (QObject *object = qobjectOf(value))
        return QString::fromLatin1(object->metaObject()->className());
    return value.isValid() ? QString::fromLatin1(value.typeName()) : QString();
}
