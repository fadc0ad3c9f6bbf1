/*
 * Tests the alert helpers. Factory functions build Interaction::Alert values with message text,
 * informative text and buttons, and the localised factories pass every text through a replaceable
 * handler. A ScriptedInteraction answers each alert or sheet from a queue of scripted replies in
 * order and records every alert it was shown. The last test covers accessories: text fields,
 * secure fields and pop-ups hand their values back in the answer.
 */
#include "Alert+ZVBR.h"
#include "ScriptedInteraction.h"
#include "UikitTestSupport.h"
#include "ZVBRAlertPopUp.h"
#include "ZVBRPluginBundle.h"

#include <gtest/gtest.h>

TEST(Alerts, FactoriesPutTitleMessageAndButtonsInOrder)
{
    // The handler wraps each key in angle brackets, so "<T>" shows that a text went through it,
    // while the plain factories leave their texts unchanged.
    zvbrSetLocalizeStringHandler([](const QString &key) { return QStringLiteral("<%1>").arg(key); });
    struct Case
    {
        const char *name;
        Interaction::Alert alert;
        QString messageText;
        QString informativeText;
        QStringList buttons;
    };
    // All alerts are built while the handler is set. A message-only alert gets "Vendamo" as its
    // message text, which the localised factory also translates, giving "<Vendamo>". Null title
    // and message come back as empty but non-null strings.
    const Case cases[] = {
        {"title", zvbrAlertWithTitle(QStringLiteral("Error"), QStringLiteral("No supplier."), {QStringLiteral("OK")}),
         QStringLiteral("Error"), QStringLiteral("No supplier."), {QStringLiteral("OK")}},
        {"message", zvbrAlertWithMessage(QStringLiteral("Delete?"), {QStringLiteral("OK"), QStringLiteral("Cancel")}),
         QStringLiteral("Vendamo"), QStringLiteral("Delete?"), {QStringLiteral("OK"), QStringLiteral("Cancel")}},
        {"no buttons", zvbrAlertWithMessage(QStringLiteral("Message")), QStringLiteral("Vendamo"),
         QStringLiteral("Message"), {}},
        {"null texts", zvbrAlertWithTitle(QString(), QString()), QStringLiteral(""), QStringLiteral(""), {}},
        {"localised title", zvbrLocalizedAlertWithTitle(QStringLiteral("T"), QStringLiteral("M"),
                                                        {QStringLiteral("Save"), QStringLiteral("Cancel")}),
         QStringLiteral("<T>"), QStringLiteral("<M>"), {QStringLiteral("<Save>"), QStringLiteral("<Cancel>")}},
        {"localised message", zvbrLocalizedAlertWithMessage(QStringLiteral("M"), {QStringLiteral("OK")}),
         QStringLiteral("<Vendamo>"), QStringLiteral("<M>"), {QStringLiteral("<OK>")}},
    };
    // An empty handler is installed once the cases are built, so the bundle lookup at the end of
    // the test sees no handler; the alerts already hold their texts.
    zvbrSetLocalizeStringHandler({});
    for (const Case &c : cases) {
        EXPECT_EQ(c.alert.messageText, c.messageText) << c.name;
        EXPECT_EQ(c.alert.informativeText, c.informativeText) << c.name;
        EXPECT_EQ(c.alert.buttons, c.buttons) << c.name;
        EXPECT_TRUE(c.alert.messageText.isNull() == false) << c.name;
        // No factory adds an accessory.
        EXPECT_EQ(c.alert.accessory.kind, Interaction::AccessoryKind::None) << c.name;
    }
    // Without a handler the plug-in bundle's table is asked, the key being the fallback.
    EXPECT_EQ(zvbrLocalizeString(QStringLiteral("No such key")), QStringLiteral("No such key"));
}

TEST(Alerts, RunThroughTheInteractionAndAnswerByButtonPosition)
{
    ScriptedInteraction script;
    // Each pressButton queues one reply, taken in order: positions 0 and 1 answer the two runs,
    // and position 2 answers the sheet.
    script.pressButton(0).pressButton(1).pressButton(2);
    const Interaction::Alert alert = zvbrAlertWithMessage(
        QStringLiteral("Draft invoices detected."),
        {QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("Other")});
    // Answers number buttons from Interaction::FirstButton, so position n gives FirstButton + n;
    // the test takes FirstButton to be 1000.
    EXPECT_EQ(zvbrRunAlert(alert).button, 1000);
    EXPECT_EQ(zvbrRunAlert(alert).button, 1001);
    int sheetAnswer = 0;
    // sheetAnswer is checked right after this call, so the completion must run before
    // zvbrBeginAlertSheet returns.
    zvbrBeginAlertSheet(alert, nullptr, [&](const Interaction::AlertAnswer &a) { sheetAnswer = a.button; });
    EXPECT_EQ(sheetAnswer, Interaction::FirstButton + 2);
    ASSERT_EQ(script.alerts().size(), 3);
    // The first recorded alert is message-only, so its message text is the default "Vendamo".
    EXPECT_EQ(script.alerts().at(0).alert.messageText, QStringLiteral("Vendamo"));
}

TEST(Alerts, AccessoriesHandTheirValuesBack)
{
    ScriptedInteraction script;
    // The three replies go to the name alert, the password alert and the pop-up alert, in that
    // order.
    script.enterText(QStringLiteral("Spring set")).acknowledge().choosePopUp(2);

    Interaction::Alert name = zvbrAlertWithMessage(QStringLiteral("Please enter a name for this line item set:"),
                                                   {QStringLiteral("Save"), QStringLiteral("Cancel")});
    zvbrSetTextFieldAccessory(name, QStringLiteral("Untitled Line Item Set"));
    const Interaction::AlertAnswer typed = zvbrRunAlert(name);
    // An entered text is answered with the first button.
    EXPECT_EQ(typed.button, Interaction::FirstButton);
    EXPECT_EQ(typed.text, QStringLiteral("Spring set"));

    Interaction::Alert password = zvbrAlertWithMessage(QStringLiteral("Password"));
    zvbrSetSecureTextFieldAccessory(password);
    EXPECT_EQ(password.accessory.kind, Interaction::AccessoryKind::SecureTextField);
    // acknowledge types nothing, so the answer's text is a null QString.
    EXPECT_EQ(zvbrRunAlert(password).text, QString());

    // Items carry objects and tags; the separator is not shown and not counted.
    ZVBRAlertPopUp popUp;
    popUp.addItem(QStringLiteral("No action required"), {}, 0);
    popUp.addSeparator();
    popUp.addItem(QStringLiteral("Fulfill all stock"), QStringLiteral("all"), 1);
    popUp.addItem(QStringLiteral("Fulfill available stock"), QStringLiteral("available"), 2);
    // Once the separator is dropped, the item with tag 1 sits at index 1 of the shown titles,
    // which is the initialIndex checked below.
    EXPECT_TRUE(popUp.selectItemWithTag(1));
    // A lookup that matches no item returns false.
    EXPECT_FALSE(popUp.selectItemWithRepresentedObject(QStringLiteral("absent")));
    Interaction::Alert action = zvbrAlertWithTitle(QStringLiteral("Line items with pending stock detected on invoice..."),
                                                   QStringLiteral("Please select an action:"), {QStringLiteral("OK")});
    popUp.applyTo(action);
    EXPECT_EQ(action.accessory.popUpTitles,
              (QStringList{QStringLiteral("No action required"), QStringLiteral("Fulfill all stock"),
                           QStringLiteral("Fulfill available stock")}));
    EXPECT_EQ(action.accessory.initialIndex, 1);
    // choosePopUp(2) picks the third shown title, and chosenItem maps that index back past the
    // separator to the item with tag 2.
    const auto chosen = popUp.chosenItem(zvbrRunAlert(action));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->tag, 2);
    EXPECT_EQ(chosen->representedObject.toString(), QStringLiteral("available"));
    // A default answer carries no pop-up choice, so no item is returned.
    EXPECT_FALSE(popUp.chosenItem(Interaction::AlertAnswer{}).has_value());
}
