#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

// Everything that would wait on a person goes through here: alerts, open and save
// panels, handing a file or URL to the desktop. The program installs QtInteraction;
// tests install a scripted one that answers from a script and records every question.
class Interaction
{
public:
    // Answers to an alert: the first button gives 1000, the second 1001, and so on.
    static constexpr int FirstButton = 1000;
    // What an alert answers when it was dismissed without a button (never the default).
    static constexpr int NoButton = 0;

    enum class AlertStyle { Informational, Warning, Critical };
    enum class AccessoryKind { None, TextField, SecureTextField, PopUp };

    struct Accessory
    {
        AccessoryKind kind = AccessoryKind::None;
        QString initialText;        // text fields
        QStringList popUpTitles;    // pop-up
        int initialIndex = 0;       // pop-up
    };

    struct Alert
    {
        AlertStyle style = AlertStyle::Warning;
        QString title; // window title; may be empty
        QString messageText;
        QString informativeText;
        // In order; the first is the default. None given means one "OK" button.
        QStringList buttons;
        Accessory accessory;
    };

    struct AlertAnswer
    {
        int button = NoButton; // FirstButton + index of the button pressed
        QString text;          // what the text field held when the alert closed
        int popUpIndex = -1;   // the pop-up's chosen index
        int buttonIndex() const { return button - FirstButton; }
    };

    struct OpenPanel
    {
        QString title;
        QStringList allowedTypes; // file name extensions without the dot; empty = any file
        QString directory;        // where the panel starts; empty = the last place used
        bool allowsMultipleSelection = false;
        bool canChooseDirectories = false; // choose folders instead of files
    };

    struct SavePanel
    {
        QString title;
        QString suggestedName;
        QStringList allowedTypes; // the first one is added to a name given without one
        QString directory;
    };

    virtual ~Interaction() = default;

    virtual AlertAnswer runAlert(const Alert &alert) = 0;
    // An informational alert with one "OK" button.
    virtual void showMessage(const QString &messageText, const QString &informativeText = QString());
    // Absolute paths chosen; nullopt when cancelled.
    virtual std::optional<QStringList> runOpenPanel(const OpenPanel &panel) = 0;
    virtual std::optional<QString> runSavePanel(const SavePanel &panel) = 0;
    // Opens a file (a file: URL) or a web address with the desktop; false when it could not.
    virtual bool openUrl(const QUrl &url) = 0;
    bool openFile(const QString &path) { return openUrl(QUrl::fromLocalFile(path)); }
    // Opens the file or address with the desktop; when nothing on this computer takes it,
    // says so in a warning that names `what` ("The PDF “Invoice 1001.pdf”") and where the
    // file is (`file`, or the file the URL names), and returns false.
    bool openUrlOrTell(const QUrl &url, const QString &what, const QString &file = QString());

    // Convenience: an alert of the given style and buttons; returns the button answer.
    int alert(AlertStyle style, const QString &messageText, const QString &informativeText,
              const QStringList &buttons);

    // The process-wide implementation: QtInteraction unless another was installed.
    static Interaction &current();
    // Installs `interaction` (not owned; nullptr goes back to the default) and returns
    // the one it replaces.
    static Interaction *setCurrent(Interaction *interaction);
};
