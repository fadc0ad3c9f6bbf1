#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The host's menu manager: plug-ins register actions for kinds of host records, and the host
// offers each in the menu of a selection of such records and sends it to its target.
//
// An action record is a dictionary: "DisplayString" (menu title), "ItemDescription",
// "Target" (the QObject that receives the action), "SelectorName" (the action, an
// Objective-C style name such as "createInvoiceFromObjects:"; the target's invokable method
// of its first part is called), "ApplicableObjectTypeClassnames" (host class names such as
// "GWOpportunity"), "MultipleObjectTypesPerAction" and "AlwaysValidates" (booleans),
// "MenuItemType" ("Normal"; "SeparatorItem" for a separator).
class MCMenuManager
{
public:
    static constexpr const char *DisplayStringKey = "DisplayString";
    static constexpr const char *ItemDescriptionKey = "ItemDescription";
    static constexpr const char *TargetKey = "Target";
    static constexpr const char *SelectorNameKey = "SelectorName";
    static constexpr const char *ApplicableClassNamesKey = "ApplicableObjectTypeClassnames";
    static constexpr const char *MultipleObjectTypesKey = "MultipleObjectTypesPerAction";
    static constexpr const char *AlwaysValidatesKey = "AlwaysValidates";
    static constexpr const char *MenuItemTypeKey = "MenuItemType";
    static constexpr const char *NormalItemType = "Normal";
    static constexpr const char *SeparatorItemType = "SeparatorItem";

    static MCMenuManager &sharedMenuManager();

    // Appends the actions in order. A normal action without a display string, a selector
    // name or a target is refused (logged); so is one whose selector the target already
    // has registered, so a plug-in registering twice shows its action once.
    void registerMenuItemActions(const QVariantList &actions);
    // Every registered action, in registration order, the target as a QObject pointer
    // (null once the target is gone).
    QVariantList menuItemActions() const;
    // The actions offered for a selection of records of these classes (one entry per
    // record): an action applies when it names every record's class, and to records of
    // several classes at once only when it allows multiple object types. Actions whose target
    // is gone are left out; separators between offered actions are kept.
    QVariantList menuItemActionsForObjectClassNames(const QStringList &classNames) const;
    // Whether the offered action may be chosen: always when it always validates, else when
    // its target's invokable "validateMenuItemAction" (QVariantMap action, QVariantList
    // objects) answers true, or has no such method.
    bool validateMenuItemAction(const QVariantMap &action, const QVariantList &objects) const;
    // Sends the action to its target with the selected records (the target's invokable
    // method named by the selector's first part, taking the QVariantList of records, or
    // nothing). False when the target is gone or has no such method.
    bool performMenuItemAction(const QVariantMap &action, const QVariantList &objects) const;
    // The method name a selector name calls ("createInvoice:from:" gives "createInvoice").
    static QByteArray methodNameForSelectorName(const QString &selectorName);

    void removeAllMenuItemActions();

private:
    struct Action
    {
        QVariantMap record; // without the target
        QPointer<QObject> target;
    };
    QVariantMap recordOf(const Action &action) const;
    QList<Action> m_actions;
};
