/*
 * Shows alerts, file panels and URLs through Qt widgets. runAlert records each alert with
 * AlertsShown, then uses a QMessageBox when there is no accessory and a built dialog when there is
 * a text field or pop-up. Both map the pressed button to FirstButton plus its index and leave the
 * button unset when the window closes another way. The panels wrap QFileDialog's static functions,
 * with nameFilter turning extensions into a filter. On Unix other than macOS, openUrl first asks
 * xdg-mime whether any program handles the URL.
 */
#include "QtInteraction.h"

#include "AlertsShown.h"
#include "CommandRunner.h"
#include "PlainText.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QStringList buttonTitles(const Interaction::Alert &alert)
{
    // An alert with no buttons still gets a single "OK" button.
    return alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
}

QString windowTitle(const Interaction::Alert &alert)
{
    return alert.title.isEmpty() ? QCoreApplication::applicationName() : alert.title;
}

QMessageBox::Icon messageIcon(Interaction::AlertStyle style)
{
    switch (style) {
    case Interaction::AlertStyle::Informational:
        return QMessageBox::Information;
    case Interaction::AlertStyle::Warning:
        return QMessageBox::Warning;
    case Interaction::AlertStyle::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

bool isCancelTitle(const QString &title)
{
    return title.compare(QStringLiteral("Cancel"), Qt::CaseInsensitive) == 0;
}

Interaction::AlertAnswer runMessageBox(const Interaction::Alert &alert)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(messageIcon(alert.style));
    box.setWindowTitle(windowTitle(alert));
    // A name or path quoted in an alert is shown as written, and a long one wraps.
    box.setTextFormat(Qt::PlainText);
    box.setText(PlainText::breakableAnywhere(alert.messageText));
    box.setInformativeText(PlainText::breakableAnywhere(alert.informativeText));
    // The message box keeps its own labels. When Qt's labels carry these object names, they are
    // set to plain text with wrapping so the zero-width spaces can take effect.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("qt_msgbox_label")
            || label->objectName() == QLatin1String("qt_msgbox_informativelabel")) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
        }
    }
    const QStringList titles = buttonTitles(alert);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        // The first button accepts, a button titled "Cancel" (in any case) rejects, and the rest
        // are actions. For example, {"Save", "Cancel", "Don't Save"} gives accept, reject and
        // action.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                                             : isCancelTitle(titles[i]) ? QMessageBox::RejectRole
                                                                        : QMessageBox::ActionRole;
        buttons << box.addButton(titles[i], role);
    }
    // addButton with a title creates a QPushButton, so the cast holds. The first button is the
    // default.
    box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));
    for (int i = 0; i < titles.size(); ++i) {
        // Escape triggers the only button, or a Cancel button. If several buttons are titled
        // Cancel, the last one wins.
        if (titles.size() == 1 || isCancelTitle(titles[i]))
            box.setEscapeButton(buttons[i]);
    }
    box.exec();
    Interaction::AlertAnswer answer;
    // clickedButton() is none of the added buttons if the box closed without one, so index is -1
    // and the answer has no button.
    const qsizetype index = buttons.indexOf(box.clickedButton());
    if (index >= 0)
        answer.button = Interaction::FirstButton + int(index);
    return answer;
}

// QMessageBox has no place for an input field, so alerts with one get a small dialog.
Interaction::AlertAnswer runAccessoryDialog(const Interaction::Alert &alert)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(windowTitle(alert));
    auto *layout = new QVBoxLayout(&dialog);
    auto *message = new QLabel(&dialog);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->setText(PlainText::breakableAnywhere(alert.messageText));
    layout->addWidget(message);
    if (!alert.informativeText.isEmpty()) {
        auto *informative = new QLabel(&dialog);
        informative->setWordWrap(true);
        informative->setTextFormat(Qt::PlainText);
        informative->setText(PlainText::breakableAnywhere(alert.informativeText));
        layout->addWidget(informative);
    }
    QLineEdit *field = nullptr;
    QComboBox *popUp = nullptr;
    const Interaction::Accessory &accessory = alert.accessory;
    // Any other accessory kind gets a line edit, shown masked for a secure field.
    if (accessory.kind == Interaction::AccessoryKind::PopUp) {
        popUp = new QComboBox(&dialog);
        popUp->addItems(accessory.popUpTitles);
        popUp->setCurrentIndex(accessory.initialIndex);
        layout->addWidget(popUp);
    } else {
        field = new QLineEdit(accessory.initialText, &dialog);
        if (accessory.kind == Interaction::AccessoryKind::SecureTextField)
            field->setEchoMode(QLineEdit::Password);
        layout->addWidget(field);
    }
    auto *box = new QDialogButtonBox(&dialog);
    layout->addWidget(box);
    const QStringList titles = buttonTitles(alert);
    int pressed = -1;
    for (int i = 0; i < titles.size(); ++i) {
        // Every button, even one titled Cancel, closes the dialog through done(Accepted). Only
        // pressed tells the buttons apart.
        QPushButton *button = box->addButton(titles[i], i == 0 ? QDialogButtonBox::AcceptRole
                                                               : QDialogButtonBox::ActionRole);
        if (i == 0)
            button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &pressed, i] {
            pressed = i;
            dialog.done(QDialog::Accepted);
        });
    }
    dialog.exec();
    Interaction::AlertAnswer answer;
    // If the dialog is closed without a button, the answer has no button but still carries the
    // field text or pop-up index.
    if (pressed >= 0)
        answer.button = Interaction::FirstButton + pressed;
    if (field)
        answer.text = field->text();
    if (popUp)
        answer.popUpIndex = popUp->currentIndex();
    return answer;
}

} // namespace

Interaction::AlertAnswer QtInteraction::runAlert(const Alert &alert)
{
    AlertsShown::note();
    if (alert.accessory.kind == AccessoryKind::None)
        return runMessageBox(alert);
    return runAccessoryDialog(alert);
}

// For example, {"txt", "md"} gives "Files (*.txt *.md)". An empty list gives an empty filter, so
// all files show.
QString QtInteraction::nameFilter(const QStringList &allowedTypes)
{
    if (allowedTypes.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &type : allowedTypes)
        patterns << QStringLiteral("*.") + type;
    return QStringLiteral("Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

std::optional<QStringList> QtInteraction::runOpenPanel(const OpenPanel &panel)
{
    QWidget *parent = QApplication::activeWindow();
    QStringList paths;
    // Choosing directories takes precedence over multiple selection. A cancelled dialog returns an
    // empty path, which becomes nullopt.
    if (panel.canChooseDirectories) {
        const QString path = QFileDialog::getExistingDirectory(parent, panel.title, panel.directory);
        if (!path.isEmpty())
            paths << path;
    } else if (panel.allowsMultipleSelection) {
        paths = QFileDialog::getOpenFileNames(parent, panel.title, panel.directory,
                                              nameFilter(panel.allowedTypes));
    } else {
        const QString path = QFileDialog::getOpenFileName(parent, panel.title, panel.directory,
                                                          nameFilter(panel.allowedTypes));
        if (!path.isEmpty())
            paths << path;
    }
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

std::optional<QString> QtInteraction::runSavePanel(const SavePanel &panel)
{
    // Starts in the given directory with the suggested name filled in, or with the bare name when
    // there is no directory.
    const QString start = panel.directory.isEmpty()
                              ? panel.suggestedName
                              : QDir(panel.directory).filePath(panel.suggestedName);
    QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), panel.title, start,
                                                nameFilter(panel.allowedTypes));
    if (path.isEmpty())
        return std::nullopt;
    // The extension check ignores case, so "a.TXT" is kept. "notes" saved with {"txt"} becomes
    // "notes.txt", using the first allowed type.
    if (!panel.allowedTypes.isEmpty()
        && !panel.allowedTypes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        path += QLatin1Char('.') + panel.allowedTypes.first();
    return path;
}

std::optional<bool> QtInteraction::desktopHasProgramFor(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A local file is looked up by its MIME type, and anything else by its scheme handler, such as
    // x-scheme-handler/mailto.
    const QString type = url.isLocalFile()
        ? QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name()
        : QStringLiteral("x-scheme-handler/") + scheme;
    const CommandRunner::Result answer = CommandRunner::current().run(
        QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!answer.started)
        return std::nullopt; // no desktop tools: Qt's own search decides
    // xdg-mime prints the default handler's desktop entry. Any output at all counts as a program.
    if (!answer.standardOutput.trimmed().isEmpty())
        return true;
    // Without a program of its own, a page goes to the web browser named by the environment
    // or the system's.
    if (web || type == QLatin1String("text/html"))
        return !qEnvironmentVariable("BROWSER").trimmed().isEmpty()
            || !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty();
    return false;
}

bool QtInteraction::openUrl(const QUrl &url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only a definite false stops the call here. nullopt, when xdg-mime could not run, leaves the
    // decision to QDesktopServices.
    if (desktopHasProgramFor(url) == false)
        return false;
#endif
    return QDesktopServices::openUrl(url);
}
