/*
 * Exercises ScriptedInteraction, which becomes Interaction::current() on construction and answers
 * each question from a queue of scripted replies. Replies are queued with chained calls such as
 * pressButton, enterText, chooseFiles or cancelPanel. runAlert, runOpenPanel, runSavePanel and
 * showMessage consume them in order, and each question is recorded in questions() with its full
 * request. A mismatch is reported at once as a non-fatal failure, and the question gets an empty
 * answer rather than blocking. A reply left over at destruction is reported too. The last test
 * covers openUrlOrTell, which warns the user when an address cannot be opened.
 */
#include "Interaction.h"
#include "ScriptedInteraction.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using Style = Interaction::AlertStyle;
using Kind = Interaction::AccessoryKind;

// Builds a Critical alert with fixed texts, so tests vary only the buttons and the accessory. The
// accessory defaults to none.
Interaction::Alert alertWith(const QStringList &buttons, Interaction::Accessory accessory = {})
{
    Interaction::Alert alert;
    alert.style = Style::Critical;
    alert.title = QStringLiteral("Title");
    alert.messageText = QStringLiteral("Delete the document?");
    alert.informativeText = QStringLiteral("It cannot be undone.");
    alert.buttons = buttons;
    alert.accessory = accessory;
    return alert;
}

// The script is the current interaction only while it lives, so each test constructs its own.
TEST(ScriptedInteraction, AnswersAlertsInOrderAndRecordsThem)
{
    ScriptedInteraction script;
    // Three replies for three questions. Pressing by title is resolved against the buttons of the
    // alert being answered, so "Delete" means index 1 here.
    script.pressButton(1).pressButton(QStringLiteral("Delete")).acknowledge();
    const QStringList buttons{QStringLiteral("Cancel"), QStringLiteral("Delete")};
    EXPECT_EQ(&Interaction::current(), &script);
    // Pressing the second button, by index or by title, answers 1001.
    EXPECT_EQ(Interaction::current().runAlert(alertWith(buttons)).button, 1001);
    // alert() is a shorter form of runAlert that returns only the button code.
    EXPECT_EQ(Interaction::current().alert(Style::Warning, QStringLiteral("m"), QStringLiteral("i"), buttons), 1001);
    // showMessage consumes an acknowledge reply and is recorded as an Informational alert.
    Interaction::current().showMessage(QStringLiteral("Done."));

    ASSERT_EQ(script.questions().size(), 3);
    const auto &first = script.questions().at(0).alert;
    EXPECT_EQ(first.style, Style::Critical);
    EXPECT_EQ(first.title, QStringLiteral("Title"));
    EXPECT_EQ(first.messageText, QStringLiteral("Delete the document?"));
    EXPECT_EQ(first.informativeText, QStringLiteral("It cannot be undone."));
    EXPECT_EQ(first.buttons, buttons);
    EXPECT_EQ(script.questions().at(2).alert.style, Style::Informational);
    EXPECT_EQ(script.questions().at(2).alert.messageText, QStringLiteral("Done."));
    // All three queued replies were used.
    EXPECT_EQ(script.pendingAnswers(), 0);
}

// When the script supplies no text or pop-up choice, the answer carries the accessory's initial
// value. The text is empty and the pop-up index -1 where the accessory does not apply.
TEST(ScriptedInteraction, AccessoriesAnswerScriptedOrInitialValues)
{
    const struct
    {
        const char *name;
        Interaction::Accessory accessory;
        int step; // 0 press only, 1 enter text, 2 choose pop-up
        QString expectedText;
        int expectedIndex;
    } cases[] = {
        {"text field typed", {Kind::TextField, QStringLiteral("old"), {}, 0}, 1, QStringLiteral("typed"), -1},
        {"text field untouched", {Kind::TextField, QStringLiteral("old"), {}, 0}, 0, QStringLiteral("old"), -1},
        {"secure field typed", {Kind::SecureTextField, QString(), {}, 0}, 1, QStringLiteral("typed"), -1},
        {"pop-up chosen", {Kind::PopUp, QString(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0}, 2, QString(), 2},
        {"pop-up untouched", {Kind::PopUp, QString(), {QStringLiteral("a"), QStringLiteral("b")}, 1}, 0, QString(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script per case starts with an empty queue and no recorded questions.
        ScriptedInteraction script;
        if (c.step == 1)
            script.enterText(QStringLiteral("typed"));
        else if (c.step == 2)
            script.choosePopUp(2);
        else
            script.pressButton(0);
        const auto answer = Interaction::current().runAlert(alertWith({QStringLiteral("OK")}, c.accessory));
        // Entering text or choosing a pop-up item also answers with the first button.
        EXPECT_EQ(answer.button, Interaction::FirstButton);
        EXPECT_EQ(answer.text, c.expectedText);
        EXPECT_EQ(answer.popUpIndex, c.expectedIndex);
        // The recorded alert keeps its accessory.
        EXPECT_EQ(script.questions().at(0).alert.accessory.kind, c.accessory.kind);
    }
}

TEST(ScriptedInteraction, PanelsAndDesktop)
{
    ScriptedInteraction script;
    // cancelPanel answers whichever panel comes next with nothing, so it serves both the open and
    // the save panel.
    script.chooseFiles({QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.csv")})
        .cancelPanel()
        .saveAs(QStringLiteral("/tmp/out.pdf"))
        .cancelPanel();
    Interaction::OpenPanel open;
    open.title = QStringLiteral("Import");
    open.allowedTypes = {QStringLiteral("csv")};
    open.allowsMultipleSelection = true;
    EXPECT_EQ(Interaction::current().runOpenPanel(open),
              QStringList({QStringLiteral("/tmp/a.csv"), QStringLiteral("/tmp/b.csv")}));
    // A cancelled panel returns an empty optional, not an empty list or string.
    EXPECT_EQ(Interaction::current().runOpenPanel(open), std::nullopt);
    Interaction::SavePanel save;
    save.title = QStringLiteral("Export");
    save.suggestedName = QStringLiteral("Invoice 7.pdf");
    EXPECT_EQ(Interaction::current().runSavePanel(save), QStringLiteral("/tmp/out.pdf"));
    EXPECT_EQ(Interaction::current().runSavePanel(save), std::nullopt);
    // Panels are recorded like alerts, together with their requests, for example the allowed types
    // and suggested name checked below.
    ASSERT_EQ(script.questions().size(), 4);
    EXPECT_EQ(script.questions().at(0).kind, ScriptedInteraction::Kind::OpenPanel);
    EXPECT_EQ(script.questions().at(0).openPanel.allowedTypes, QStringList{QStringLiteral("csv")});
    EXPECT_EQ(script.questions().at(2).savePanel.suggestedName, QStringLiteral("Invoice 7.pdf"));

    // With no result scripted, opening succeeds. The path is recorded as a local-file URL.
    EXPECT_TRUE(Interaction::current().openFile(QStringLiteral("/tmp/out.pdf")));
    EXPECT_EQ(script.openedUrls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/out.pdf"))});
    EXPECT_EQ(script.questions().size(), 4); // opening needs no answer
}

// Each case is wrapped in EXPECT_NONFATAL_FAILURE, which passes only if the block reports exactly
// one non-fatal failure containing the given text.
TEST(ScriptedInteraction, UnexpectedQuestionsFailAtOnceWithoutBlocking)
{
    const QStringList buttons{QStringLiteral("Delete"), QStringLiteral("Cancel")};
    const struct
    {
        const char *name;
        std::function<void(ScriptedInteraction &)> scriptIt;
        std::function<void()> ask;
        const char *failure;
    } cases[] = {
        {"alert with an empty script", [](ScriptedInteraction &) {},
         [&] { EXPECT_EQ(Interaction::current().runAlert(alertWith(buttons)).button, Interaction::NoButton); },
         "unexpected alert \"Delete the document?\""},
        {"panel where an alert was scripted", [](ScriptedInteraction &s) { s.pressButton(0); },
         [] { EXPECT_EQ(Interaction::current().runOpenPanel({}), std::nullopt); }, "expected an alert"},
        {"alert where a file was scripted", [](ScriptedInteraction &s) { s.saveAs(QStringLiteral("/x")); },
         [&] { EXPECT_EQ(Interaction::current().runAlert(alertWith(buttons)).button, Interaction::NoButton); },
         "expected a save panel"},
        {"missing button", [](ScriptedInteraction &s) { s.pressButton(QStringLiteral("Keep")); },
         [&] { EXPECT_EQ(Interaction::current().runAlert(alertWith(buttons)).button, Interaction::NoButton); },
         "no button \"Keep\""},
        {"button index out of range", [](ScriptedInteraction &s) { s.pressButton(2); },
         [&] { EXPECT_EQ(Interaction::current().runAlert(alertWith(buttons)).button, Interaction::NoButton); },
         "no button 2"},
        {"answers never asked for", [](ScriptedInteraction &s) { s.pressButton(0); }, [] {},
         "never asked for"},
    };
    // The trace names the case if the expected failure is missing or different.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The script is built and destroyed inside the block, so the check for unused replies at
        // destruction, the "never asked for" case, falls within the expectation.
        EXPECT_NONFATAL_FAILURE(
            {
                ScriptedInteraction script;
                c.scriptIt(script);
                c.ask();
            },
            c.failure);
    }
}

} // namespace

// When nothing on the computer takes a file or address, the user is told what could not be
// opened and where the file is; when something does, nothing is asked.
TEST(Interaction, OpeningWhatNothingOpensSaysWhatAndWhere)
{
    // A case pairs an address with the phrase naming it. file is the path of an attached file,
    // empty when the address is itself the file; informs lists fragments the informative text must
    // contain.
    const struct
    {
        const char *name;
        QUrl url;
        QString what;
        QString file;
        QString message;
        QStringList informs; // what the informative text says, in part
    } cases[] = {
        {"a PDF",
         QUrl::fromLocalFile(QStringLiteral("/tmp/pdfs/Invoice 7.pdf")),
         QStringLiteral("The PDF “Invoice 7.pdf”"),
         QString(),
         QStringLiteral("The PDF “Invoice 7.pdf” could not be opened."),
         {QStringLiteral("No program on this computer opens files of this kind."),
          QStringLiteral("The file is at “/tmp/pdfs/Invoice 7.pdf”.")}},
        {"an e-mail with a file",
         QUrl(QStringLiteral("mailto:mia@bakery.example?subject=Invoice")),
         QStringLiteral("An e-mail to mia@bakery.example with the PDF"),
         QStringLiteral("/tmp/pdfs/Invoice 7.pdf"),
         QStringLiteral("An e-mail to mia@bakery.example with the PDF could not be opened."),
         {QStringLiteral("No e-mail program is set up on this computer."),
          QStringLiteral("The file is at “/tmp/pdfs/Invoice 7.pdf”.")}},
        {"a web page",
         QUrl(QStringLiteral("https://example.com/download")),
         QStringLiteral("The download page"),
         QString(),
         QStringLiteral("The download page could not be opened."),
         {QStringLiteral("No web browser is set up on this computer."),
          QStringLiteral("The address is https://example.com/download.")}},
    };
    // Each failed open produces one Warning alert. Its message is the phrase followed by "could
    // not be opened.", and its informative text gives a reason matching the address's scheme and
    // says where the file or address is.
    for (const auto &c : cases) {
        ScriptedInteraction script;
        // Makes every open fail; the acknowledge reply answers the warning that follows.
        script.setOpenUrlResult(false);
        script.acknowledge();
        EXPECT_FALSE(Interaction::current().openUrlOrTell(c.url, c.what, c.file)) << c.name;
        ASSERT_EQ(script.questions().size(), 1) << c.name;
        const Interaction::Alert &alert = script.questions().constFirst().alert;
        EXPECT_EQ(alert.style, Interaction::AlertStyle::Warning) << c.name;
        EXPECT_EQ(alert.messageText, c.message) << c.name;
        // Fragments are checked with contains, so the surrounding wording may change.
        for (const QString &part : c.informs)
            EXPECT_TRUE(alert.informativeText.contains(part))
                << c.name << ": " << alert.informativeText.toStdString();
        // The attempt is recorded even though it failed.
        EXPECT_EQ(script.openedUrls(), QList<QUrl> {c.url}) << c.name;
    }
    // With the default result, opening succeeds, returns true and asks nothing.
    ScriptedInteraction opens;
    EXPECT_TRUE(Interaction::current().openUrlOrTell(
        QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")), QStringLiteral("The PDF")));
    EXPECT_TRUE(opens.questions().isEmpty());
}
