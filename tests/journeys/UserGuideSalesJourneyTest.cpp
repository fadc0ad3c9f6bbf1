// The user guide's first half, followed step by step in the program's own demo database, as a
// new user reads it: signing in, the Vendamo tab, a quote and its PDF, turning it into an
// order or invoice, and recording a payment. Each case asserts what the guide promises the
// user sees, by the words the guide uses; what other journeys drive in depth (the lines of a
// quote, the reports) is only checked for those words here.
#include "LayoutJourney.h"

#include "DLMWMainView.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "PdfText.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// The labels' texts of the main window's status bar, joined.
QString statusBarText(QWidget *window)
{
    auto *main = qobject_cast<QMainWindow *>(window);
    QStringList texts;
    if (main) {
        for (QLabel *label : main->statusBar()->findChildren<QLabel *>())
            texts << label->text();
    }
    return texts.join(u' ');
}

// The menu of the main window's menu bar whose title reads `title`.
QMenu *menuBarMenu(QWidget *window, const QString &title)
{
    auto *main = qobject_cast<QMainWindow *>(window);
    for (QAction *action : main ? main->menuBar()->actions() : QList<QAction *>()) {
        if (action->menu() && plainText(action->text()) == title)
            return action->menu();
    }
    return nullptr;
}

// Chooses "Menu ▸ Entry" in the main window's menu bar, the menu opened under its title.
bool chooseMenuBarEntry(QWidget *window, const QString &menuTitle, const QString &entry)
{
    QMenu *menu = menuBarMenu(window, menuTitle);
    if (!menu) {
        ADD_FAILURE() << "no menu " << menuTitle.toStdString();
        return false;
    }
    auto *bar = qobject_cast<QMainWindow *>(window)->menuBar();
    const QPoint below = bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft());
    return chooseMenuEntry([&] { menu->popup(below); }, entry);
}

// The texts of the labels below the root, as the user reads them.
QStringList labelTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible())
            texts << plainText(label->text());
    }
    return texts;
}

// The titles of the plug-in tab's segments and of the record's tabs beside it.
QStringList recordTabTitles(DLObjectTabView *tabs)
{
    QStringList titles;
    QTabBar *bar = tabs ? tabs->tabBar() : nullptr;
    for (int i = 0; bar && i < bar->count(); ++i)
        titles << plainText(bar->tabText(i));
    return titles;
}

// The entries of the menu a "+" button opens, and of its submenus as "Entry ▸ Sub".
QStringList menuTree(QMenu *menu)
{
    QStringList entries;
    for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
        if (action->isSeparator())
            continue;
        entries << plainText(action->text());
        if (action->menu()) {
            for (const QString &sub : menuTree(action->menu()))
                entries << plainText(action->text()) + QStringLiteral(" ▸ ") + sub;
        }
    }
    return entries;
}

// Clicks the button and hands each menu that then pops up, the most recent first, to
// `handle` until it answers true (the menus run their own loop: they are worked from inside
// it); whatever is still open at the end is closed.
void workShownMenus(QAbstractButton *button, const std::function<bool(QMenu *)> &handle)
{
    bool done = false;
    QTimer worker;
    worker.setInterval(10);
    QObject::connect(&worker, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (done || !menu || !menu->isVisible())
            return;
        done = handle(menu);
        // A menu left open keeps the click from returning.
        while (done && QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    worker.start();
    click(button);
    if (!waitUntil([&] { return done; }))
        ADD_FAILURE() << "the menu was not worked";
    worker.stop();
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    processEvents();
}

// The entries of the menu a click on the button shows, read while it is open.
QStringList shownMenuEntries(QAbstractButton *button)
{
    QStringList entries;
    workShownMenus(button, [&](QMenu *menu) {
        entries = menuTree(menu);
        return true;
    });
    return entries;
}

// Opens the menu a click on the button shows, opens its entry's submenu as pointing at the
// entry does, and clicks the sub-entry; false (and a test failure) when either is missing.
bool chooseSubmenuEntry(QAbstractButton *button, const QString &entry, const QString &subEntry)
{
    QPointer<QMenu> submenu;
    bool chosen = false;
    workShownMenus(button, [&](QMenu *menu) {
        if (!submenu) {
            QAction *parent = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->menu() && plainText(action->text()) == plainText(entry))
                    parent = action;
            }
            if (!parent || parent->menu()->isEmpty()) {
                ADD_FAILURE() << "no submenu \"" << entry.toStdString() << "\" in "
                              << menuTree(menu).join(u',').toStdString();
                return true;
            }
            submenu = parent->menu();
            submenu->popup(menu->mapToGlobal(menu->actionGeometry(parent).topRight()));
            return false;
        }
        if (menu != submenu)
            return false;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()
                && plainText(action->text()) == plainText(subEntry)) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                chosen = true;
                return true;
            }
        }
        ADD_FAILURE() << "no entry \"" << subEntry.toStdString() << "\" under \""
                      << entry.toStdString() << "\": " << menuTree(menu).join(u',').toStdString();
        return true;
    });
    return chosen;
}

// A click on the row at that place of the list.
void clickRowAt(QAbstractItemView *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 0)).center());
    processEvents();
}

// The row of the list whose text in the column reads `text`; -1 when none.
int rowOf(QAbstractItemView *view, const QString &column, const QString &text)
{
    return int(columnTexts(view, column).indexOf(text));
}

class UserGuideSalesJourney : public JourneyTest
{
protected:
    UserGuideSalesJourney()
        : JourneyTest(QStringLiteral("guide-sales"), QStringLiteral("Alex Morgan"),
                      DemoData::Purpose::Showcase)
    { }

    std::shared_ptr<DLPObject> record(const char *entity, const char *name)
    {
        auto found = program.recordNamed(QLatin1String(entity), QLatin1String(name));
        EXPECT_TRUE(found) << entity << " " << name;
        return found;
    }

    // The segments of the record's Vendamo tab, opened as the guide says.
    QStringList segmentsOf(const std::shared_ptr<DLPObject> &found)
    {
        QWidget *tab = program.showPluginTab(program.openRecord(found));
        return tab ? segmentTitles(tab) : QStringList();
    }

    // The job's Documents page, shown afresh.
    QWidget *documentsOf(const std::shared_ptr<DLPObject> &found)
    {
        return program.showPluginSegment(found, QStringLiteral("Documents"),
                                         QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    }

    // What the side bar's Stock Quantities shows in stock of the product, over all warehouses.
    QString inStock(const QString &product)
    {
        QWidget *view = program.showSidebarItem(QStringLiteral("Stock Quantities"));
        auto *list = view ? find<QTableView>(view, QStringLiteral("tableView")) : nullptr;
        if (!list) {
            ADD_FAILURE() << "Stock Quantities shows no list";
            return QString();
        }
        // The list is read when it first shows; its Refresh button reads it again.
        const auto loaded = [&] {
            QWidget *busy = findWidget(view, QStringLiteral("progressIndicator"));
            return (!busy || !busy->isVisible())
                && rowOf(list, QStringLiteral("Name"), product) >= 0;
        };
        waitUntil(loaded);
        click(find<QPushButton>(view, QStringLiteral("refreshButton")));
        waitUntil(loaded);
        const int row = rowOf(list, QStringLiteral("Name"), product);
        return row < 0 ? QString()
                       : list->model()
                             ->index(row, columnNamed(list, QStringLiteral("In Stock")))
                             .data()
                             .toString();
    }

    // Selects the job's document of that type in its Documents and chooses the "+" menu's
    // entry; the editor of the new document, shown on its Line Items, or a null window.
    struct Editor
    {
        QPointer<QWidget> window;
        QTableView *lines = nullptr;
    };
    Editor newFromSelected(const std::shared_ptr<DLPObject> &job, const QString &type,
                           const QString &entry)
    {
        Editor editor;
        QWidget *documents = documentsOf(job);
        auto *list = documents ? find<QTableView>(documents, QStringLiteral("tableView")) : nullptr;
        if (!list || !clickRow(list, type, columnNamed(list, QStringLiteral("Type")))
            || !chooseMenuEntry(find<QToolButton>(documents, QStringLiteral("addButton")), entry))
            return editor;
        editor.window = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
        if (!editor.window || !chooseSegment(editor.window, QStringLiteral("Line Items")))
            return {};
        QWidget *page
            = findWidget(editor.window, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
        editor.lines = page ? find<QTableView>(page, QStringLiteral("tableView")) : nullptr;
        return editor.lines ? editor : Editor {};
    }

    // The side bar's Document Summary with "Invoices" chosen at its top, from half a year
    // back (it opens on this month): the Payment column, row by row, and the Name column.
    QStringList summaryPayments(QStringList *names = nullptr)
    {
        QWidget *summary = program.showSidebarItem(QStringLiteral("Document Summary"));
        if (!summary || !chooseSegment(summary, QStringLiteral("Invoices")))
            return {};
        auto *from = find<QDateEdit>(summary, QStringLiteral("startDatePicker"));
        if (!from) {
            ADD_FAILURE() << "no start date at the top of Document Summary";
            return {};
        }
        const QDate start = from->date().addMonths(-6);
        enterText(from, start.toString(from->displayFormat()));
        // Tab steps through the date's parts; Return ends the typing.
        QTest::keyClick(from, Qt::Key_Return);
        processEvents();
        QTableView *invoices = nullptr;
        const bool listed = waitUntil(
            [&] {
                for (QTableView *table : summary->findChildren<QTableView *>())
                    if (table->isVisible() && columnNamed(table, QStringLiteral("Payment")) >= 0)
                        invoices = table;
                return invoices
                    && columnTexts(invoices, QStringLiteral("Name"))
                           .contains(QStringLiteral("Common room door repairs"));
            });
        EXPECT_TRUE(listed) << "Document Summary does not list the invoices of months back";
        if (names)
            *names = columnTexts(invoices, QStringLiteral("Name"));
        return columnTexts(invoices, QStringLiteral("Payment"));
    }
    QString summaryPayment(const QString &invoice)
    {
        QStringList names;
        const QStringList payments = summaryPayments(&names);
        return payments.value(int(names.indexOf(invoice)));
    }

    // The record's Finance page and its list.
    QWidget *finance(const std::shared_ptr<DLPObject> &found)
    {
        return program.showPluginSegment(found, QStringLiteral("Finance"),
                                         QStringLiteral("ZVBRFinancialTableViewController"));
    }
};

// 1. Signing in: the sign-in window asks for the database and the user; signing in shows the
// main window, whose foot names both; File ▸ Close Database brings the sign-in window back,
// and Return signs in again.
TEST_F(UserGuideSalesJourney, SigningInAndOut)
{
    QWidget *main = program.mainWindow();
    ASSERT_TRUE(main);
    const QString status = statusBarText(main);
    EXPECT_TRUE(status.contains(QStringLiteral("Database:"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Signed in as Alex Morgan")))
        << status.toStdString();
    program.screenshot(QStringLiteral("1-signed-in"));

    DLLoginController *login = program.host().loginController();
    ASSERT_TRUE(chooseMenuBarEntry(main, QStringLiteral("File"), QStringLiteral("Close Database")));
    ASSERT_TRUE(waitUntil([&] { return login->window()->isVisible() && !program.mainWindow(); }))
        << "Close Database did not bring the sign-in window back";
    QWidget *window = login->window();
    const QStringList labels = labelTexts(window);
    for (const char *label : {"Database:", "User:"})
        EXPECT_TRUE(labels.contains(QLatin1String(label)))
            << label << " in " << labels.join(u',').toStdString();
    for (const char *button : {"New…", "Choose…", "Sign In"})
        EXPECT_TRUE(findButton(window, QString::fromUtf8(button))) << button;
    // "Choose…" asks for a database file to open, "New…" for where to keep a new one.
    {
        ScriptedInteraction script;
        script.cancelPanel().cancelPanel();
        ASSERT_TRUE(clickButton(window, QStringLiteral("Choose…")));
        ASSERT_TRUE(clickButton(window, QStringLiteral("New…")));
        ASSERT_EQ(script.questions().size(), 2);
        EXPECT_EQ(script.questions().at(0).kind, ScriptedInteraction::Kind::OpenPanel);
        EXPECT_EQ(script.questions().at(1).kind, ScriptedInteraction::Kind::SavePanel);
    }
    EXPECT_EQ(login->databaseLocation(), program.storeUrl())
        << "the database just closed is offered again";
    auto *users = find<QComboBox>(window, QStringLiteral("userField"));
    ASSERT_TRUE(users);
    for (const QString &name : DemoData::userNames())
        EXPECT_GE(users->findText(name), 0) << name.toStdString() << " is not offered";
    ASSERT_TRUE(chooseItem(users, QStringLiteral("Sam Taylor")));
    program.screenshot(QStringLiteral("1-sign-in"), window);

    // Return signs in.
    window->activateWindow();
    users->setFocus();
    QTest::keyClick(users, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return program.mainWindow() && program.mainWindow()->isVisible();
    })) << "Return did not sign in: "
        << login->errorText().toStdString();
    EXPECT_TRUE(
        statusBarText(program.mainWindow()).contains(QStringLiteral("Signed in as Sam Taylor")))
        << statusBarText(program.mainWindow()).toStdString();
}

// 2. The Vendamo tab: beside a record's Details, with the sections the guide names for a job
// (those of money only once the job has a project) and for a customer; the side bar's Vendamo
// item with the business's views under it and the reports on itself.
TEST_F(UserGuideSalesJourney, TheVendamoTabAndTheSideBar)
{
    // An organisation, a person, an opportunity and a project: "Vendamo" beside "Details".
    for (const auto &[entity, name] :
         {std::pair {"Organization", "Harbour Street Bakery"}, std::pair {"Contact", "Mia Chen"},
          std::pair {"Opportunity", "Bakery shop fit-out"},
          std::pair {"Project", "Bakery shop fit-out"}}) {
        SCOPED_TRACE(name);
        const auto found = record(entity, name);
        ASSERT_TRUE(found);
        const QStringList tabs = recordTabTitles(program.openRecord(found));
        const auto details = tabs.indexOf(QStringLiteral("Details"));
        ASSERT_GE(details, 0) << tabs.join(u',').toStdString();
        EXPECT_EQ(tabs.value(details + 1), QStringLiteral("Vendamo"))
            << tabs.join(u',').toStdString();
    }

    // A job with its project: every section of the guide's first table (window quoting and
    // billing of hours are on in the demo).
    const QStringList jobSections {
        QStringLiteral("Details"),          QStringLiteral("Job Statistics"),
        QStringLiteral("Budget"),           QStringLiteral("Activities"),
        QStringLiteral("Documents"),        QStringLiteral("Finance"),
        QStringLiteral("Supplier Finance"), QStringLiteral("Retainers")};
    EXPECT_EQ(segmentsOf(record("Opportunity", "Bakery shop fit-out")), jobSections);
    program.screenshot(QStringLiteral("2-job-sections"));
    EXPECT_EQ(segmentsOf(record("Project", "Bakery shop fit-out")), jobSections);

    // The job's Details: its own details and the people and companies linked to it, each
    // marked as primary, billing or shipping contact.
    QWidget *contacts = program.showPluginSegment(
        record("Opportunity", "Bakery shop fit-out"), QStringLiteral("Details"),
        QStringLiteral("ZVBRObjectiveDetailsContactDetailsViewController"));
    ASSERT_TRUE(contacts);
    for (const char *button : {"Primary", "Billing", "Shipping"})
        EXPECT_TRUE(findButton(contacts, QLatin1String(button))) << button;

    // The Activities: the job's tasks, their hours and value, billed or not yet.
    QWidget *activities = program.showPluginSegment(
        record("Project", "Bakery shop fit-out"), QStringLiteral("Activities"),
        QStringLiteral("ZVBRObjectiveActivitiesViewController"));
    ASSERT_TRUE(activities);
    QTableView *hours = nullptr;
    for (QTableView *table : activities->findChildren<QTableView *>())
        if (table->isVisible() && columnNamed(table, QStringLiteral("Hours")) >= 0)
            hours = table;
    ASSERT_TRUE(hours) << "the Activities list no hours";
    EXPECT_GE(columnNamed(hours, QStringLiteral("Total")), 0);
    const QStringList billing = columnTexts(hours, QStringLiteral("Status"));
    EXPECT_TRUE(billing.contains(QStringLiteral("Billed"))
                && billing.contains(QStringLiteral("Unbilled")))
        << billing.join(u',').toStdString();
    program.screenshot(QStringLiteral("2-job-activities"));

    // The Documents: type and number, date, status and amount; "+" makes, "−" deletes, and
    // the pane beside the list shows the selected document's PDF.
    QWidget *documents = program.showPluginSegment(
        record("Opportunity", "Bakery shop fit-out"), QStringLiteral("Documents"),
        QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    for (const char *column : {"Type", "Document", "Date", "Status", "Amount"})
        EXPECT_GE(columnNamed(list, QLatin1String(column)), 0) << column;
    EXPECT_EQ(find<QToolButton>(documents, QStringLiteral("addButton"))->text(),
              QStringLiteral("+"));
    EXPECT_EQ(find<QToolButton>(documents, QStringLiteral("removeButton"))->text(),
              QStringLiteral("−"));
    const QStringList statuses = columnTexts(list, QStringLiteral("Status"));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Won"))) << statuses.join(u',').toStdString();
    ASSERT_TRUE(clickRow(list, QStringLiteral("Quote"), columnNamed(list, QStringLiteral("Type"))));
    EXPECT_TRUE(waitUntil([&] {
        return findWidget(documents, QStringLiteral("pdfView")) != nullptr;
    })) << "the selected quote's PDF does not show beside the list";
    program.screenshot(QStringLiteral("2-job-documents"));

    // A job without a project has no sections of money.
    const auto windows
        = std::dynamic_pointer_cast<GWOpportunity>(record("Opportunity", "Window frame repairs"));
    ASSERT_TRUE(windows);
    if (windows->projects().isEmpty()) {
        const QStringList sections = segmentsOf(windows);
        for (const char *section : {"Finance", "Supplier Finance", "Retainers"})
            EXPECT_FALSE(sections.contains(QLatin1String(section))) << section;
    }

    // A customer, a supplier and a person: the guide's second table.
    EXPECT_EQ(segmentsOf(record("Organization", "Harbour Street Bakery")),
              (QStringList {QStringLiteral("Objectives"), QStringLiteral("Finance"),
                            QStringLiteral("Retainers")}));
    EXPECT_EQ(segmentsOf(record("Organization", "Northwind Timber Supplies")),
              (QStringList {QStringLiteral("Objectives"), QStringLiteral("Finance"),
                            QStringLiteral("Supplier Finance"), QStringLiteral("Retainers")}));
    EXPECT_EQ(segmentsOf(record("Contact", "Mia Chen")),
              (QStringList {QStringLiteral("Objectives"), QStringLiteral("Finance"),
                            QStringLiteral("Retainers")}));

    // Objectives: the open jobs with status and number of documents, buttons for a new quote
    // or invoice; a click on the number opens the job in a new tab.
    QWidget *objectives = program.showPluginSegment(
        record("Organization", "Harbour Street Bakery"), QStringLiteral("Objectives"),
        QStringLiteral("ZVBRContactObjectiveListViewController"));
    ASSERT_TRUE(objectives);
    auto *jobs = find<QTableView>(objectives, QStringLiteral("tableView"));
    ASSERT_TRUE(jobs);
    for (const char *column : {"Status", "Documents"})
        EXPECT_GE(columnNamed(jobs, QLatin1String(column)), 0) << column;
    EXPECT_TRUE(findButton(objectives, QStringLiteral("New Quote")));
    EXPECT_TRUE(findButton(objectives, QStringLiteral("New Invoice")));
    program.screenshot(QStringLiteral("2-customer-objectives"));
    const int fitOutRow = int(columnTexts(jobs, 0).indexOf(QStringLiteral("Bakery shop fit-out")));
    ASSERT_GE(fitOutRow, 0) << columnTexts(jobs, 0).join(u',').toStdString();
    const int tabsBefore = int(program.mainWindowController()->mainViews().size());
    const QModelIndex count
        = jobs->model()->index(fitOutRow, columnNamed(jobs, QStringLiteral("Documents")));
    QTest::mouseClick(jobs->viewport(), Qt::LeftButton, Qt::NoModifier,
                      jobs->visualRect(count).center());
    processEvents();
    EXPECT_EQ(program.mainWindowController()->mainViews().size(), tabsBefore + 1)
        << "a click on the number of documents opens no new tab";

    // Finance: what each invoice still owes, the payments not yet allocated and the balance.
    QWidget *money = finance(record("Organization", "Harbour Street Bakery"));
    ASSERT_TRUE(money);
    for (const char *label : {"Documents outstanding:", "Unallocated payments:", "Balance:"})
        EXPECT_TRUE(labelTexts(money).contains(QLatin1String(label))) << label;

    // The side bar's Vendamo item: the business's views under it, the reports on itself.
    QTreeWidget *sidebar = program.mainWindowController()->selectedMainView()->sidebar();
    QTreeWidgetItem *vendamo = nullptr;
    for (QTreeWidgetItemIterator it(sidebar); *it; ++it) {
        if ((*it)->text(0) == QLatin1String("Vendamo"))
            vendamo = *it;
    }
    ASSERT_TRUE(vendamo) << "no Vendamo item in the side bar";
    QStringList views;
    for (int i = 0; i < vendamo->childCount(); ++i)
        views << vendamo->child(i)->text(0);
    EXPECT_EQ(
        views,
        (QStringList {QStringLiteral("Document Summary"), QStringLiteral("Sales Pending Stock"),
                      QStringLiteral("Products"), QStringLiteral("Stock Valuation"),
                      QStringLiteral("Stock Quantities"), QStringLiteral("Reorder Quantities"),
                      QStringLiteral("Activity Summary"), QStringLiteral("Unbilled Activities")}));
    QWidget *reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    EXPECT_TRUE(find<QComboBox>(reports, QStringLiteral("reportPopupButton")))
        << "Vendamo shows no reports";
    program.screenshot(QStringLiteral("2-reports"));
}

// 3. Making a quote and its PDF, by the guide's words: who it goes to under "People and
// Companies", "+ ▸ New quote...", "Add ▸ Add existing product/service..." with several
// products picked at once, a line changed by a double-click, the totals at the foot, "Done",
// then "Create PDF" with its choices; the PDF locks the quote until it is cleared in the
// editor's "PDF" tab. (The lines' figures and the PDF's text are MakeQuoteJourney's.)
TEST_F(UserGuideSalesJourney, MakingAQuoteAndItsPDF)
{
    const auto opportunity
        = std::dynamic_pointer_cast<GWOpportunity>(record("Opportunity", "Studio shelving"));
    ASSERT_TRUE(opportunity);

    // Step 1: Vendamo ▸ Details, People and Companies, "+" to link, "Mark as: Primary, Billing".
    QWidget *contacts
        = program.choosePrimaryAndBillingContact(opportunity, QStringLiteral("Bluegum Architects"));
    ASSERT_TRUE(contacts);
    auto *group
        = qobject_cast<QGroupBox *>(contacts->findChild<QGroupBox *>(QStringLiteral("groupBox")));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), QStringLiteral("People and Companies"));
    EXPECT_TRUE(labelTexts(contacts).contains(QStringLiteral("Mark as:")));
    // "+" finds another person or company to link (Escape leaves it unlinked).
    auto *link = find<QToolButton>(contacts, QStringLiteral("addButton"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), QStringLiteral("+"));
    ASSERT_TRUE(click(link));
    QPointer<QWidget> search
        = waitForWidget(QStringLiteral("ZVBRContactSearchPopoverViewController"));
    ASSERT_TRUE(search) << "\"+\" under People and Companies opens no search";
    pressEscape(search->window());
    EXPECT_TRUE(closes(search));
    program.screenshot(QStringLiteral("3-people-and-companies"));

    // Step 2: Documents, "+ ▸ New quote...": the editor on a draft quote.
    const auto before = opportunity->estimates();
    QWidget *documents = nullptr;
    QPointer<QWidget> editor
        = program.openNewDocument(opportunity, QStringLiteral("New quote..."), &documents);
    ASSERT_TRUE(editor && documents);
    EXPECT_EQ(find<QLabel>(editor, QStringLiteral("headerLabel"))->text(), QStringLiteral("Quote"));
    std::shared_ptr<GWEstimate> quote;
    for (const auto &document : opportunity->estimates())
        if (!before.contains(document))
            quote = document;
    ASSERT_TRUE(quote);

    // Step 3: Line Items, "Add ▸ Add existing product/service...", two products with Ctrl,
    // then the chooser's button; "Add ▸ Add custom product/service..." is beside it.
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    QWidget *linesPage
        = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    ASSERT_TRUE(linesPage);
    auto *addLine = find<QToolButton>(linesPage, QStringLiteral("addSegment"));
    auto *lines = find<QTableView>(linesPage, QStringLiteral("tableView"));
    ASSERT_TRUE(addLine && lines);
    EXPECT_EQ(plainText(addLine->text()), QStringLiteral("Add"));
    const QStringList addEntries = shownMenuEntries(addLine);
    EXPECT_TRUE(addEntries.contains(QStringLiteral("Add custom product/service")))
        << addEntries.join(u',').toStdString();
    ASSERT_TRUE(chooseMenuEntry(addLine, QStringLiteral("Add existing product/service...")));
    QPointer<QWidget> chooser
        = waitForWindowHolding(QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(chooser);
    auto *products = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(clickRow(products, QStringLiteral("Oak shelf unit"), -1));
    ASSERT_TRUE(clickRow(products, QStringLiteral("Steel wall bracket"), -1, Qt::ControlModifier));
    program.screenshot(QStringLiteral("3-product-chooser"), chooser);
    ASSERT_TRUE(clickButton(chooser, QStringLiteral("Add to line items")));
    EXPECT_EQ(
        columnTexts(lines, QStringLiteral("Name")),
        (QStringList {QStringLiteral("Oak shelf unit"), QStringLiteral("Steel wall bracket")}));
    // The chooser stays open for more until it is closed.
    ASSERT_TRUE(chooser && chooser->isVisible());
    ASSERT_TRUE(clickButton(chooser, QStringLiteral("Close")));
    ASSERT_TRUE(closes(chooser));

    // A double-click on a line: its quantity, price, discount and tax.
    ASSERT_TRUE(doubleClickRow(lines, QStringLiteral("Oak shelf unit"), 0));
    QPointer<QWidget> lineEditor
        = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor) << "double-clicking a line opens no editor";
    for (const char *field :
         {"decimalUnitsTextField", "salesPriceTextField", "percentageTextField", "taxPopUp"})
        EXPECT_TRUE(findWidget(lineEditor, QLatin1String(field))) << field;
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("decimalUnitsTextField")),
                          QStringLiteral("2")));
    ASSERT_TRUE(clickButton(lineEditor, QStringLiteral("Save")));
    ASSERT_TRUE(closes(lineEditor));

    // Step 4: the totals at the foot, then "Done".
    const QStringList foot = labelTexts(linesPage);
    for (const char *label : {"Subtotal:", "Taxes:", "Total:"})
        EXPECT_TRUE(foot.contains(QLatin1String(label)))
            << label << " in " << foot.join(u',').toStdString();
    const QString total = find<QLabel>(linesPage, QStringLiteral("totalLabel"))->text();
    EXPECT_TRUE(total.contains(QStringLiteral("719.40")))
        << "2 x 320 and 14, with 10 % GST: " << total.toStdString();
    program.screenshot(QStringLiteral("3-quote-lines"), editor);
    ASSERT_TRUE(clickButton(editor, QStringLiteral("Done")));
    ASSERT_TRUE(closes(editor));

    // Step 5: the quote selected, "Create PDF", its choices, "Create PDF".
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    const int statusColumn = columnNamed(list, QStringLiteral("Status"));
    ASSERT_TRUE(clickRow(list, QStringLiteral("Draft"), statusColumn));
    ASSERT_TRUE(clickButton(documents, QStringLiteral("Create PDF")));
    QPointer<QWidget> createPDF
        = waitForWidget(QStringLiteral("ZVBRDocumentEditPreviewViewController"));
    ASSERT_TRUE(createPDF) << "no Create PDF window";
    QWidget *pdfWindow = createPDF->window();
    for (const char *choice :
         {"Banking details", "Terms and conditions", "Product code", "Description"})
        EXPECT_TRUE(qobject_cast<QCheckBox *>(findButton(pdfWindow, QLatin1String(choice))))
            << choice;
    // Banking details are on: the PDF prints the account the user picks, and asks for one.
    {
        ScriptedInteraction script;
        script.acknowledge();
        ASSERT_TRUE(click(findWidget(pdfWindow, QStringLiteral("createPDFButton"))));
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText,
                  QStringLiteral("No bank account selected!"));
    }
    ASSERT_TRUE(createPDF && createPDF->isVisible());
    EXPECT_FALSE(quote->estimatePDF());
    ASSERT_TRUE(chooseItem(find<QComboBox>(pdfWindow, QStringLiteral("bankAccountPopUp")),
                           QStringLiteral("Business account")));
    program.screenshot(QStringLiteral("3-create-pdf"), pdfWindow);
    ASSERT_TRUE(click(findWidget(pdfWindow, QStringLiteral("createPDFButton"))));
    ASSERT_TRUE(closes(createPDF)) << "Create PDF left its window open";

    // The quote has its number, is marked as sent and is locked.
    ASSERT_TRUE(quote->estimatePDF()) << "no PDF stored";
    EXPECT_FALSE(quote->valueForKey(QStringLiteral("estimateNumber")).toString().isEmpty())
        << "no number";
    const int row = rowOf(list, QStringLiteral("Amount"), total);
    ASSERT_GE(row, 0) << columnTexts(list, QStringLiteral("Amount")).join(u',').toStdString();
    // Its row says so at once.
    const QString sentStatus = list->model()->index(row, statusColumn).data().toString();
    EXPECT_NE(sentStatus, QStringLiteral("Draft"))
        << columnTexts(list, QStringLiteral("Status")).join(u',').toStdString() << " / "
        << columnTexts(list, QStringLiteral("Amount")).join(u',').toStdString() << " stored "
        << quote->valueForKey(QStringLiteral("statusString")).toString().toStdString()
        << quote->valueForKey(QStringLiteral("status")).toString().toStdString();
    ASSERT_TRUE(doubleClickRowAt(list, row));
    editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    linesPage = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    ASSERT_TRUE(linesPage);
    EXPECT_FALSE(find<QToolButton>(linesPage, QStringLiteral("addSegment"))->isEnabled())
        << "a sent quote takes new lines";
    program.screenshot(QStringLiteral("3-sent-quote-locked"), editor);

    // Its PDF cleared in the editor's PDF tab: a draft again, open to changes.
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("PDF")));
    ASSERT_TRUE(clickButton(editor, QStringLiteral("Clear PDF")));
    EXPECT_FALSE(quote->estimatePDF()) << "Clear PDF kept the PDF";
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    EXPECT_TRUE(find<QToolButton>(linesPage, QStringLiteral("addSegment"))->isEnabled())
        << "a quote whose PDF is cleared stays locked";
    ASSERT_TRUE(clickButton(editor, QStringLiteral("Done")));
    ASSERT_TRUE(closes(editor));
    EXPECT_EQ(list->model()
                  ->index(rowOf(list, QStringLiteral("Amount"), total), statusColumn)
                  .data()
                  .toString(),
              QStringLiteral("Draft"));
    program.screenshot(QStringLiteral("3-quote-sent"));
}

// 4. Turning a quote into an order or invoice: the "+" menu's entries "New invoice from
// selected..." and "New sales order from selected..."; a sales order invoiced in parts, an
// invoice from it taking what is not invoiced yet; a supplier order received with "Actions ▸
// Receive stock..."; a packing slip from an invoice, its PDF without prices.
TEST_F(UserGuideSalesJourney, TurningAQuoteIntoAnOrderOrInvoice)
{
    const auto job = record("Opportunity", "Bakery shop fit-out");
    ASSERT_TRUE(job);
    QWidget *documents = documentsOf(job);
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    auto *add = find<QToolButton>(documents, QStringLiteral("addButton"));
    ASSERT_TRUE(list && add);
    const int typeColumn = columnNamed(list, QStringLiteral("Type"));
    ASSERT_TRUE(clickRow(list, QStringLiteral("Quote"), typeColumn));
    const QStringList entries = shownMenuEntries(add);
    for (const char *entry : {"New invoice from selected", "New sales order from selected"})
        EXPECT_TRUE(entries.contains(QLatin1String(entry)))
            << entry << " in " << entries.join(u',').toStdString();

    // The sales order is half invoiced: an invoice from it takes what is left.
    Editor invoice = newFromSelected(job, QStringLiteral("Sales Order"),
                                     QStringLiteral("New invoice from selected..."));
    ASSERT_TRUE(invoice.window) << "no editor for the invoice";
    EXPECT_EQ(find<QLabel>(invoice.window, QStringLiteral("headerLabel"))->text(),
              QStringLiteral("Invoice"));
    const auto unitsOf = [&](const QString &name) {
        const int row = rowOf(invoice.lines, QStringLiteral("Name"), name);
        const int column = columnNamed(invoice.lines, QStringLiteral("Units"));
        return row < 0 ? QString() : invoice.lines->model()->index(row, column).data().toString();
    };
    const QStringList names = columnTexts(invoice.lines, QStringLiteral("Name"));
    EXPECT_EQ(unitsOf(QStringLiteral("Oak shelf unit")), QStringLiteral("3 ea"))
        << "half of six shelf units invoiced: " << names.join(u',').toStdString();
    EXPECT_EQ(unitsOf(QStringLiteral("Soft-close hinge")), QStringLiteral("24 ea"))
        << "no hinge invoiced yet";
    EXPECT_FALSE(unitsOf(QStringLiteral("Hardwood benchtop")).startsWith(QStringLiteral("4")))
        << "the benchtops are invoiced already: "
        << unitsOf(QStringLiteral("Hardwood benchtop")).toStdString();
    program.screenshot(QStringLiteral("4-invoice-from-sales-order"), invoice.window);
    // This invoice covers one shelf unit of the three.
    ASSERT_TRUE(doubleClickRow(invoice.lines, QStringLiteral("Oak shelf unit"), 0));
    QPointer<QWidget> lineEditor
        = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor);
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("decimalUnitsTextField")),
                          QStringLiteral("1")));
    ASSERT_TRUE(clickButton(lineEditor, QStringLiteral("Save")));
    ASSERT_TRUE(closes(lineEditor));
    ASSERT_TRUE(clickButton(invoice.window, QStringLiteral("Done")));
    ASSERT_TRUE(closes(invoice.window));
    // The next invoice from the sales order takes the two shelf units still to invoice.
    invoice = newFromSelected(job, QStringLiteral("Sales Order"),
                              QStringLiteral("New invoice from selected..."));
    ASSERT_TRUE(invoice.window);
    EXPECT_EQ(unitsOf(QStringLiteral("Oak shelf unit")), QStringLiteral("2 ea"));
    ASSERT_TRUE(clickButton(invoice.window, QStringLiteral("Done")));
    ASSERT_TRUE(closes(invoice.window));

    // A supplier order from the sales order: its dialog orders the lines from their suppliers.
    documents = documentsOf(job);
    list = find<QTableView>(documents, QStringLiteral("tableView"));
    add = find<QToolButton>(documents, QStringLiteral("addButton"));
    ASSERT_TRUE(clickRow(list, QStringLiteral("Sales Order"), typeColumn));
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New supplier order from selected...")));
    QPointer<QWidget> ordering
        = waitForWindowHolding(QStringLiteral("ZVBRSalesOrderLineItemsToSupplierOrdersDialog"));
    ASSERT_TRUE(ordering) << "no supplier order dialog";
    auto *orderLines = find<QTableWidget>(ordering, QStringLiteral("tableView"));
    ASSERT_TRUE(orderLines);
    // Each line's supplier is a pop-up in its row, set to the product's own supplier.
    const int supplierColumn = columnNamed(orderLines, QStringLiteral("Supplier"));
    const int lineColumn = columnNamed(orderLines, QStringLiteral("Line Item"));
    for (int row = 0; row < orderLines->rowCount(); ++row) {
        const QString line = orderLines->model()->index(row, lineColumn).data().toString();
        if (line == QLatin1String("Installation labour"))
            continue;
        auto *supplier = qobject_cast<QComboBox *>(orderLines->cellWidget(row, supplierColumn));
        ASSERT_TRUE(supplier) << line.toStdString();
        EXPECT_EQ(supplier->currentText(), QStringLiteral("Northwind Timber Supplies"))
            << line.toStdString();
    }
    program.screenshot(QStringLiteral("4-supplier-orders"), ordering);
    pressEscape(ordering);
    ASSERT_TRUE(closes(ordering));

    // The supplier order's goods arrive: Line Items, "Actions ▸ Receive stock...".
    const QString hingesBefore = inStock(QStringLiteral("Soft-close hinge"));
    documents = documentsOf(job);
    list = find<QTableView>(documents, QStringLiteral("tableView"));
    const int orderRow = rowOf(list, QStringLiteral("Type"), QStringLiteral("Supplier Order"));
    ASSERT_GE(orderRow, 0);
    ASSERT_TRUE(doubleClickRowAt(list, orderRow));
    QPointer<QWidget> editor
        = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    QWidget *linesPage
        = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    ASSERT_TRUE(linesPage);
    auto *actions = find<QToolButton>(linesPage, QStringLiteral("actionsSegment"));
    ASSERT_TRUE(actions);
    EXPECT_EQ(plainText(actions->text()), QStringLiteral("Actions"));
    ASSERT_TRUE(chooseMenuEntry([&] { click(actions); }, QStringLiteral("Receive stock...")));
    program.screenshot(QStringLiteral("4-supplier-order-received"), editor);
    ASSERT_TRUE(clickButton(editor, QStringLiteral("Done")));
    ASSERT_TRUE(closes(editor));
    const QString hingesAfter = inStock(QStringLiteral("Soft-close hinge"));
    EXPECT_EQ(hingesAfter.section(u' ', 0, 0).toInt(),
              hingesBefore.section(u' ', 0, 0).toInt() + 100)
        << "the hundred hinges still to come: " << hingesBefore.toStdString() << " -> "
        << hingesAfter.toStdString();

    // A packing slip from the first invoice: what is delivered, without prices.
    documents = documentsOf(job);
    list = find<QTableView>(documents, QStringLiteral("tableView"));
    add = find<QToolButton>(documents, QStringLiteral("addButton"));
    const int titleColumn = columnNamed(list, QStringLiteral("Document"));
    int invoiceRow = -1;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->model()
                ->index(row, titleColumn)
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Fit-out: first stage")))
            invoiceRow = row;
    }
    ASSERT_GE(invoiceRow, 0);
    clickRowAt(list, invoiceRow);
    const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(job);
    const auto earlier = opportunity->estimates();
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New packing slip from selected...")));
    editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor) << "no editor for the packing slip";
    EXPECT_EQ(find<QLabel>(editor, QStringLiteral("headerLabel"))->text(),
              QStringLiteral("Packing Slip"));
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    linesPage = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    auto *lines = find<QTableView>(linesPage, QStringLiteral("tableView"));
    EXPECT_TRUE(
        columnTexts(lines, QStringLiteral("Name")).contains(QStringLiteral("Hardwood benchtop")))
        << columnTexts(lines, QStringLiteral("Name")).join(u',').toStdString();
    program.screenshot(QStringLiteral("4-packing-slip"), editor);
    ASSERT_TRUE(clickButton(editor, QStringLiteral("Done")));
    ASSERT_TRUE(closes(editor));
    std::shared_ptr<GWEstimate> slip;
    for (const auto &document : opportunity->estimates())
        if (!earlier.contains(document))
            slip = document;
    ASSERT_TRUE(slip);

    // Its PDF lists the goods and no price.
    documents = documentsOf(job);
    list = find<QTableView>(documents, QStringLiteral("tableView"));
    const QStringList types = columnTexts(list, QStringLiteral("Type"));
    const QStringList statuses = columnTexts(list, QStringLiteral("Status"));
    int slipRow = 0;
    while (slipRow < types.size()
           && !(types.at(slipRow) == QLatin1String("Packing Slip")
                && statuses.at(slipRow) == QLatin1String("Draft")))
        ++slipRow;
    ASSERT_LT(slipRow, types.size()) << "the new packing slip is not listed";
    clickRowAt(list, slipRow);
    ASSERT_TRUE(clickButton(documents, QStringLiteral("Create PDF")));
    QPointer<QWidget> createPDF
        = waitForWidget(QStringLiteral("ZVBRDocumentEditPreviewViewController"));
    ASSERT_TRUE(createPDF);
    if (auto *banking = qobject_cast<QCheckBox *>(
            findButton(createPDF->window(), QStringLiteral("Banking details")));
        banking && banking->isChecked()) {
        ASSERT_TRUE(click(banking));
    }
    ASSERT_TRUE(click(findWidget(createPDF->window(), QStringLiteral("createPDFButton"))));
    ASSERT_TRUE(closes(createPDF));
    ASSERT_TRUE(slip->estimatePDF()) << "no PDF for the packing slip";
    const QString text = TestSupport::pdfPageTexts(slip->estimatePDF()->rawData()).join(u'\n');
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Hardwood benchtop")))
        << text.toStdString();
    for (const char *price : {"395.00", "320.00", "$"})
        EXPECT_FALSE(text.contains(QLatin1String(price))) << price << " in " << text.toStdString();
}

// 5. Recording a payment: from the job's Finance, "+ ▸ New payment for invoice" and the
// invoice, the payment taking the invoice's customer, currency and what it owes; a retainer
// recorded in the customer's Retainers and drawn on from the job's Finance with "+ ▸ New
// payment from retainer"; the rest paid from the customer's own Finance with the invoice
// selected. The invoice's Payments section and the Document Summary's payment column say
// how far it is paid.
TEST_F(UserGuideSalesJourney, RecordingAPaymentAndARetainer)
{
    const auto job = record("Project", "Bakery shop fit-out");
    const auto bakery = record("Organization", "Harbour Street Bakery");
    ASSERT_TRUE(job && bakery);
    const QString invoiceName = QStringLiteral("Fit-out: site hours");

    // The invoice's row of a Finance list and what it still owes.
    const auto invoiceRow = [&](QTableView *list) {
        const QStringList items = columnTexts(list, QStringLiteral("Item"));
        for (int row = 0; row < items.size(); ++row) {
            if (items.at(row).startsWith(QLatin1String("Invoice"))
                && items.at(row).contains(invoiceName))
                return row;
        }
        ADD_FAILURE() << "no row for the invoice among " << items.join(u',').toStdString();
        return -1;
    };
    const auto owed = [&](QTableView *list) {
        const int row = invoiceRow(list);
        return row < 0 ? QString()
                       : list->model()
                             ->index(row, columnNamed(list, QStringLiteral("Balance")))
                             .data()
                             .toString();
    };
    const auto openPaymentEditor = [&] {
        return QPointer<QWidget>(
            waitForWindowHolding(QStringLiteral("ZVBRPaymentEditViewController")));
    };

    // Steps 1 and 2: the job's Finance, "+ ▸ New payment for invoice" and the invoice.
    QWidget *money = finance(job);
    ASSERT_TRUE(money);
    auto *list = find<QTableView>(money, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    const QString owedAtFirst = owed(list);
    ASSERT_FALSE(owedAtFirst.isEmpty());
    auto *add = find<QToolButton>(money, QStringLiteral("addButton"));
    ASSERT_TRUE(chooseSubmenuEntry(add, QStringLiteral("New payment for invoice"), invoiceName));
    QPointer<QWidget> payment = openPaymentEditor();
    ASSERT_TRUE(payment) << "no payment editor";
    EXPECT_EQ(find<QLabel>(payment, QStringLiteral("contactNameLabel"))->text(),
              QStringLiteral("Harbour Street Bakery"));
    EXPECT_EQ(find<QComboBox>(payment, QStringLiteral("currencyPopUp"))->currentText().left(3),
              QStringLiteral("AUD"));
    auto *amount = find<QLineEdit>(payment, QStringLiteral("amountTextField"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), owedAtFirst) << "the payment takes what the invoice owes";
    EXPECT_TRUE(labelTexts(payment).contains(QStringLiteral("Allocate to documents:")));

    // Step 3: the date, the amount received and the method, then Close.
    auto *date = find<QDateEdit>(payment, QStringLiteral("paymentDatePicker"));
    ASSERT_TRUE(date);
    ASSERT_TRUE(enterText(amount, QStringLiteral("200")));
    ASSERT_TRUE(chooseItem(find<QComboBox>(payment, QStringLiteral("methodPopUp")),
                           QStringLiteral("Bank transfer")));
    program.screenshot(QStringLiteral("5-payment"), payment);
    ASSERT_TRUE(clickButton(payment, QStringLiteral("Close")));
    ASSERT_TRUE(closes(payment));
    const QString owedAfterPayment = owed(list);
    EXPECT_NE(owedAfterPayment, owedAtFirst) << "the Finance list shows the balance unchanged";
    program.screenshot(QStringLiteral("5-job-finance"));
    // Part paid while some is owed, or overdue once its due date has passed.
    const auto invoiceRecord
        = std::dynamic_pointer_cast<GWEstimate>(record("Estimate", "Fit-out: site hours"));
    ASSERT_TRUE(invoiceRecord);
    EXPECT_EQ(summaryPayment(invoiceName),
              invoiceRecord->dueDate() < QDateTime::currentDateTimeUtc()
                  ? QStringLiteral("Overdue")
                  : QStringLiteral("Part paid"));
    program.screenshot(QStringLiteral("5-document-summary-part-paid"));

    // A retainer, recorded with "+" in the customer's Retainers.
    QWidget *retainers = program.showPluginSegment(
        bakery, QStringLiteral("Retainers"), QStringLiteral("ZVBRPaymentSummaryViewController"));
    ASSERT_TRUE(retainers);
    auto *retainerList = find<QTableView>(retainers, QStringLiteral("tableView"));
    ASSERT_TRUE(retainerList);
    const int retainersBefore = retainerList->model()->rowCount();
    ASSERT_TRUE(click(find<QToolButton>(retainers, QStringLiteral("addButton"))));
    QPointer<QWidget> retainer
        = waitForWindowHolding(QStringLiteral("ZVBRRetainerPaymentEditViewController"));
    ASSERT_TRUE(retainer) << "\"+\" in the customer's Retainers opens no retainer";
    ASSERT_TRUE(enterText(find<QLineEdit>(retainer, QStringLiteral("amountTextField")),
                          QStringLiteral("300")));
    program.screenshot(QStringLiteral("5-retainer"), retainer);
    ASSERT_TRUE(clickButton(retainer, QStringLiteral("Close")));
    ASSERT_TRUE(closes(retainer));
    EXPECT_EQ(retainerList->model()->rowCount(), retainersBefore + 1);

    // With a retainer to draw on, the customer's Finance offers "+ ▸ New payment" beside it.
    money = finance(bakery);
    ASSERT_TRUE(money);
    const QStringList customerEntries
        = shownMenuEntries(find<QToolButton>(money, QStringLiteral("addButton")));
    EXPECT_TRUE(customerEntries.contains(QStringLiteral("New payment")))
        << customerEntries.join(u',').toStdString();
    EXPECT_TRUE(customerEntries.contains(QStringLiteral("New payment from retainer")))
        << customerEntries.join(u',').toStdString();

    // On a job, "+ ▸ New retainer payment for" offers the job's customer.
    retainers = program.showPluginSegment(job, QStringLiteral("Retainers"),
                                          QStringLiteral("ZVBRPaymentSummaryViewController"));
    ASSERT_TRUE(retainers);
    const QStringList retainerEntries
        = shownMenuEntries(find<QToolButton>(retainers, QStringLiteral("addButton")));
    EXPECT_TRUE(retainerEntries.contains(
        QStringLiteral("New retainer payment for ▸ Harbour Street Bakery")))
        << retainerEntries.join(u',').toStdString();

    // The job's Finance: the invoice selected, "+ ▸ New payment from retainer" and the retainer.
    money = finance(job);
    list = find<QTableView>(money, QStringLiteral("tableView"));
    add = find<QToolButton>(money, QStringLiteral("addButton"));
    ASSERT_TRUE(list && add);
    const int row = invoiceRow(list);
    ASSERT_GE(row, 0);
    clickRowAt(list, row);
    const QStringList financeEntries = shownMenuEntries(add);
    QString fromRetainer;
    for (const QString &entry : financeEntries) {
        if (entry.startsWith(QStringLiteral("New payment from retainer ▸ ")))
            fromRetainer = entry.section(QStringLiteral(" ▸ "), 1);
    }
    ASSERT_FALSE(fromRetainer.isNull())
        << "no retainer on offer: " << financeEntries.join(u',').toStdString();
    ASSERT_TRUE(chooseSubmenuEntry(add, QStringLiteral("New payment from retainer"), fromRetainer));
    payment = openPaymentEditor();
    ASSERT_TRUE(payment) << "no payment from the retainer";
    EXPECT_TRUE(find<QLineEdit>(payment, QStringLiteral("amountTextField"))
                    ->text()
                    .contains(QStringLiteral("300")))
        << "the retainer's 300 is drawn on: "
        << find<QLineEdit>(payment, QStringLiteral("amountTextField"))->text().toStdString();
    ASSERT_TRUE(clickButton(payment, QStringLiteral("Close")));
    ASSERT_TRUE(closes(payment));
    EXPECT_NE(owed(list), owedAfterPayment);

    // The customer's own Finance: "+" with the invoice selected pays what is left of it.
    money = finance(bakery);
    list = find<QTableView>(money, QStringLiteral("tableView"));
    add = find<QToolButton>(money, QStringLiteral("addButton"));
    ASSERT_TRUE(list && add);
    const int customerRow = invoiceRow(list);
    ASSERT_GE(customerRow, 0);
    clickRowAt(list, customerRow);
    const QString left = owed(list);
    ASSERT_TRUE(click(add));
    payment = openPaymentEditor();
    ASSERT_TRUE(payment) << "\"+\" in the customer's Finance opens no payment";
    EXPECT_EQ(find<QLineEdit>(payment, QStringLiteral("amountTextField"))->text(), left);
    ASSERT_TRUE(clickButton(payment, QStringLiteral("Close")));
    ASSERT_TRUE(closes(payment));
    EXPECT_EQ(owed(list), QStringLiteral("paid"));
    program.screenshot(QStringLiteral("5-customer-finance"));

    // The invoice's Payments section lists its three payments and nothing due.
    QWidget *documents = documentsOf(job);
    auto *documentList = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(documentList);
    const int titleColumn = columnNamed(documentList, QStringLiteral("Document"));
    int documentRow = 0;
    while (documentRow < documentList->model()->rowCount()
           && !documentList->model()
                   ->index(documentRow, titleColumn)
                   .data(Qt::ToolTipRole)
                   .toString()
                   .contains(invoiceName))
        ++documentRow;
    ASSERT_TRUE(doubleClickRowAt(documentList, documentRow));
    QPointer<QWidget> editor
        = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Payments")));
    QWidget *allocations
        = findWidget(editor, QStringLiteral("ZVBRDocumentPaymentAllocationsSubViewController"));
    ASSERT_TRUE(allocations);
    EXPECT_EQ(
        find<QAbstractItemView>(allocations, QStringLiteral("tableView"))->model()->rowCount(), 3);
    EXPECT_TRUE(labelTexts(allocations).contains(QStringLiteral("Balance due:")));
    program.screenshot(QStringLiteral("5-invoice-payments"), editor);
    editor->close();
    ASSERT_TRUE(closes(editor));

    // Document Summary, Invoices: each invoice's payment, in the guide's words.
    const QStringList paid = summaryPayments();
    for (const char *state : {"Unpaid", "Paid", "Overdue"})
        EXPECT_TRUE(paid.contains(QLatin1String(state)))
            << state << " in " << paid.join(u',').toStdString();
    EXPECT_EQ(summaryPayment(invoiceName), QStringLiteral("Paid"));
    EXPECT_EQ(summaryPayment(QStringLiteral("Common room door repairs")), QStringLiteral("Overdue"))
        << "due months ago, nothing paid";
    EXPECT_EQ(summaryPayment(QStringLiteral("Lobby window made safe")), QStringLiteral("Unpaid"))
        << "made today";
    program.screenshot(QStringLiteral("5-document-summary"));
}

// 5, continued: "+" in a customer's Finance with nothing selected makes a payment from that
// customer, shared in its "Allocate to documents" list over two invoices: the first paid in
// full, the second in part, as the guide's picture shows.
TEST_F(UserGuideSalesJourney, APaymentSharedOverTwoInvoices)
{
    const auto seaview = record("Organization", "Seaview Body Corporate");
    ASSERT_TRUE(seaview);
    QWidget *money = finance(seaview);
    ASSERT_TRUE(money);
    auto *list = find<QTableView>(money, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(click(find<QToolButton>(money, QStringLiteral("addButton"))));
    QPointer<QWidget> payment
        = waitForWindowHolding(QStringLiteral("ZVBRPaymentEditViewController"));
    ASSERT_TRUE(payment) << "\"+\" in the customer's Finance opens no payment";
    EXPECT_EQ(find<QLabel>(payment, QStringLiteral("contactNameLabel"))->text(),
              QStringLiteral("Seaview Body Corporate"));
    ASSERT_TRUE(enterText(find<QLineEdit>(payment, QStringLiteral("amountTextField")),
                          QStringLiteral("1000")));
    auto *documents = find<QTableView>(payment, QStringLiteral("tableView"));
    ASSERT_TRUE(documents);
    const QStringList offered = columnTexts(documents, QStringLiteral("Document"));
    const auto rowNamed = [&](const QString &name) {
        for (int row = 0; row < offered.size(); ++row)
            if (offered.at(row).contains(name))
                return row;
        ADD_FAILURE() << name.toStdString() << " not offered: " << offered.join(u',').toStdString();
        return -1;
    };
    // Each invoice ticked from the keyboard, the older first.
    for (const QString &name :
         {QStringLiteral("Common room door repairs"), QStringLiteral("Lobby window made safe")}) {
        const int row = rowNamed(name);
        ASSERT_GE(row, 0);
        documents->setFocus();
        documents->setCurrentIndex(documents->model()->index(row, 0));
        QTest::keyClick(documents, Qt::Key_Space);
        processEvents();
    }
    const QStringList allocated = columnTexts(documents, QStringLiteral("Allocated"));
    EXPECT_EQ(allocated.value(rowNamed(QStringLiteral("Common room door repairs"))),
              QStringLiteral("$943.80"))
        << "858 and GST, in full";
    EXPECT_EQ(allocated.value(rowNamed(QStringLiteral("Lobby window made safe"))),
              QStringLiteral("$56.20"))
        << "the rest of the 1,000";
    program.screenshot(QStringLiteral("5-payment-shared"), payment);
    ASSERT_TRUE(clickButton(payment, QStringLiteral("Close")));
    ASSERT_TRUE(closes(payment));

    // The Finance list: the first invoice paid, the second owing the rest.
    const QStringList items = columnTexts(list, QStringLiteral("Item"));
    const QStringList balances = columnTexts(list, QStringLiteral("Balance"));
    const auto balanceOf = [&](const QString &name) {
        for (int row = 0; row < items.size(); ++row)
            if (items.at(row).startsWith(QLatin1String("Invoice")) && items.at(row).contains(name))
                return balances.value(row);
        return QString();
    };
    EXPECT_EQ(balanceOf(QStringLiteral("Common room door repairs")), QStringLiteral("paid"))
        << items.join(u',').toStdString();
    EXPECT_EQ(balanceOf(QStringLiteral("Lobby window made safe")), QStringLiteral("$559.80"));
    program.screenshot(QStringLiteral("5-customer-finance-shared"));
}

} // namespace
