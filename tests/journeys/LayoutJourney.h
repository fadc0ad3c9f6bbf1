#pragma once

// What the layout journeys share: the checks of a whole window on a laptop's screen, the
// keys a user presses, and the fixture that starts the program for them.
#include "Journey.h"

#include "DLLoginController.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLSidebarRegistry.h"
#include "DateField.h"
#include "DateTyping.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWOpportunity.h"
#include "HostApplication.h"
#include "LayoutCheck.h"
#include "ScriptedInteraction.h"
#include "TableEditCommitting.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

using namespace Journey;

namespace {

// The screen a widget is on: the nearest of the program's own classes or forms around it.
inline QString screenOf(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        const QString className = QString::fromLatin1(w->metaObject()->className());
        if (!className.startsWith(QLatin1Char('Q')))
            return className;
        if (w->objectName().startsWith(QLatin1String("ZV"))
            || w->objectName().startsWith(QLatin1String("DL")))
            return w->objectName();
    }
    return QString::fromLatin1(widget->window()->metaObject()->className());
}

// Every date field the walk has found in this program, by screen and name; each one is tried
// every way in once.
inline QStringList &dateFieldsFound()
{
    static QStringList found;
    return found;
}

// Every date field is the program's one date field, and takes every way into it.
inline void expectEveryDateFieldTakesEveryWayIn(QWidget *window, const QString &what)
{
    for (QDateEdit *date : window->findChildren<QDateEdit *>()) {
        auto *field = qobject_cast<DateField *>(date);
        EXPECT_TRUE(field) << what.toStdString() << ": date field \""
                           << date->objectName().toStdString() << "\" is a "
                           << date->metaObject()->className() << ", not the program's date field";
        if (!field || !field->isVisible() || !field->isEnabled() || field->isReadOnly())
            continue;
        const QString name = screenOf(field) + QLatin1String(" / ") + field->objectName();
        if (dateFieldsFound().contains(name))
            continue;
        dateFieldsFound() << name;
        std::cout << "[ date field ] " << name.toStdString() << std::endl;
        // A date the screen takes may load a list or a page again: the next way waits for it.
        const auto settle = [window] {
            waitUntil([window] {
                for (QWidget *busy :
                     window->findChildren<QWidget *>(QStringLiteral("progressIndicator")))
                    if (busy->isVisible())
                        return false;
                return true;
            });
        };
        // A period's end is kept from falling before its start (it moves to the start's day):
        // the start goes back far enough for every date the ways give the end.
        DateField *start = nullptr;
        std::optional<QDate> startHeld;
        if (field->objectName() == QLatin1String("endDatePicker") && field->parentWidget())
            start = field->parentWidget()->findChild<DateField *>(QStringLiteral("startDatePicker"));
        if (start) {
            startHeld = start->dateValue();
            start->setDateValue(QDate(2000, 1, 1));
            emit start->action(start);
            settle();
        }
        DateTyping::expectEveryWayIn(field, name.toStdString(), settle);
        if (start) {
            start->setDateValue(startHeld);
            emit start->action(start);
            settle();
        }
    }
}

// The program's windows are judged on a laptop's screen (the journeys' offscreen screen).
constexpr QSize LaptopScreen(1366, 768);

inline void expectWhole(QWidget *window, const QString &what)
{
    ASSERT_TRUE(window) << what.toStdString();
    // Lists fill in the background: judged once their load has finished, however long a busy
    // machine makes it take. Judged before, a list shows what its user only glimpses (a
    // status line, half its rows, columns not yet sized to them).
    const bool loaded = waitUntil([&] {
        for (QWidget *busy : window->findChildren<QWidget *>(QStringLiteral("progressIndicator")))
            if (busy->isVisible())
                return false;
        return true;
    });
    ASSERT_TRUE(loaded) << what.toStdString() << ": still loading at the deadline";
    const QStringList problems = TestSupport::layoutProblemsAtOpeningAndMinimumSize(window);
    EXPECT_TRUE(problems.isEmpty()) << what.toStdString() << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
    const QStringList figures = TestSupport::figureProblemsBelow(window);
    EXPECT_TRUE(figures.isEmpty()) << what.toStdString() << ":\n  "
                                   << figures.join(QStringLiteral("\n  ")).toStdString();
    // Every table whose cells edit commits a cell being edited before its rows change: its
    // first editable cell is opened, found to be an edit the program commits, and closed
    // again without a change.
    for (QAbstractItemView *table : window->findChildren<QAbstractItemView *>()) {
        const QAbstractItemModel *model = table->model();
        if (!table->isVisible() || !model || table->editTriggers() == QAbstractItemView::NoEditTriggers)
            continue;
        QModelIndex cell;
        for (int row = 0; row < std::min(model->rowCount(), 3) && !cell.isValid(); ++row)
            for (int column = 0; column < model->columnCount() && !cell.isValid(); ++column)
                if (model->flags(model->index(row, column)) & Qt::ItemIsEditable)
                    cell = model->index(row, column);
        if (!cell.isValid())
            continue;
        table->edit(cell);
        if (!TableEditCommitting::isEditing(table))
            continue; // a cell with a widget of its own, which stores as it changes
        QWidget *editor = table->indexWidget(cell);
        EXPECT_EQ(TableEditCommitting::viewEditedBy(editor), table)
            << what.toStdString() << ": a cell of table \"" << table->objectName().toStdString()
            << "\" being edited is not committed before the table reloads";
        EXPECT_TRUE(TableEditCommitting::watchesModelOf(table)) << what.toStdString() << ": table \""
                                                                << table->objectName().toStdString() << "\"";
        if (editor)
            emit table->itemDelegateForIndex(cell)->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    expectEveryDateFieldTakesEveryWayIn(window, what);
}

// The main window as the program opens it (the journeys' own start makes it larger).
inline void openMainWindowAsTheProgramDoes(QWidget *window)
{
    window->resize(1200, 760);
    window->move(window->screen()->availableGeometry().topLeft());
    processEvents();
}

// The segments a plug-in tab offers, by the titles of its visible tab bars.
inline QStringList segmentTitles(QWidget *tab)
{
    QStringList titles;
    for (QTabBar *bar : tab->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && bar->isTabEnabled(i))
                titles << bar->tabText(i);
    }
    return titles;
}

// Every tab of a window's tab widget in turn, each judged whole and pictured.
inline void expectEveryTabWhole(const JourneyProgram &program, QWidget *window, const QString &what,
                         const QString &picture)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                continue;
            const QString title = plainText(tabs->tabText(i));
            SCOPED_TRACE(title.toStdString());
            tabs->setCurrentIndex(i);
            processEvents();
            expectWhole(window, QStringLiteral("%1, tab \"%2\"").arg(what, title));
            program.screenshot(picture + QLatin1Char('-') + title, window);
        }
    }
}

// Every item of the side bar in turn, the main window judged whole and pictured with each.
inline void expectEverySideBarItemWhole(JourneyProgram &program, const QString &picture)
{
    QWidget *window = program.mainWindow();
    expectWhole(window, QStringLiteral("the main window"));
    for (const DLSidebarRegistry::Entry &entry : DLSidebarRegistry::sharedRegistry().entries()) {
        const QString title = entry.definition.title;
        SCOPED_TRACE(title.toStdString());
        if (!program.showSidebarItem(title))
            continue;
        processEvents();
        expectWhole(window, QStringLiteral("side-bar item \"%1\"").arg(title));
        program.screenshot(picture + entry.definition.identifier);
    }
}

// Every segment of the plug-in's tab of the record in turn, the main window judged whole and
// pictured with each; the titles of the segments shown.
inline QStringList expectEverySegmentWhole(JourneyProgram &program,
                                           const std::shared_ptr<DLPObject> &record,
                                           const QString &what, const QString &picture)
{
    QWidget *tab = record ? program.showPluginTab(program.openRecord(record)) : nullptr;
    EXPECT_TRUE(tab) << what.toStdString() << " shows no plug-in tab";
    if (!tab)
        return {};
    const QStringList segments = segmentTitles(tab);
    for (const QString &segment : segments) {
        SCOPED_TRACE(segment.toStdString());
        if (!chooseSegment(tab, segment))
            continue;
        processEvents();
        expectWhole(program.mainWindow(), QStringLiteral("%1, segment \"%2\"").arg(what, segment));
        program.screenshot(picture + segment);
    }
    return segments;
}

// Each report of the side bar's report page, with the controls it brings (time frame,
// filters), the main window judged whole and pictured with each.
inline void expectEveryReportWhole(JourneyProgram &program, const QString &picture)
{
    QWidget *reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    auto *popUp = find<QComboBox>(reports, QStringLiteral("reportPopupButton"));
    ASSERT_TRUE(popUp);
    QStringList titles;
    for (int row = 0; row < popUp->count(); ++row)
        if (!popUp->itemText(row).isEmpty())
            titles << popUp->itemText(row);
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        if (!chooseItem(popUp, title))
            continue;
        processEvents();
        expectWhole(program.mainWindow(), QStringLiteral("report \"%1\"").arg(title));
        program.screenshot(picture + title);
    }
}

// Escape pressed where the keyboard focus is (the window itself when nothing has it).
inline void pressEscape(QWidget *window)
{
    QWidget *focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key_Escape);
    processEvents();
}

// Return pressed where the keyboard focus is (the window itself when nothing has it).
inline void pressReturn(QWidget *window)
{
    QWidget *focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key_Return);
    processEvents();
}

// A click, then a double-click, on the row at that place of the list (rows whose texts
// repeat or are empty, as a list of payments has).
inline bool doubleClickRowAt(QAbstractItemView *view, int row)
{
    const QModelIndex index = view ? view->model()->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        ADD_FAILURE() << "no row " << row << " in the list";
        return false;
    }
    view->scrollTo(index);
    processEvents();
    const QPoint middle = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    processEvents();
    return true;
}

inline bool closes(const QPointer<QWidget> &window)
{
    return waitUntil([&] { return !window || !window->isVisible(); });
}

// Stock control switched on as an administrator does it, in the Suppliers and Warehouses
// settings, so the stock screens show what they are for.
inline void switchStockControlOn(const JourneyProgram &program)
{
    QPointer<QWidget> preferences = openGeneralSettings(program);
    ASSERT_TRUE(preferences);
    QWidget *window = preferences->window();
    const QStringList steps[] = {
        {QStringLiteral("Suppliers"), QStringLiteral("Enable supplier orders for all users")},
        {QStringLiteral("Warehouses"), QStringLiteral("Enable stock control for all users")},
    };
    for (const QStringList &step : steps) {
        ASSERT_TRUE(chooseSegment(window, step.at(0)));
        auto *box = qobject_cast<QCheckBox *>(findButton(window, step.at(1)));
        ASSERT_TRUE(box) << step.at(1).toStdString();
        if (!box->isChecked()) {
            ASSERT_TRUE(click(box));
        }
        ASSERT_TRUE(box->isChecked()) << step.at(1).toStdString();
        // Suppliers are the organisations of a category: the first one offered.
        auto *category = find<QComboBox>(window, QStringLiteral("orgCategoryPopUp"));
        if (category && category->currentIndex() < 2 && category->count() > 2) {
            ASSERT_TRUE(chooseItem(category, category->itemText(2)));
        }
    }
    window->close();
    processEvents();
}

// Chooses the entry of the Plugins menu's "Vendamo" submenu and waits for the window it opens,
// the one holding a widget of that object name; nullptr (and a test failure) when none shows.
inline QWidget *openFromPluginMenu(const JourneyProgram &program, const QString &entry, const QString &objectName)
{
    QAction *action = pluginMenuEntry(program, entry);
    EXPECT_TRUE(action && action->isEnabled()) << entry.toStdString();
    if (!action || !action->isEnabled())
        return nullptr;
    action->trigger();
    QWidget *window = waitForWindowHolding(objectName);
    EXPECT_TRUE(window) << entry.toStdString() << " opens no " << objectName.toStdString();
    return window;
}

// Every pane of the Preferences window in turn, each judged whole and pictured; the window is
// left open and returned.
inline QWidget *expectEveryPreferencePaneWhole(const JourneyProgram &program, const QString &picture)
{
    QWidget *preferences = openGeneralSettings(program);
    if (!preferences)
        return nullptr;
    QWidget *window = preferences->window();
    expectWhole(window, QStringLiteral("the Preferences window"));
    auto *outline = find<QTreeWidget>(window, QStringLiteral("outlineView"));
    EXPECT_TRUE(outline);
    QStringList rows;
    for (QTreeWidgetItemIterator it(outline); outline && *it; ++it)
        rows << (*it)->text(0);
    for (const QString &row : rows) {
        SCOPED_TRACE(row.toStdString());
        if (!chooseSegment(window, row))
            continue;
        processEvents();
        expectWhole(window, QStringLiteral("preference pane \"%1\"").arg(row));
        program.screenshot(picture + row, window);
    }
    return window;
}

class LayoutJourney : public JourneyTest
{
protected:
    explicit LayoutJourney(const QString &journeyName = QStringLiteral("layout"),
                           DemoData::Purpose purpose = DemoData::Purpose::DataSet)
        : JourneyTest(journeyName, QStringLiteral("Alex Morgan"), purpose)
    { }
    void SetUp() override
    {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(program.mainWindow()->screen()->size(), LaptopScreen);
        openMainWindowAsTheProgramDoes(program.mainWindow());
    }
    // A new quote for the studio shelving, made from the deal's Documents segment; gives
    // that segment's page and the document editor that opens on the quote.
    void openNewQuote(QWidget **documents, QPointer<QWidget> *editor)
    {
        const auto opportunity
            = program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving"));
        ASSERT_TRUE(opportunity);
        *editor = program.openNewDocument(opportunity, QStringLiteral("New quote..."), documents);
        ASSERT_TRUE(*editor);
    }
};

} // namespace
