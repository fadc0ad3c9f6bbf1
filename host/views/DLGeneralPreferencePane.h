#pragma once

#include "DLPreferencePane.h"

class QLabel;

// The host's own pane: which database is open, who is signed in, which plug-ins run.
class DLGeneralPreferencePane : public DLPreferencePane
{
    Q_OBJECT
public:
    static constexpr const char *GroupName = "DLGeneral";

    explicit DLGeneralPreferencePane(QWidget *parent = nullptr);

    QString group() const override { return QLatin1String(GroupName); }
    QString label() const override { return tr("General"); }
    QString iconName() const override { return QStringLiteral("vendamo"); }
    void paneDidAnimateIn() override;

    // The names of the loaded plug-ins, set by the program.
    static void setLoadedPluginNames(const QStringList &names);

protected:
    void mcAwakeFromNib() override;

private:
    QLabel *m_database = nullptr;
    QLabel *m_user = nullptr;
    QLabel *m_plugins = nullptr;
};
