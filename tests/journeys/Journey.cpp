#include "Journey.h"

#include "ClassRegistry.h"
#include "DLDocument.h"
#include "DLListDetailView.h"
#include "DLLoginController.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLPlugin.h"
#include "DLRecordListModel.h"
#include "DLSidebarRegistry.h"
#include "DemoData.h"
#include "HostApplication.h"
#include "MCDetailEditView.h"
#include "MCPreferencePaneRegistry.h"
#include "PluginLoader.h"
#include "PropertyList.h"
#include "Screenshots.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace Journey {

void processEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const bool met = QTest::qWaitFor(done, timeoutMs);
    processEvents();
    return met;
}

QString plainText(const QString &text)
{
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    plain = plain.trimmed();
    while (plain.endsWith(QLatin1Char('.')) || plain.endsWith(QChar(0x2026)))
        plain.chop(1);
    return plain.trimmed();
}

namespace {

QList<QWidget *> searchRoots(QWidget *root)
{
    if (root)
        return {root};
    return visibleWindows();
}

bool isShown(const QWidget *widget)
{
    return widget && widget->isVisible();
}

} // namespace

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !qobject_cast<QMenu *>(widget))
            windows << widget;
    }
    // The active window (a dialog just shown) is searched first.
    if (QWidget *active = QApplication::activeModalWidget()) {
        windows.removeAll(active);
        windows.prepend(active);
    } else if (QWidget *activeWindow = QApplication::activeWindow()) {
        if (windows.removeAll(activeWindow))
            windows.prepend(activeWindow);
    }
    return windows;
}

QWidget *findWidget(QWidget *root, const QString &objectName)
{
    for (QWidget *top : searchRoots(root)) {
        if (top->objectName() == objectName && isShown(top))
            return top;
        for (QWidget *child : top->findChildren<QWidget *>(objectName)) {
            if (isShown(child))
                return child;
        }
    }
    return nullptr;
}

QAbstractButton *findButton(QWidget *root, const QString &text)
{
    const QString wanted = plainText(text);
    for (QWidget *top : searchRoots(root)) {
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            if (isShown(button) && plainText(button->text()) == wanted)
                return button;
        }
    }
    return nullptr;
}

QWidget *waitForWindow(const std::function<bool(QWidget *)> &match, int timeoutMs)
{
    QWidget *found = nullptr;
    waitUntil(
        [&] {
            for (QWidget *window : visibleWindows()) {
                if (match(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QWidget *waitForWidget(const QString &objectName, int timeoutMs)
{
    QWidget *found = nullptr;
    waitUntil([&] { return (found = findWidget(nullptr, objectName)) != nullptr; }, timeoutMs);
    return found;
}

QWidget *waitForWindowHolding(const QString &objectName, int timeoutMs)
{
    return waitForWindow([&](QWidget *window) { return findWidget(window, objectName) != nullptr; },
                         timeoutMs);
}

bool enterText(QWidget *field, const QString &text)
{
    if (!field || !field->isVisible() || !field->isEnabled()) {
        ADD_FAILURE() << "no field to type into";
        return false;
    }
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    // Tab, not Return: Return would press the dialog's default button as well.
    QTest::keyClick(field, Qt::Key_Tab);
    processEvents();
    return true;
}

bool chooseItem(QComboBox *popUp, const QString &text)
{
    const int index = popUp ? popUp->findText(text) : -1;
    if (index < 0 || !popUp->isEnabled()) {
        ADD_FAILURE() << "no item \"" << text.toStdString() << "\" to choose";
        return false;
    }
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
    processEvents();
    return true;
}

bool click(QWidget *widget)
{
    if (!widget) {
        ADD_FAILURE() << "nothing to click";
        return false;
    }
    if (!widget->isVisible() || !widget->isEnabled()) {
        ADD_FAILURE() << "cannot click " << widget->metaObject()->className() << " \""
                      << widget->objectName().toStdString()
                      << "\": " << (widget->isVisible() ? "disabled" : "hidden");
        return false;
    }
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(parent);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(widget))
            scroll->ensureWidgetVisible(widget);
    }
    processEvents();
    QPoint point = widget->rect().center();
    // A check box takes clicks on its box and label only, which start at its left edge.
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
        point.setX(qMin(8, widget->width() / 2));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    processEvents();
    return true;
}

bool clickButton(QWidget *root, const QString &text)
{
    QAbstractButton *button = findButton(root, text);
    if (!button) {
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\"";
        return false;
    }
    return click(button);
}

namespace {

QModelIndex rowWithText(QAbstractItemView *view, const QString &text, int column)
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (column >= 0 && c != column)
                continue;
            const QModelIndex index = model->index(row, c);
            if (plainText(index.data().toString()) == plainText(text))
                return index;
        }
    }
    return {};
}

} // namespace

bool clickRow(QAbstractItemView *view, const QString &text, int column,
              Qt::KeyboardModifiers modifiers)
{
    if (!view) {
        ADD_FAILURE() << "no list to click in";
        return false;
    }
    const QModelIndex index = rowWithText(view, text, column);
    if (!index.isValid()) {
        ADD_FAILURE() << "no row \"" << text.toStdString() << "\" in the list";
        return false;
    }
    view->scrollTo(index);
    processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(index).center());
    processEvents();
    return true;
}

bool doubleClickRow(QAbstractItemView *view, const QString &text, int column)
{
    if (!clickRow(view, text, column))
        return false;
    const QModelIndex index = rowWithText(view, text, column);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->visualRect(index).center());
    processEvents();
    return true;
}

QStringList columnTexts(QAbstractItemView *view, int column)
{
    QStringList texts;
    QAbstractItemModel *model = view ? view->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

int columnNamed(QAbstractItemView *view, const QString &title)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    for (int column = 0; model && column < model->columnCount(); ++column) {
        if (plainText(model->headerData(column, Qt::Horizontal).toString()) == plainText(title))
            return column;
    }
    return -1;
}

QStringList columnTexts(QAbstractItemView *view, const QString &title)
{
    const int column = columnNamed(view, title);
    return column < 0 ? QStringList() : columnTexts(view, column);
}

bool chooseSegment(QWidget *root, const QString &title)
{
    const QString wanted = plainText(title);
    for (QTabBar *bar : root->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            if (plainText(bar->tabText(i)) == wanted) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                processEvents();
                return bar->currentIndex() == i;
            }
        }
    }
    for (QComboBox *popUp : root->findChildren<QComboBox *>()) {
        if (!popUp->isVisible())
            continue;
        const int i = popUp->findText(title);
        if (i >= 0) {
            popUp->setCurrentIndex(i);
            emit popUp->activated(i);
            processEvents();
            return true;
        }
    }
    for (QTreeWidget *outline : root->findChildren<QTreeWidget *>()) {
        if (!outline->isVisible())
            continue;
        const auto items = outline->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        if (!items.isEmpty()) {
            outline->scrollToItem(items.first());
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier,
                              outline->visualItemRect(items.first()).center());
            processEvents();
            return true;
        }
    }
    ADD_FAILURE() << "no segment \"" << title.toStdString() << "\"";
    return false;
}

QStringList menuEntries(QMenu *menu)
{
    QStringList entries;
    for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    return entries;
}

bool chooseMenuEntry(const std::function<void()> &open, const QString &entry)
{
    // The menu runs its own loop until it closes: the entry is picked from inside it.
    bool shown = false;
    bool chosen = false;
    QTimer picker;
    picker.setInterval(10);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        picker.stop();
        shown = true;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()
                && plainText(action->text()) == plainText(entry)) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        ADD_FAILURE() << "no entry \"" << entry.toStdString() << "\" in the menu: "
                      << menuEntries(menu).join(QStringLiteral(", ")).toStdString();
        menu->close();
    });
    picker.start();
    open();
    waitUntil([&] { return shown; });
    picker.stop();
    processEvents();
    if (!shown)
        ADD_FAILURE() << "the menu for \"" << entry.toStdString() << "\" did not open";
    return chosen;
}

bool chooseMenuEntry(QAbstractButton *button, const QString &entry)
{
    if (!button) {
        ADD_FAILURE() << "no button to open the menu of";
        return false;
    }
    return chooseMenuEntry(
        [button] {
            if (auto *tool = qobject_cast<QToolButton *>(button);
                tool && tool->menu() && tool->popupMode() != QToolButton::InstantPopup) {
                // A button that only shows its menu when held: the user holds it.
                tool->showMenu();
                return;
            }
            click(button);
        },
        entry);
}

} // namespace Journey

using namespace Journey;

// The program's settings (recent databases) and files (logs) go to a private folder.
[[maybe_unused]] static ::testing::Environment *const journeyEnvironment
    = TestSupport::addPrivateUserFoldersEnvironment();

JourneyProgram::JourneyProgram(const QString &journeyName, DemoData::Purpose purpose)
    : m_name(journeyName)
    , m_purpose(purpose)
{ }

JourneyProgram::~JourneyProgram()
{
    stop();
}

QString JourneyProgram::builtPluginsFolder()
{
    const QString buildDir = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    const QString folder = QDir(buildDir).filePath(QStringLiteral("bin/PlugIns"));
    if (buildDir.isEmpty() || !QDir(folder).exists(QStringLiteral("Vendamo.daylite-plugin")))
        return QString();
    return folder;
}

bool JourneyProgram::installBundle(const QString &className, const QString &library)
{
    const QString folder = QDir(m_folder.path()).filePath(QStringLiteral("PlugIns"));
    const QString bundle
        = QDir(folder).filePath(className + QLatin1String(PluginLoader::BundleExtension));
    QDir().mkpath(bundle);
    const QVariantMap info {
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.") + className},
        {QStringLiteral("NSPrincipalClass"), className},
        {QStringLiteral("CFBundleExecutable"), QStringLiteral("Library.so")}};
    if (!PropertyList::writeFile(info, QDir(bundle).filePath(QStringLiteral("Info.plist")),
                                 &m_error))
        return false;
    if (!QFile::copy(library, QDir(bundle).filePath(QStringLiteral("Library.so")))) {
        m_error = QStringLiteral("cannot copy %1").arg(library);
        return false;
    }
    if (!m_extraFolders.contains(folder))
        m_extraFolders << folder;
    m_installedClasses << className;
    return true;
}

bool JourneyProgram::start()
{
    const QString plugins = builtPluginsFolder();
    if (plugins.isEmpty()) {
        m_error = QStringLiteral("the build has no plug-in bundle");
        return false;
    }
    // The demo business is Australian: its user's locale, whatever the machine's.
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    // The demo data on a fresh database of the store the tests run on.
    m_url = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, m_folder.path());
    {
        auto context = DLPObjectContext::open(m_url, &m_error);
        if (!context)
            return false;
        if (!DemoData::populate(*context, &m_error, m_purpose))
            return false;
    }
    HostApplication::Options options;
    options.pluginFolders = QStringList {plugins} + m_extraFolders;
    options.databaseLocation = m_url;
    options.defaultDatabasePath = QDir(m_folder.path()).filePath(QStringLiteral("unused.sqlite"));
    m_host = std::make_unique<HostApplication>(options);
    m_host->start();
    processEvents();
    if (!m_host->loginController() || !m_host->loginController()->window()) {
        m_error = QStringLiteral("no login window");
        return false;
    }
    return true;
}

bool JourneyProgram::signIn(const QString &userName)
{
    DLLoginController *login = m_host->loginController();
    QWidget *window = login->window();
    screenshot(QStringLiteral("login"), window);
    auto *users = find<QComboBox>(window, QStringLiteral("userField"));
    if (!users || users->findText(userName) < 0) {
        m_error = QStringLiteral("the login window offers no user \"%1\"").arg(userName);
        return false;
    }
    chooseItem(users, userName);
    if (!click(find<QPushButton>(window, QStringLiteral("signInButton"))))
        return false;
    if (!waitUntil([this] { return mainWindow() && mainWindow()->isVisible(); })) {
        m_error = QStringLiteral("no main window after signing in: %1").arg(login->errorText());
        return false;
    }
    mainWindow()->resize(1280, 820);
    processEvents();
    return true;
}

DLMainWindowController *JourneyProgram::mainWindowController() const
{
    return m_host ? m_host->mainWindowController() : nullptr;
}

QWidget *JourneyProgram::mainWindow() const
{
    DLMainWindowController *controller = mainWindowController();
    return controller ? controller->window() : nullptr;
}

DLPObjectContext &JourneyProgram::context() const
{
    return *m_host->document()->objectContext();
}

QObject *JourneyProgram::plugin(const QString &className) const
{
    return m_host ? m_host->pluginLoader().pluginWithClassName(className) : nullptr;
}

std::shared_ptr<DLPObject> JourneyProgram::recordNamed(const QString &entityName,
                                                       const QString &name) const
{
    for (const auto &record : context().objectsForEntityNamed(entityName)) {
        if (record->valueForKey(QStringLiteral("name")).toString() == name)
            return record;
    }
    return nullptr;
}

QWidget *JourneyProgram::showSidebarItem(const QString &title)
{
    DLMainWindowController *controller = mainWindowController();
    if (!controller) {
        ADD_FAILURE() << "no main window";
        return nullptr;
    }
    DLMWMainView *view = controller->selectedMainView();
    QTreeWidget *sidebar = view->sidebar();
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(sidebar); *it && !item; ++it) {
        if ((*it)->text(0) == title)
            item = *it;
    }
    if (!item) {
        ADD_FAILURE() << "no side-bar item " << title.toStdString();
        return nullptr;
    }
    // A child item shows only when its parent is open, as a user opens it first.
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    processEvents();
    sidebar->scrollToItem(item);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::NoModifier,
                      sidebar->visualItemRect(item).center());
    processEvents();
    if (sidebar->currentItem() != item) {
        ADD_FAILURE() << "the side bar did not show " << title.toStdString();
        return nullptr;
    }
    return view->currentContentView();
}

DLObjectTabView *JourneyProgram::openRecord(const std::shared_ptr<DLPObject> &record)
{
    DLMainWindowController *controller = mainWindowController();
    if (!controller || !record) {
        ADD_FAILURE() << "no main window or no record to open";
        return nullptr;
    }
    DLMWMainView *view = controller->selectedMainView();
    const QString section = DLMWMainView::sectionIdentifierForEntityName(record->entityName());
    if (!showSidebarItem(view->titleOfSidebarItem(section)))
        return nullptr;
    DLListDetailView *list = nullptr;
    for (DLListDetailView *candidate :
         view->currentContentView()->findChildren<DLListDetailView *>()) {
        if (candidate->isVisible() && candidate->entityName() == record->entityName())
            list = candidate;
    }
    if (!list) {
        ADD_FAILURE() << "no list of " << record->entityName().toStdString();
        return nullptr;
    }
    // The record's row, found through the list's own model (names need not be unique).
    auto rowOf = [&] {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(list->listView()->model());
        for (int row = 0; proxy && row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            if (list->listModel()->recordAt(proxy->mapToSource(index).row()) == record)
                return index;
        }
        return QModelIndex();
    };
    QModelIndex index = rowOf();
    if (!index.isValid()) {
        list->reloadData(); // made after the list was read
        index = rowOf();
    }
    if (!index.isValid()) {
        ADD_FAILURE() << "the record is not in the list of " << record->entityName().toStdString();
        return nullptr;
    }
    list->listView()->scrollTo(index);
    processEvents();
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->listView()->visualRect(index).center());
    processEvents();
    DLObjectTabView *tabs = list->tabView();
    if (!tabs || tabs->model() != record) {
        ADD_FAILURE() << "the record did not show";
        return nullptr;
    }
    return tabs;
}

QWidget *JourneyProgram::showPluginTab(DLObjectTabView *tabs)
{
    if (!tabs)
        return nullptr;
    const QString identifier = QStringLiteral("ZVBRBidrellStackView");
    const int index = int(tabs->tabItemIdentifiers().indexOf(identifier));
    if (index < 0) {
        ADD_FAILURE() << "the record has no plug-in tab: "
                      << tabs->tabItemIdentifiers().join(QLatin1Char(',')).toStdString();
        return nullptr;
    }
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    processEvents();
    if (tabs->selectedTabIdentifier() != identifier) {
        ADD_FAILURE() << "clicking the tab did not show the plug-in's view";
        return nullptr;
    }
    return tabs->viewForTabIdentifier(identifier);
}

QWidget *JourneyProgram::showPluginSegment(const std::shared_ptr<DLPObject> &record,
                                           const QString &segment, const QString &pageObjectName)
{
    QWidget *tab = showPluginTab(openRecord(record));
    if (!tab || !chooseSegment(tab, segment))
        return nullptr;
    QWidget *page = nullptr;
    waitUntil([&] { return (page = findWidget(tab, pageObjectName)) != nullptr; });
    if (!page)
        ADD_FAILURE() << "the segment \"" << segment.toStdString() << "\" shows no "
                      << pageObjectName.toStdString();
    return page;
}

QWidget *JourneyProgram::openNewDocument(const std::shared_ptr<DLPObject> &record,
                                         const QString &menuEntry, QWidget **documents)
{
    QWidget *page = showPluginSegment(record, QStringLiteral("Documents"),
                                      QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    if (documents)
        *documents = page;
    if (!page
        || !chooseMenuEntry(find<QToolButton>(page, QStringLiteral("addButton")), menuEntry))
        return nullptr;
    QWidget *editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    if (!editor)
        ADD_FAILURE() << "\"" << menuEntry.toStdString() << "\" opens no document editor";
    return editor;
}

bool JourneyProgram::openNewDocumentLines(const std::shared_ptr<DLPObject> &record,
                                          const QString &menuEntry, NewDocumentLines *document)
{
    document->editor = openNewDocument(record, menuEntry, &document->documents);
    if (!document->editor || !chooseSegment(document->editor, QStringLiteral("Line Items")))
        return false;
    document->linesPage
        = findWidget(document->editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    document->lines = document->linesPage
        ? find<QTableView>(document->linesPage, QStringLiteral("tableView"))
        : nullptr;
    document->addLine = document->linesPage
        ? find<QToolButton>(document->linesPage, QStringLiteral("addSegment"))
        : nullptr;
    if (!document->lines || !document->addLine) {
        ADD_FAILURE() << "the editor's Line Items segment shows no lines or no add button";
        return false;
    }
    if (!chooseMenuEntry(document->addLine, QStringLiteral("Add existing product/service...")))
        return false;
    document->chooser
        = waitForWindowHolding(QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    if (!document->chooser)
        ADD_FAILURE() << "adding an existing product opens no product chooser";
    return document->chooser;
}

QWidget *JourneyProgram::choosePrimaryAndBillingContact(const std::shared_ptr<DLPObject> &record,
                                                        const QString &contactName)
{
    QWidget *contacts = showPluginSegment(record, QStringLiteral("Details"),
                                          QStringLiteral("ZVBRObjectiveDetailsContactDetailsViewController"));
    if (!contacts)
        return nullptr;
    if (!clickRow(find<QTableView>(contacts, QStringLiteral("tableView")), contactName)
        || !click(findWidget(contacts, QStringLiteral("primaryButton")))
        || !click(findWidget(contacts, QStringLiteral("billingButton"))))
        return nullptr;
    return contacts;
}

QString JourneyProgram::screenshot(const QString &step, QWidget *widget) const
{
    QWidget *window = widget ? widget->window() : mainWindow();
    if (!window)
        return QString();
    return TestSupport::saveScreenshot(window, QStringLiteral("journey-%1-%2").arg(m_name, step));
}

void JourneyProgram::stop()
{
    if (!m_host)
        return;
    // Dialogs the journey left open go first, then the database and the program.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != mainWindow()
            && window != m_host->loginController()->window())
            window->close();
    }
    processEvents();
    m_host->closeDocument();
    processEvents();
    m_host.reset();
    processEvents();
    // What the plug-ins registered stays with the process; another journey starts clean.
    DLSidebarRegistry::sharedRegistry().removeAllItems();
    DLObjectTabView::unregisterAllTabs();
    MCDetailEditView::resetDetailEditConfiguration();
    MCPreferencePaneRegistry::sharedRegistry().removeAll();
    for (const QString &name : m_installedClasses)
        ClassRegistry::shared().unregisterClass(name);
    QLocale::setDefault(m_savedLocale);
}

QAction *pluginMenuEntry(const JourneyProgram &program, const QString &text)
{
    QMenu *plugins = program.mainWindowController() ? program.mainWindowController()->pluginsMenu() : nullptr;
    if (!plugins)
        return nullptr;
    for (QAction *action : plugins->actions()) {
        if (!action->menu() || Journey::plainText(action->text()) != QStringLiteral("Vendamo"))
            continue;
        for (QAction *entry : action->menu()->actions()) {
            if (Journey::plainText(entry->text()) == Journey::plainText(text))
                return entry;
        }
    }
    return nullptr;
}

QWidget *openGeneralSettings(const JourneyProgram &program)
{
    QAction *settings = pluginMenuEntry(program, QStringLiteral("General settings..."));
    if (!settings || !settings->isEnabled()) {
        ADD_FAILURE() << "no enabled \"General settings...\" in the Plugins menu";
        return nullptr;
    }
    settings->trigger();
    QWidget *preferences = waitForWindowHolding(QStringLiteral("ZVBRGeneralPreference"));
    if (!preferences)
        ADD_FAILURE() << "no Preferences window";
    return preferences;
}
