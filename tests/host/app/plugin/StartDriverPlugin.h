#pragma once

#include "DLPlugin.h"

#include <QElapsedTimer>

class WebView;

// A plug-in that takes the part of a new user in the real program, for ProgramStartTest:
// it signs in on the login window as it first shows, opens the reports of the side bar
// and waits for the report page. It prints what happened to standard output and ends the
// program: status 0 once the page shows, 3 when it does not by its deadline.
class StartDriverPlugin : public DLPlugin
{
    Q_OBJECT
public:
    explicit StartDriverPlugin(QObject *parent = nullptr);

    void pluginDidLoad() override;
    QString displayName() const override { return QStringLiteral("Start Driver"); }

private:
    void step();
    void finish(int status, const QString &text);

    QElapsedTimer m_clock;
    bool m_signedIn = false;
    bool m_reportChosen = false;
    bool m_pageLoaded = false;
    bool m_pageAsked = false;
    bool m_evaluating = false;
    bool m_finished = false;
};
