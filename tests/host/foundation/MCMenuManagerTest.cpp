/*
 * Checks how MCMenuManager offers, validates and performs menu actions that are registered as maps
 * of string keys naming a QObject target and a selector. Receiver logs each call it gets, action
 * builds one entry, and titles reduces an offered list to its display strings for comparison. The
 * tests cover filtering by the classes of the selected records, separators, dropping actions whose
 * target was destroyed, and refusing incomplete or repeated entries.
 */
#include "MCMenuManager.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A plug-in object receiving menu actions; records what it was sent.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Logs how many objects it was given; refresh logs -1, since its selector takes no argument.
    Q_INVOKABLE void makeInvoice(const QVariantList &objects) { received << objects.size(); }
    Q_INVOKABLE void refresh() { received << -1; }
    // Refuses refresh unless exactly one object is selected; every other action passes.
    Q_INVOKABLE bool validateMenuItemAction(const QVariantMap &action, const QVariantList &objects)
    {
        return action.value(QStringLiteral("SelectorName")) != QStringLiteral("refresh") || objects.size() == 1;
    }
    QList<int> received;
};

// multiple lets the action be offered when the selection mixes classes. always set to false makes
// validation ask the target's validateMenuItemAction.
QVariantMap action(const char *title, QObject *target, const char *selector, const QStringList &classes,
                   bool multiple = false, bool always = true)
{
    return {{QStringLiteral("DisplayString"), QString::fromLatin1(title)},
            {QStringLiteral("ItemDescription"), QStringLiteral("about ") + QString::fromLatin1(title)},
            {QStringLiteral("Target"), QVariant::fromValue(target)},
            {QStringLiteral("SelectorName"), QString::fromLatin1(selector)},
            {QStringLiteral("ApplicableObjectTypeClassnames"), classes},
            {QStringLiteral("MultipleObjectTypesPerAction"), multiple},
            {QStringLiteral("AlwaysValidates"), always},
            {QStringLiteral("MenuItemType"), QStringLiteral("Normal")}};
}

QStringList titles(const QVariantList &actions)
{
    QStringList names;
    for (const QVariant &entry : actions)
        names << entry.toMap().value(QStringLiteral("DisplayString")).toString();
    return names;
}

// Has no target or selector, yet it is kept as one of the registered entries.
const QVariantMap separator{{QStringLiteral("MenuItemType"), QStringLiteral("SeparatorItem")},
                            {QStringLiteral("DisplayString"), QStringLiteral("--------------------")}};

} // namespace

TEST(MCMenuManager, OffersActionsForTheSelectedKindsOfRecords)
{
    MCMenuManager manager;
    Receiver receiver;
    manager.registerMenuItemActions(
        {action("Invoice", &receiver, "makeInvoice:", {"GWOpportunity", "GWProject"}, true),
         separator,
         action("Quote", &receiver, "makeQuote:", {"GWOpportunity"}),
         action("Refresh", &receiver, "refresh", {"GWOpportunity", "GWProject"}, false, false)});
    ASSERT_EQ(manager.menuItemActions().size(), 4);

    struct Case
    {
        const char *name;
        QStringList classes;
        QStringList offered;
    };
    // Selecting the same class twice counts as one kind. With a project selected, Quote drops out
    // but the separator stays between Invoice and Refresh. With mixed kinds only the multiple-kind
    // Invoice is left, and the separator goes with the rest.
    const QList<Case> cases{
        {"one opportunity", {"GWOpportunity"}, {"Invoice", "--------------------", "Quote", "Refresh"}},
        {"two opportunities", {"GWOpportunity", "GWOpportunity"}, {"Invoice", "--------------------", "Quote", "Refresh"}},
        {"a project: no lone separator", {"GWProject"}, {"Invoice", "--------------------", "Refresh"}},
        {"opportunity and project: only actions for several kinds", {"GWOpportunity", "GWProject"}, {"Invoice"}},
        {"a kind nobody registered for", {"GWContact"}, {}},
        {"nothing selected", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(manager.menuItemActionsForObjectClassNames(c.classes)), c.offered) << c.name;
}

TEST(MCMenuManager, SendsTheActionToItsTargetWhileTheTargetLives)
{
    MCMenuManager manager;
    auto receiver = std::make_unique<Receiver>();
    manager.registerMenuItemActions({action("Invoice", receiver.get(), "makeInvoice:", {"GWOpportunity"}),
                                     action("Refresh", receiver.get(), "refresh", {"GWOpportunity"}, false, false),
                                     action("Missing", receiver.get(), "noSuchMethod:", {"GWOpportunity"})});
    // The action with the missing method is still offered; it fails only when performed.
    const QVariantList offered = manager.menuItemActionsForObjectClassNames({"GWOpportunity"});
    ASSERT_EQ(offered.size(), 3);
    const QVariantList two{QVariant(1), QVariant(2)};

    EXPECT_TRUE(manager.validateMenuItemAction(offered.at(0).toMap(), two)) << "always validates";
    EXPECT_FALSE(manager.validateMenuItemAction(offered.at(1).toMap(), two)) << "the target says no";
    EXPECT_TRUE(manager.validateMenuItemAction(offered.at(1).toMap(), {QVariant(1)}));

    EXPECT_TRUE(manager.performMenuItemAction(offered.at(0).toMap(), two));
    // Performing does not validate again: refresh runs with two objects, which validation refused
    // just above.
    EXPECT_TRUE(manager.performMenuItemAction(offered.at(1).toMap(), two));
    EXPECT_FALSE(manager.performMenuItemAction(offered.at(2).toMap(), two)) << "no such method";
    EXPECT_EQ(receiver->received, (QList<int>{2, -1}));

    // Destroying the target makes performing fail and removes its actions from what is offered.
    receiver.reset();
    EXPECT_FALSE(manager.performMenuItemAction(offered.at(0).toMap(), two)) << "the target is gone";
    EXPECT_TRUE(manager.menuItemActionsForObjectClassNames({"GWOpportunity"}).isEmpty());
}

TEST(MCMenuManager, RefusesIncompleteAndRepeatedActions)
{
    MCMenuManager manager;
    Receiver receiver;
    manager.registerMenuItemActions({action("", &receiver, "makeInvoice:", {"GWOpportunity"}),
                                     action("No selector", &receiver, "", {"GWOpportunity"}),
                                     action("No target", nullptr, "makeInvoice:", {"GWOpportunity"}),
                                     action("Invoice", &receiver, "makeInvoice:", {"GWOpportunity"})});
    // This second registration has a new title but the same target and selector, and it is
    // refused, as are the three incomplete entries before it.
    manager.registerMenuItemActions({action("Invoice again", &receiver, "makeInvoice:", {"GWOpportunity"})});
    EXPECT_EQ(titles(manager.menuItemActions()), QStringList{"Invoice"});
    // The method name is the selector up to its first colon.
    EXPECT_EQ(MCMenuManager::methodNameForSelectorName(QStringLiteral("make:from:")), QByteArray("make"));
}

#include "MCMenuManagerTest.moc"
