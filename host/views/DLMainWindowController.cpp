#include "DLMainWindowController.h"

#include "DLDocument.h"
#include "DLListDetailView.h"
#include "DLMWDualListContentView.h"
#include "DLMWMainView.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLPreferences.h"
#include "DLRecordFormatting.h"
#include "GWUser.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

DLMainWindowController::DLMainWindowController(DLDocument *document, QObject *parent)
    : MCWindowController(parent)
{
    setDocument(document);
    auto *window = new QMainWindow();
    window->setObjectName(QStringLiteral("DLMainWindow"));
    window->setWindowTitle(QStringLiteral("Vendamo"));
    window->setWindowIcon(QIcon(QStringLiteral(":/vendamo/icons/vendamo.svg")));
    setInitialWindowSize(window, QSize(1200, 760));
    m_tabView = new QTabWidget();
    m_tabView->setDocumentMode(true);
    m_tabView->setTabsClosable(true);
    m_tabView->setTabBarAutoHide(true);
    m_tabView->setMovable(true);
    window->setCentralWidget(m_tabView);
    m_status = new QLabel();
    window->statusBar()->addPermanentWidget(m_status);
    setWindow(window);

    connect(m_tabView, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (m_tabView->count() > 1)
            delete m_tabView->widget(index);
    });
    buildMenus();
    addMainViewTab();
    updateStatus();
    // Closing the main window closes the database.
    connect(this, &MCWindowController::windowWillClose, this, [this] {
        if (DLDocument *doc = this->document(); doc && doc->isOpen())
            doc->close();
    });
}

DLMainWindowController::~DLMainWindowController() = default;

DLPObjectContext *DLMainWindowController::objectContext() const
{
    return document() ? document()->objectContext() : nullptr;
}

QMainWindow *DLMainWindowController::mainWindow() const
{
    return qobject_cast<QMainWindow *>(window());
}

DLMWMainView *DLMainWindowController::selectedMainView() const
{
    return qobject_cast<DLMWMainView *>(m_tabView->currentWidget());
}

QList<DLMWMainView *> DLMainWindowController::mainViews() const
{
    QList<DLMWMainView *> result;
    for (int i = 0; i < m_tabView->count(); ++i) {
        if (auto *view = qobject_cast<DLMWMainView *>(m_tabView->widget(i)))
            result << view;
    }
    return result;
}

DLMWMainView *DLMainWindowController::addMainViewTab()
{
    auto *view = new DLMWMainView(document());
    const int index = m_tabView->addTab(view, QString());
    auto retitle = [this, view] {
        const int at = m_tabView->indexOf(view);
        if (at < 0)
            return;
        m_tabView->setTabText(at, view->titleOfSidebarItem(view->selectedSidebarItemIdentifier()));
    };
    connect(view, &DLMWMainView::selectedSidebarItemChanged, this, retitle);
    retitle();
    m_tabView->setCurrentIndex(index);
    return view;
}

bool DLMainWindowController::showObject(const std::shared_ptr<DLPObject> &record, bool inNewTab)
{
    if (!record)
        return false;
    const QString section = DLMWMainView::sectionIdentifierForEntityName(record->entityName());
    if (section.isEmpty())
        return false;
    DLMWMainView *view = inNewTab ? addMainViewTab() : selectedMainView();
    if (!view || !view->selectSidebarItemWithIdentifier(section))
        return false;
    auto *content = qobject_cast<DLMWDualListContentView *>(view->currentContentView());
    if (!content || !content->currentListDetailView())
        return false;
    window()->raise();
    return content->currentListDetailView()->selectObject(record);
}

void DLMainWindowController::buildMenus()
{
    QMenuBar *bar = mainWindow()->menuBar();
    QMenu *file = bar->addMenu(tr("&File"));
    QAction *newTab = file->addAction(tr("New &Tab"), this, [this] { addMainViewTab(); });
    newTab->setShortcut(QKeySequence::AddTab);
    QAction *closeTab = file->addAction(tr("Close Tab"), this, [this] {
        if (m_tabView->count() > 1)
            delete m_tabView->currentWidget();
    });
    closeTab->setShortcut(QKeySequence::Close);
    file->addSeparator();
    file->addAction(tr("&Close Database"), this, [this] {
        if (document())
            document()->close();
    });
    file->addSeparator();
    QAction *quit = file->addAction(tr("&Quit"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    QAction *preferences = edit->addAction(tr("&Preferences…"), this, [this] {
        emit preferencesRequested();
        if (DLPreferences *window = DLPreferences::preferencesForDocument(document()))
            window->showWindow();
    });
    preferences->setShortcut(QKeySequence::Preferences);
    preferences->setMenuRole(QAction::PreferencesRole);

    m_pluginsMenu = bar->addMenu(tr("&Plugins"));
    m_pluginsMenu->setObjectName(QStringLiteral("pluginsMenu"));

    QMenu *help = bar->addMenu(tr("&Help"));
    QAction *about = help->addAction(tr("&About Vendamo"), this, &DLMainWindowController::aboutRequested);
    about->setMenuRole(QAction::AboutRole);
}

void DLMainWindowController::updateStatus()
{
    QString text;
    if (DLDocument *doc = document()) {
        text = tr("Database: %1").arg(doc->displayName());
        if (DLPObjectContext *context = doc->objectContext(); context && context->user())
            text += QStringLiteral("   ·   ") + tr("Signed in as %1").arg(DLRecordFormatting::displayName(context->user()));
    }
    m_status->setText(text);
}
