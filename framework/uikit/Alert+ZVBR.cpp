/*
 * Builds Interaction::Alert values and runs them. The window title is always the product name, and
 * the caller's title becomes the bold message text. The localized variants translate every string
 * first and then delegate to the plain builder. The sheet form runs the same modal alert and then
 * hands its answer to a completion.
 */
#include "Alert+ZVBR.h"

#include "ZVBRPluginBundle.h"

Interaction::Alert zvbrAlertWithTitle(const QString &title, const QString &message,
                                      const QStringList &buttonTitles)
{
    Interaction::Alert alert;
    alert.title = zvbrProductName();
    alert.messageText = title.isNull() ? QStringLiteral("") : title;
    alert.informativeText = message.isNull() ? QStringLiteral("") : message;
    alert.buttons = buttonTitles;
    return alert;
}

Interaction::Alert zvbrAlertWithMessage(const QString &message, const QStringList &buttonTitles)
{
    // The product name is passed as the title, so it shows both as the window title and as the
    // bold line.
    return zvbrAlertWithTitle(zvbrProductName(), message, buttonTitles);
}

Interaction::Alert zvbrLocalizedAlertWithTitle(const QString &title, const QString &message,
                                               const QStringList &buttonTitles)
{
    QStringList localizedButtons;
    for (const QString &button : buttonTitles)
        localizedButtons << zvbrLocalizeString(button);
    return zvbrAlertWithTitle(zvbrLocalizeString(title), zvbrLocalizeString(message), localizedButtons);
}

Interaction::Alert zvbrLocalizedAlertWithMessage(const QString &message, const QStringList &buttonTitles)
{
    // Here the product name also passes through zvbrLocalizeString in the variant it calls.
    return zvbrLocalizedAlertWithTitle(zvbrProductName(), message, buttonTitles);
}

void zvbrSetTextFieldAccessory(Interaction::Alert &alert, const QString &initialText)
{
    // Starting from a default Accessory clears anything an earlier call left behind, such as the
    // initial text of a plain field when switching to a secure one.
    alert.accessory = Interaction::Accessory();
    alert.accessory.kind = Interaction::AccessoryKind::TextField;
    alert.accessory.initialText = initialText;
}

void zvbrSetSecureTextFieldAccessory(Interaction::Alert &alert)
{
    alert.accessory = Interaction::Accessory();
    alert.accessory.kind = Interaction::AccessoryKind::SecureTextField;
}

Interaction::AlertAnswer zvbrRunAlert(const Interaction::Alert &alert)
{
    return Interaction::current().runAlert(alert);
}

void zvbrBeginAlertSheet(const Interaction::Alert &alert, QWidget *,
                         const std::function<void(const Interaction::AlertAnswer &)> &completion)
{
    // The window argument is not used. The completion runs synchronously before this returns, and
    // it is skipped when empty.
    const Interaction::AlertAnswer answer = zvbrRunAlert(alert);
    if (completion)
        completion(answer);
}
