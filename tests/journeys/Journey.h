#pragma once

// The journeys' toolkit: the real program (host main window, the plug-in loaded from the
// bundle built beside it, the login window) started in the test's process on a fresh
// database, and small steps a user takes in it: open a record, show a tab, press a button,
// choose a menu entry, wait for a window. Every step finds its widgets as a user would, by
// the text on them or by their object name, and clicks them with QTest.
//
//     JourneyProgram program(QStringLiteral("quote"));
//     ASSERT_TRUE(program.start()) << program.error();
//     ASSERT_TRUE(program.signIn(QStringLiteral("Alex Morgan")));
//     DLObjectTabView *tabs = program.openRecord(opportunity);
//     QWidget *documents = program.showPluginSegment(tabs, QStringLiteral("Documents"));
//     program.screenshot(QStringLiteral("documents"));  // screenshots/journey-quote-documents.png
//
// Questions the program asks (alerts, open and save panels) go through its interaction
// seam: a journey scripts them with ScriptedInteraction. Windows the program opens on its
// own (dialogs, sheets) are real widgets the journey waits for and drives.

#include "DemoData.h"
#include "TestDeadline.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class DLMainWindowController;
class DLObjectTabView;
class DLPObject;
class DLPObjectContext;
class HostApplication;
class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QAction;
class QMenu;
class QTableView;
class QToolButton;
class QWidget;

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Journey {

// Lets queued events run and objects left for later deletion go.
void processEvents();
// Runs the event loop until `done` answers true or the time is up; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs = TestDeadline::EventMs);

// The text a user reads on a control: mnemonics ("&") and trailing dots or an ellipsis
// dropped, white space trimmed, so "&Create PDF…" and "Create PDF..." both read "Create PDF".
QString plainText(const QString &text);

// The visible widget of that object name under the root (the root itself included), or
// with a null root under every visible top-level window; nullptr when there is none.
QWidget *findWidget(QWidget *root, const QString &objectName);
template<class T> T *find(QWidget *root, const QString &objectName)
{
    return qobject_cast<T *>(findWidget(root, objectName));
}
// The visible button whose text reads `text` (see plainText); nullptr when none.
QAbstractButton *findButton(QWidget *root, const QString &text);
// The visible top-level windows, the most recently shown last.
QList<QWidget *> visibleWindows();
// Waits for a visible top-level window that `match` accepts; nullptr on time-out.
QWidget *waitForWindow(const std::function<bool(QWidget *)> &match, int timeoutMs = TestDeadline::EventMs);
// Waits for a visible window holding a widget of that object name; returns the widget.
QWidget *waitForWidget(const QString &objectName, int timeoutMs = TestDeadline::EventMs);
// Waits for a visible window holding a widget of that object name (a dialog's content,
// named after its view controller); returns the window.
QWidget *waitForWindowHolding(const QString &objectName, int timeoutMs = TestDeadline::EventMs);

// A mouse click on the widget, as a user would: scrolled into view first, in the middle, or
// on the box of a check box or radio button. It must be visible and enabled, or the click
// fails the running test and does nothing.
bool click(QWidget *widget);
// Finds the button by its text under the root and clicks it.
bool clickButton(QWidget *root, const QString &text);
// Clicks the row of the list whose text in `column` reads `text` (any column when -1);
// with Qt::ControlModifier the row joins the selection.
bool clickRow(QAbstractItemView *view, const QString &text, int column = -1,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Double-clicks that row, as a user opens what a row stands for (the row is selected first).
bool doubleClickRow(QAbstractItemView *view, const QString &text, int column = -1);
// The texts of a list's column, row by row.
QStringList columnTexts(QAbstractItemView *view, int column);
// The column whose header reads `title`; -1 when none.
int columnNamed(QAbstractItemView *view, const QString &title);
// The texts of the column whose header reads `title` (none when there is no such column).
QStringList columnTexts(QAbstractItemView *view, const QString &title);
// Types the text into a line edit, spin box or date field as a user would (what was there
// is selected and replaced) and leaves it with Tab, so the field reports it has been edited.
bool enterText(QWidget *field, const QString &text);
// Picks the item of a pop-up by its text, as choosing it with the mouse does.
bool chooseItem(QComboBox *popUp, const QString &text);
// Chooses an entry of a segmented control, tab bar, pop-up or outline below the root by
// its title, as the navigation of the program's tabs shows them.
bool chooseSegment(QWidget *root, const QString &title);
// Opens a menu by running `open` (a click on a button with a menu, which may not return
// until the menu closes) and chooses the enabled entry whose text reads `entry`; false
// when the menu did not appear or has no such entry.
bool chooseMenuEntry(const std::function<void()> &open, const QString &entry);
// The same for a button that carries a menu.
bool chooseMenuEntry(QAbstractButton *button, const QString &entry);
// The entries of a menu as the user reads them (separators left out).
QStringList menuEntries(QMenu *menu);

} // namespace Journey

// A new document open in its editor on the Line Items segment, with the product chooser its
// "Add existing product/service..." opened (see JourneyProgram::openNewDocumentLines).
struct NewDocumentLines
{
    QWidget *documents = nullptr; // the record's Documents segment the document was made in
    QPointer<QWidget> editor;     // the document editor's window
    QWidget *linesPage = nullptr; // the editor's Line Items segment
    QTableView *lines = nullptr;
    QToolButton *addLine = nullptr;
    QPointer<QWidget> chooser; // the product chooser's window
};

// The program of one journey: a fresh database with the demo data, the plug-ins of the
// build (plus the stand-in bundles a journey installs beside them) and the program's own
// windows. On PostgreSQL when the tests' server is given (VENDAMO_TEST_DATABASE_URL), else
// on an SQLite file.
class JourneyProgram
{
public:
    // The demo data as a test's data set, or as the program's own demo on its first start.
    explicit JourneyProgram(const QString &journeyName,
                            DemoData::Purpose purpose = DemoData::Purpose::DataSet);
    ~JourneyProgram();
    JourneyProgram(const JourneyProgram &) = delete;
    JourneyProgram &operator=(const JourneyProgram &) = delete;

    // The built program's plug-ins folder; empty when the build has no plug-in bundle.
    static QString builtPluginsFolder();

    // Installs a bundle "<className>.daylite-plugin" whose library is `library` and whose
    // principal class is `className`, loaded with the others at start().
    bool installBundle(const QString &className, const QString &library);
    // Makes the database with the demo data and starts the program: the plug-ins load and
    // the login window shows.
    bool start();
    // Picks the user in the login window and presses "Sign In"; the main window shows.
    bool signIn(const QString &userName);
    QString error() const { return m_error; }

    HostApplication &host() const { return *m_host; }
    DLMainWindowController *mainWindowController() const;
    QWidget *mainWindow() const;
    // The signed-in database, as the program works on it.
    DLPObjectContext &context() const;
    QString storeUrl() const { return m_url; }
    // The program's principal object of a loaded plug-in class.
    QObject *plugin(const QString &className) const;
    // The first record of the entity with that name, as the program holds it.
    std::shared_ptr<DLPObject> recordNamed(const QString &entityName, const QString &name) const;

    // Clicks the side-bar item of that title (its parents opened first); returns the view
    // the main window shows for it (nullptr and a test failure when it does not show).
    QWidget *showSidebarItem(const QString &title);
    // Picks the record's section in the side bar and clicks its row in the list; returns the
    // tab view showing the record (nullptr and a test failure when it does not show).
    DLObjectTabView *openRecord(const std::shared_ptr<DLPObject> &record);
    // Clicks the plug-in's tab of the record; returns its view.
    QWidget *showPluginTab(DLObjectTabView *tabs);
    // Opens the record, its plug-in tab and the segment of that title; returns the
    // segment's page (its root widget, named after its view controller).
    QWidget *showPluginSegment(const std::shared_ptr<DLPObject> &record, const QString &segment,
                               const QString &pageObjectName);

    // Chooses the entry of the add menu of the record's Documents segment ("New quote...")
    // and waits for the editor of the new document; its window, or nullptr (and a test
    // failure). `documents` gets the segment's page.
    QWidget *openNewDocument(const std::shared_ptr<DLPObject> &record, const QString &menuEntry,
                             QWidget **documents = nullptr);
    // The same, then the editor's Line Items segment and the product chooser its
    // "Add existing product/service..." opens; false (and a test failure) when a step fails.
    bool openNewDocumentLines(const std::shared_ptr<DLPObject> &record, const QString &menuEntry,
                              NewDocumentLines *document);

    // Makes the named contact, already linked to the record, its primary and billing contact
    // in the Details segment of the plug-in's tab; returns that page (nullptr and a test
    // failure when a step fails).
    QWidget *choosePrimaryAndBillingContact(const std::shared_ptr<DLPObject> &record,
                                            const QString &contactName);

    // Saves the window of the widget (the main window when null) as
    // <build>/screenshots/journey-<name>-<step>.png; returns the path.
    QString screenshot(const QString &step, QWidget *widget = nullptr) const;

    // Closes the database, stops the program and forgets what the plug-ins registered.
    void stop();

private:
    QString m_name;
    QString m_error;
    QTemporaryDir m_folder;
    DemoData::Purpose m_purpose;
    QString m_url;
    QStringList m_extraFolders;
    QStringList m_installedClasses;
    std::unique_ptr<HostApplication> m_host;
    QLocale m_savedLocale;
};

// A journey on a fresh program with the demo data, signed in as the given user; skipped when
// the build has no plug-in bundle.
class JourneyTest : public ::testing::Test
{
protected:
    JourneyTest(const QString &journeyName, const QString &userName,
                DemoData::Purpose purpose = DemoData::Purpose::DataSet)
        : program(journeyName, purpose)
        , m_userName(userName)
    { }

    void SetUp() override
    {
        if (JourneyProgram::builtPluginsFolder().isEmpty())
            GTEST_SKIP() << "no built bundle";
        ASSERT_TRUE(program.start()) << program.error().toStdString();
        ASSERT_TRUE(program.signIn(m_userName)) << program.error().toStdString();
    }

    JourneyProgram program;

private:
    QString m_userName;
};

// The entry of the Plugins menu's "Vendamo" submenu, as a user finds it (see plainText);
// nullptr when there is none.
QAction *pluginMenuEntry(const JourneyProgram &program, const QString &text);

// Chooses "General settings..." in that submenu and waits for the Preferences window: its
// general panel, or nullptr (the failure recorded) when the entry or the window is missing.
QWidget *openGeneralSettings(const JourneyProgram &program);
