/*
 * Keeps one shared, ordered list of plug-in menu actions and answers three questions about it:
 * which actions a selection offers, whether a chosen one validates, and how to run it.
 * Registration moves each record's target out into a QPointer, so a destroyed target reads back as
 * null instead of dangling; recordOf puts it back whenever a record leaves the manager. Validate
 * and perform take records carrying a Target key, as the listing calls return them, and reach the
 * target only through Qt's meta-object system, using the method name cut from the selector.
 */
#include "MCMenuManager.h"

#include "Logging.h"

#include <QMetaMethod>
#include <algorithm>
#include <QObject>
#include <QSet>

namespace {

// A missing or non-string MenuItemType reads as an empty string, so the record is not a separator.
bool isSeparator(const QVariantMap &record)
{
    return record.value(QString::fromLatin1(MCMenuManager::MenuItemTypeKey)).toString()
        == QLatin1String(MCMenuManager::SeparatorItemType);
}

// The index of the target's invokable method of that name taking the argument types.
int methodIndex(const QObject *target, const QByteArray &name, const QByteArray &arguments)
{
    // Normalizing the signature lets callers write the argument list with or without spaces; the
    // result is -1 when the target has no such invokable method.
    return target->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(name + '(' + arguments + ')'));
}

} // namespace

// A function-local static, built on first call, so every caller shares one list of actions.
MCMenuManager &MCMenuManager::sharedMenuManager()
{
    static MCMenuManager manager;
    return manager;
}

QByteArray MCMenuManager::methodNameForSelectorName(const QString &selectorName)
{
    // "refresh" gives "refresh", and ":" or an empty string gives an empty name, which
    // registration and perform both treat as having no selector.
    return selectorName.section(QLatin1Char(':'), 0, 0).trimmed().toLatin1();
}

void MCMenuManager::registerMenuItemActions(const QVariantList &actions)
{
    for (const QVariant &entry : actions) {
        QVariantMap record = entry.toMap();
        // take removes the target from the stored record, so the QPointer in Action is its only
        // holder; a Target that is not a QObject gives null.
        auto *target = record.take(QString::fromLatin1(TargetKey)).value<QObject *>();
        if (!record.contains(QString::fromLatin1(MenuItemTypeKey)))
            record.insert(QString::fromLatin1(MenuItemTypeKey), QString::fromLatin1(NormalItemType));
        // Separators skip the title, selector and duplicate checks and are stored with no target,
        // so any number of them may be registered.
        if (isSeparator(record)) {
            m_actions.append({record, nullptr});
            continue;
        }
        const QString title = record.value(QString::fromLatin1(DisplayStringKey)).toString();
        const QString selector = record.value(QString::fromLatin1(SelectorNameKey)).toString();
        if (title.isEmpty() || methodNameForSelectorName(selector).isEmpty() || !target) {
            HLOG(QStringLiteral("menu item action \"%1\" refused: it needs a title, a selector name and a target")
                     .arg(title));
            continue;
        }
        // A duplicate needs the same target and the identical selector string: "act:" and "act" on
        // one target are both kept.
        const bool present = std::any_of(m_actions.cbegin(), m_actions.cend(), [&](const Action &action) {
            return action.target == target
                && action.record.value(QString::fromLatin1(SelectorNameKey)).toString() == selector;
        });
        if (present) {
            HLOG(QStringLiteral("menu item action %1 is already registered for its target").arg(selector));
            continue;
        }
        m_actions.append({record, target});
    }
}

QVariantMap MCMenuManager::recordOf(const Action &action) const
{
    // The target comes back as null once the QPointer has lost it; separators come back with no
    // Target key at all.
    QVariantMap record = action.record;
    if (!isSeparator(record))
        record.insert(QString::fromLatin1(TargetKey), QVariant::fromValue<QObject *>(action.target.data()));
    return record;
}

QVariantList MCMenuManager::menuItemActions() const
{
    QVariantList records;
    for (const Action &action : m_actions)
        records.append(recordOf(action));
    return records;
}

QVariantList MCMenuManager::menuItemActionsForObjectClassNames(const QStringList &classNames) const
{
    QVariantList offered;
    if (classNames.isEmpty())
        return offered;
    // A set, so repeated names count once: two GWOpportunity records give one kind and need no
    // MultipleObjectTypesPerAction.
    const QSet<QString> kinds(classNames.cbegin(), classNames.cend());
    for (const Action &action : m_actions) {
        if (isSeparator(action.record)) {
            // Only between offered actions: never first, never two in a row.
            if (!offered.isEmpty() && !isSeparator(offered.last().toMap()))
                offered.append(recordOf(action));
            continue;
        }
        if (!action.target)
            continue;
        const QStringList applicable = action.record.value(QString::fromLatin1(ApplicableClassNamesKey)).toStringList();
        // With kinds {A, B} and an applicable list of [A], the action is left out.
        const bool appliesToAll = std::all_of(kinds.cbegin(), kinds.cend(),
                                              [&](const QString &kind) { return applicable.contains(kind); });
        const bool mixedAllowed = kinds.size() == 1
            || action.record.value(QString::fromLatin1(MultipleObjectTypesKey)).toBool();
        if (appliesToAll && mixedAllowed)
            offered.append(recordOf(action));
    }
    // A separator can still end up last when no action after it was offered, so it is dropped
    // here.
    if (!offered.isEmpty() && isSeparator(offered.last().toMap()))
        offered.removeLast();
    return offered;
}

bool MCMenuManager::validateMenuItemAction(const QVariantMap &action, const QVariantList &objects) const
{
    // This answers before the target is looked at, so such an action validates even with a null
    // target.
    if (action.value(QString::fromLatin1(AlwaysValidatesKey)).toBool())
        return true;
    QObject *target = action.value(QString::fromLatin1(TargetKey)).value<QObject *>();
    if (!target)
        return false;
    // A target without a validator accepts every selection; if the invocation itself fails, valid
    // stays false.
    if (methodIndex(target, "validateMenuItemAction", "QVariantMap,QVariantList") < 0)
        return true;
    bool valid = false;
    QMetaObject::invokeMethod(target, "validateMenuItemAction", Qt::DirectConnection, Q_RETURN_ARG(bool, valid),
                              Q_ARG(QVariantMap, action), Q_ARG(QVariantList, objects));
    return valid;
}

bool MCMenuManager::performMenuItemAction(const QVariantMap &action, const QVariantList &objects) const
{
    QObject *target = action.value(QString::fromLatin1(TargetKey)).value<QObject *>();
    const QByteArray name = methodNameForSelectorName(action.value(QString::fromLatin1(SelectorNameKey)).toString());
    // The target may have gone since the menu was built.
    const bool registered = std::any_of(m_actions.cbegin(), m_actions.cend(),
                                        [&](const Action &known) { return target && known.target == target; });
    if (!registered || name.isEmpty())
        return false;
    // The overload taking the record list wins over a parameterless method of the same name; the
    // result is whether invokeMethod succeeded.
    if (methodIndex(target, name, "QVariantList") >= 0)
        return QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection, Q_ARG(QVariantList, objects));
    if (methodIndex(target, name, QByteArray()) >= 0)
        return QMetaObject::invokeMethod(target, name.constData(), Qt::DirectConnection);
    HLOG(QStringLiteral("menu item action %1: the target has no such method").arg(QString::fromLatin1(name)));
    return false;
}

void MCMenuManager::removeAllMenuItemActions()
{
    m_actions.clear();
}
