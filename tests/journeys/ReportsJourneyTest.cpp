#include "Journey.h"

#include "GWOpportunity.h"
#include "WebView.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace Journey;

namespace {

// The text the page shows, read through the page's own script; empty until it answers.
QString pageText(WebView *view)
{
    // The answer may come after a time-out: the state outlives this call.
    auto answer = std::make_shared<std::optional<QString>>();
    view->evaluateScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                         [answer](const QVariant &value) { *answer = value.toString(); });
    waitUntil([answer] { return answer->has_value(); }, 5000);
    return answer->value_or(QString());
}

// Waits until the page shows every one of the texts; false (and what it showed) on time-out.
bool waitForPageText(WebView *view, const QStringList &texts, QString *shown, int timeoutMs = TestDeadline::EventMs)
{
    const bool found = waitUntil(
        [&] {
            *shown = pageText(view);
            for (const QString &text : texts) {
                if (!shown->contains(text))
                    return false;
            }
            return true;
        },
        timeoutMs);
    return found;
}

QStringList popUpTitles(QComboBox *popUp)
{
    QStringList titles;
    for (int row = 0; row < popUp->count(); ++row)
        titles << popUp->itemText(row);
    return titles;
}

class ReportsJourney : public JourneyTest
{
protected:
    ReportsJourney()
        : JourneyTest(QStringLiteral("reports"), QStringLiteral("Sam Taylor"))
    { }

    // An invoice to the architects for the studio shelving: one line of 120 before the
    // business's 10 % GST, made through the deal's documents and the document editor.
    void invoiceTheArchitects()
    {
        const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
            program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")));
        ASSERT_TRUE(opportunity);
        ASSERT_TRUE(program.choosePrimaryAndBillingContact(opportunity, QStringLiteral("Bluegum Architects")));

        QWidget *documents
            = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                        QStringLiteral("ZVBRObjectiveDocumentsViewController"));
        ASSERT_TRUE(documents);
        auto *add = find<QToolButton>(documents, QStringLiteral("addButton"));
        ASSERT_TRUE(add);
        ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New invoice...")));
        QPointer<QWidget> editor
            = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
        ASSERT_TRUE(editor) << "no editor";
        ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
        QWidget *linesPage
            = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
        ASSERT_TRUE(linesPage);
        auto *addLine = find<QToolButton>(linesPage, QStringLiteral("addSegment"));
        ASSERT_TRUE(addLine);
        ASSERT_TRUE(chooseMenuEntry(addLine, QStringLiteral("Add custom product/service...")));
        QPointer<QWidget> lineEditor
            = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
        ASSERT_TRUE(lineEditor) << "no line editor";
        ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("titleTextField")),
                              QStringLiteral("Shelving installation")));
        ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("salesPriceTextField")),
                              QStringLiteral("120")));
        ASSERT_TRUE(clickButton(lineEditor, QStringLiteral("Save")));
        ASSERT_TRUE(waitUntil([&] { return !lineEditor || !lineEditor->isVisible(); }));
        ASSERT_TRUE(click(findWidget(editor, QStringLiteral("successButton"))));
        ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }))
            << "Done left the editor open";
    }
};

// The reports of the side bar: the pop-up offers the business-wide reports, Aged Debtors
// shows the invoice the user has just made as money owed, and Sales Summary shows it in the
// month it was made and not in the month before.
TEST_F(ReportsJourney, AnInvoiceShowsInTheBusinessReports)
{
    invoiceTheArchitects();
    if (HasFatalFailure())
        return;

    QWidget *reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    auto *popUp = find<QComboBox>(reports, QStringLiteral("reportPopupButton"));
    auto *page = find<WebView>(reports, QStringLiteral("webView"));
    ASSERT_TRUE(popUp && page);
    const QStringList offered = popUpTitles(popUp);
    for (const char *title : {"Aged Debtors", "Aged Creditors", "Sales Summary", "Won Quote Lines",
                              "Supplier Order Lines Due", "Project Status"})
        EXPECT_TRUE(offered.contains(QLatin1String(title))) << title << " in " << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Retainer Payment")))
        << "a retainer's page belongs to the retainers tab, not to the business's reports";

    QString shown;
    ASSERT_TRUE(chooseItem(popUp, QStringLiteral("Aged Debtors")));
    EXPECT_TRUE(waitForPageText(page, {QStringLiteral("Aged Debtors"), QStringLiteral("Bluegum Architects"),
                                       QStringLiteral("132.00")},
                                &shown))
        << shown.toStdString();
    program.screenshot(QStringLiteral("1-aged-debtors"));

    ASSERT_TRUE(chooseItem(popUp, QStringLiteral("Sales Summary")));
    auto *modes = find<QComboBox>(reports, QStringLiteral("timeframeModePopup"));
    ASSERT_TRUE(modes) << "Sales Summary is read over a time frame";
    ASSERT_TRUE(chooseItem(modes, QStringLiteral("Month")));
    // The month's stepper and label show when the page reloads in the new mode.
    QLabel *period = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (period = find<QLabel>(reports, QStringLiteral("timeframeLabel"))); }));
    // A new mode keeps the start of the period shown before (two weeks back), which may lie
    // in the month before: "Today" brings the current month.
    ASSERT_TRUE(click(findWidget(reports, QStringLiteral("timeframeStepperToday"))));
    const QString thisMonth = period->text();
    EXPECT_FALSE(thisMonth.isEmpty());
    EXPECT_TRUE(waitForPageText(page, {QStringLiteral("Sales Summary"), QStringLiteral("Bluegum Architects"),
                                       QStringLiteral("1 invoice(s)")},
                                &shown))
        << shown.toStdString();
    program.screenshot(QStringLiteral("2-sales-summary-this-month"));

    ASSERT_TRUE(click(findWidget(reports, QStringLiteral("timeframeStepperBack"))));
    EXPECT_NE(period->text(), thisMonth) << "the label names the month shown";
    EXPECT_TRUE(waitForPageText(page, {QStringLiteral("No invoice was created in this period.")}, &shown))
        << shown.toStdString();
    program.screenshot(QStringLiteral("3-sales-summary-month-before"));

    // The choice of report is remembered: the next visit opens on Sales Summary again.
    ASSERT_TRUE(program.showSidebarItem(QStringLiteral("Organizations")));
    reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    EXPECT_EQ(find<QComboBox>(reports, QStringLiteral("reportPopupButton"))->currentText(),
              QStringLiteral("Sales Summary"));
}

// The program's own demo on its first start: every report of the side bar shows the demo
// business's work.
class FirstStartReportsJourney : public JourneyTest
{
protected:
    FirstStartReportsJourney()
        : JourneyTest(QStringLiteral("first-start-reports"), QStringLiteral("Alex Morgan"),
                      DemoData::Purpose::Showcase)
    { }
};

TEST_F(FirstStartReportsJourney, EveryBusinessReportShowsTheDemoWork)
{
    QWidget *reports = program.showSidebarItem(QStringLiteral("Vendamo"));
    ASSERT_TRUE(reports);
    auto *popUp = find<QComboBox>(reports, QStringLiteral("reportPopupButton"));
    auto *page = find<WebView>(reports, QStringLiteral("webView"));
    ASSERT_TRUE(popUp && page);
    // Each report by the title it shows and a record of the demo it lists.
    const struct
    {
        const char *report;
        const char *shows;
    } cases[] = {
        {"Aged Debtors", "Seaview Body Corporate"},
        {"Aged Creditors", "Northwind Timber Supplies"},
        {"Sales Summary", "Seaview Body Corporate"},
        {"Won Quote Lines", "Window frame repairs"},
        {"Supplier Order Lines Due", "HW-HNG-SC"},
        {"Project Status", "Bakery shop fit-out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        ASSERT_TRUE(chooseItem(popUp, QLatin1String(c.report)));
        QString shown;
        EXPECT_TRUE(waitForPageText(page, {QLatin1String(c.report), QLatin1String(c.shows)}, &shown))
            << shown.toStdString();
        program.screenshot(QString::fromLatin1(c.report).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    }
}

} // namespace
