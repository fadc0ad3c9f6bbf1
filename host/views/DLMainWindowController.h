#pragma once

#include "MCWindowController.h"

#include <QList>
#include <memory>

class DLMWMainView;
class DLPObject;
class DLPObjectContext;
class QLabel;
class QMainWindow;
class QMenu;
class QTabWidget;

// The main window of an open database: tabs of main views (side bar and content), the
// menus (File, Edit, Plugins, Help) and a status line naming the database and the user.
// Closing the window closes the database.
class DLMainWindowController : public MCWindowController
{
    Q_OBJECT
public:
    explicit DLMainWindowController(DLDocument *document, QObject *parent = nullptr);
    ~DLMainWindowController() override;

    DLPObjectContext *objectContext() const;
    QMainWindow *mainWindow() const;
    // The tabs; each tab's widget is a DLMWMainView.
    QTabWidget *tabView() const { return m_tabView; }
    DLMWMainView *selectedMainView() const;
    QList<DLMWMainView *> mainViews() const;
    DLMWMainView *addMainViewTab();

    // Shows the record in its section (in a new tab when asked) and selects it. false for a
    // record no section lists.
    bool showObject(const std::shared_ptr<DLPObject> &record, bool inNewTab);

    // Filled by the host with the plug-ins' items.
    QMenu *pluginsMenu() const { return m_pluginsMenu; }

signals:
    void preferencesRequested();
    void aboutRequested();

private:
    void buildMenus();
    void updateStatus();

    QTabWidget *m_tabView = nullptr;
    QMenu *m_pluginsMenu = nullptr;
    QLabel *m_status = nullptr;
};
