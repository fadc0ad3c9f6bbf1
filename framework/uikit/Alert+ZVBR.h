#pragma once

#include "Interaction.h"

#include <QStringList>
#include <functional>

class QWidget;

// Alert factories: each returns a new alert, not yet shown; run it with zvbrRunAlert (or
// Interaction::current().runAlert), which answers Interaction::FirstButton (1000) for the
// first button, 1001 for the second, and so on. The bold line is the title, the text below
// it the message; buttons come in the order given, the first being the default. No buttons
// means the single default "OK".

Interaction::Alert zvbrAlertWithTitle(const QString &title, const QString &message,
                                      const QStringList &buttonTitles = {});
// Titled "Vendamo".
Interaction::Alert zvbrAlertWithMessage(const QString &message, const QStringList &buttonTitles = {});
// The same with the title, the message and every button title passed through
// zvbrLocalizeString first.
Interaction::Alert zvbrLocalizedAlertWithTitle(const QString &title, const QString &message,
                                               const QStringList &buttonTitles = {});
Interaction::Alert zvbrLocalizedAlertWithMessage(const QString &message, const QStringList &buttonTitles = {});

// Accessory views below the message.
void zvbrSetTextFieldAccessory(Interaction::Alert &alert, const QString &initialText = QString());
void zvbrSetSecureTextFieldAccessory(Interaction::Alert &alert);
// Pop-ups with represented objects and separators: see ZVBRAlertPopUp.

// Runs the alert modally and returns the answer (answer.button: 1000 + index).
Interaction::AlertAnswer zvbrRunAlert(const Interaction::Alert &alert);
// The sheet form: the interaction runs the alert modally over the active window (there is
// no window-modal alert in the interaction seam), then the completion gets the answer.
void zvbrBeginAlertSheet(const Interaction::Alert &alert, QWidget *window,
                         const std::function<void(const Interaction::AlertAnswer &answer)> &completion);
