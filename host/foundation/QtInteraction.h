#pragma once

#include "Interaction.h"

// The program's interaction: real dialogs, modal over the active window.
class QtInteraction : public Interaction
{
public:
    AlertAnswer runAlert(const Alert &alert) override;
    std::optional<QStringList> runOpenPanel(const OpenPanel &panel) override;
    std::optional<QString> runSavePanel(const SavePanel &panel) override;
    bool openUrl(const QUrl &url) override;

    // Whether the desktop has a program for the address: false when it names none (xdg-open
    // would hand the address on and report nothing), nullopt when it cannot tell.
    static std::optional<bool> desktopHasProgramFor(const QUrl &url);

    // "CSV files (*.csv *.txt)"-style filter for the allowed extensions; empty for any file.
    static QString nameFilter(const QStringList &allowedTypes);
};
