#include "Journey.h"

#include "GWEstimate.h"
#include "GWOpportunity.h"

#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Journey;

namespace {

class MakeQuoteJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (JourneyProgram::builtPluginsFolder().isEmpty())
            GTEST_SKIP() << "no built bundle";
        ASSERT_TRUE(program.start()) << program.error().toStdString();
        ASSERT_TRUE(program.signIn(QStringLiteral("Sam Taylor"))) << program.error().toStdString();
    }

    JourneyProgram program {QStringLiteral("make-quote")};
};

// The main road of a sale, from an opportunity of the demo data: a new quote from the
// documents' "+" menu opens in the document editor. The road goes on from the editor
// (products from the chooser, a line of its own, quantity and discount, the PDF, an
// invoice from the quote) as the editor's screens come.
TEST_F(MakeQuoteJourney, NewQuoteFromTheDocumentsTabOpensTheEditor)
{
    const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
        program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")));
    ASSERT_TRUE(opportunity);
    ASSERT_TRUE(opportunity->estimates().isEmpty());

    QWidget *documents
        = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                    QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 0);
    program.screenshot(QStringLiteral("1-documents"));

    auto *add = find<QToolButton>(documents, QStringLiteral("addButton"));
    ASSERT_TRUE(add);
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New quote...")));

    // The editor opens on the new draft quote, a sheet on the main window.
    QWidget *editor
        = waitForWindow([&](QWidget *window) { return window != program.mainWindow(); });
    ASSERT_TRUE(editor) << "no editor window";
    EXPECT_EQ(editor->parentWidget(), program.mainWindow());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    ASSERT_EQ(opportunity->estimates().size(), 1);
    EXPECT_EQ(editor->windowTitle(), opportunity->estimates().first()->name())
        << "the editor is titled with the document";
    program.screenshot(QStringLiteral("2-editor"), editor);

    EXPECT_EQ(columnTexts(list, QStringLiteral("Type")), QStringList {QStringLiteral("Quote")});
    EXPECT_EQ(columnTexts(list, QStringLiteral("Status")), QStringList {QStringLiteral("Draft")});

    editor->close();
    ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    program.screenshot(QStringLiteral("3-documents-with-quote"));
    EXPECT_EQ(opportunity->estimates().size(), 1) << "closing the editor keeps the quote";
}

} // namespace
