/*
 * Exercises the Qt alerts and desktop helpers of QtInteraction by driving real modal dialogs. Each
 * alert test schedules an action with whenModal before calling runAlert. The action runs inside
 * the dialog's modal loop, finds the active modal widget and clicks a button by its visible text.
 * The tests check the answer codes, plain-text labels that wrap to fit the screen, and the values
 * that text-field and pop-up accessories return. They also check file-name filters and, through a
 * fake command runner, whether the desktop names a program for a file or address.
 */
#include "QtInteraction.h"
#include "FakeCommandRunner.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the dialog once it is shown, from inside its modal loop.
void whenModal(std::function<void(QWidget *)> act)
{
    // The call is queued, not run: it fires once an event loop turns, which here is the modal loop
    // that runAlert starts, so whenModal must be set up before runAlert is called.
    QTimer::singleShot(0, [act] {
        QWidget *dialog = QApplication::activeModalWidget();
        // ADD_FAILURE is not fatal: the test goes on and the action is simply not run.
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        act(dialog);
    });
}

void click(QWidget *dialog, const QString &title)
{
    // Buttons are matched by their exact visible text, and only the first match is clicked.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
}

TEST(QtInteraction, AlertAnswersTheButtonPressed)
{
    QtInteraction interaction;
    Interaction::Alert alert;
    alert.messageText = QStringLiteral("Replace it?");
    alert.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel"), QStringLiteral("Keep Both")};
    whenModal([](QWidget *dialog) { click(dialog, QStringLiteral("Keep Both")); });
    // Answers count up from 1000 in the order of alert.buttons, so the third title, "Keep Both",
    // answers 1002.
    EXPECT_EQ(interaction.runAlert(alert).button, 1002);
}

// A name with markup and a long unbroken path, quoted in an alert: shown as written, the path
// wrapped within the alert rather than cut.
TEST(QtInteraction, AlertsShowQuotedTextAsWrittenAndWrapLongPaths)
{
    QtInteraction interaction;
    // Markup and a newline in the name would be lost if a label rendered rich text, which is why
    // each label must be plain text.
    const QString name = QStringLiteral("<b>Deposit</b> <i>before</i>\nwork");
    // A 180-character segment gives the path a long stretch with no natural break point.
    const QString path = QStringLiteral("/Users/alex/Documents/") + QString(180, QLatin1Char('x'))
        + QStringLiteral("/quote.pdf");
    // Both alert forms are checked, the plain message box and the one carrying a text field.
    for (const bool withField : {false, true}) {
        SCOPED_TRACE(withField ? "with a text field" : "message box");
        Interaction::Alert alert;
        alert.messageText = QStringLiteral("Delete \"%1\"?").arg(name);
        alert.informativeText = QStringLiteral("The file %1 could not be written.").arg(path);
        if (withField)
            alert.accessory.kind = Interaction::AccessoryKind::TextField;
        // Capturing by reference holds because runAlert returns only after this action has run and
        // the dialog has closed.
        whenModal([&](QWidget *dialog) {
            const QRect screen = dialog->screen()->availableGeometry();
            int found = 0;
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                QString shown = label->text();
                // The dialog may put zero-width spaces (U+200B) into the label text, so they are
                // removed before comparing with the text as given.
                shown.remove(QChar(0x200B));
                if (shown != alert.messageText && shown != alert.informativeText)
                    continue;
                ++found;
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << shown.toStdString();
                // A size hint no wider than the screen's available width means the label wraps
                // rather than growing past the screen.
                EXPECT_LE(label->sizeHint().width(), screen.width()) << "wraps, not cut";
            }
            // Exactly two labels means each text is shown once.
            EXPECT_EQ(found, 2);
            EXPECT_LE(dialog->sizeHint().width(), screen.width());
            // No buttons were given, yet an "OK" button exists to be clicked.
            click(dialog, QStringLiteral("OK"));
        });
        interaction.runAlert(alert);
    }
}

TEST(QtInteraction, AccessoriesReturnTheirValues)
{
    QtInteraction interaction;
    Interaction::Alert alert;
    alert.messageText = QStringLiteral("Name");
    alert.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    alert.accessory.kind = Interaction::AccessoryKind::SecureTextField;
    alert.accessory.initialText = QStringLiteral("old");
    whenModal([](QWidget *dialog) {
        // The secure field shows initialText and hides what is typed; the edited text, not the
        // initial one, comes back in answer.text.
        QLineEdit *field = dialog->findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("old"));
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        field->setText(QStringLiteral("secret"));
        click(dialog, QStringLiteral("OK"));
    });
    Interaction::AlertAnswer answer = interaction.runAlert(alert);
    EXPECT_EQ(answer.button, 1000);
    EXPECT_EQ(answer.text, QStringLiteral("secret"));

    // The accessory is reset so the text-field settings do not carry over into the pop-up case.
    alert.accessory = {};
    alert.accessory.kind = Interaction::AccessoryKind::PopUp;
    alert.accessory.popUpTitles = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    alert.accessory.initialIndex = 1;
    whenModal([](QWidget *dialog) {
        QComboBox *popUp = dialog->findChild<QComboBox *>();
        ASSERT_NE(popUp, nullptr);
        EXPECT_EQ(popUp->currentIndex(), 1);
        popUp->setCurrentIndex(2);
        click(dialog, QStringLiteral("Cancel"));
    });
    answer = interaction.runAlert(alert);
    // Cancel is the second button, so it answers 1001, and the pop-up's choice is still reported
    // even though the alert was cancelled.
    EXPECT_EQ(answer.button, 1001);
    EXPECT_EQ(answer.popUpIndex, 2);
}

TEST(QtInteraction, NameFilter)
{
    // Each extension becomes "*.ext", joined by spaces inside "Files (...)", and an empty list
    // gives an empty filter.
    EXPECT_EQ(QtInteraction::nameFilter({QStringLiteral("csv"), QStringLiteral("txt")}),
              QStringLiteral("Files (*.csv *.txt)"));
    EXPECT_TRUE(QtInteraction::nameFilter({}).isEmpty());
}

} // namespace

// xdg-open hands a file or address on and reports nothing when no program takes it, so the
// desktop is asked first which program would: none named means nothing opens it.
TEST(QtInteraction, AsksTheDesktopWhichProgramOpensAFileOrAddress)
{
    // Four outcomes: the program named means true, a blank line or no output means false, and a
    // command that could not start means no answer (nullopt).
    const struct
    {
        const char *name;
        QUrl url;
        QByteArray program; // what xdg-mime names
        bool started;
        std::optional<bool> expected;
        QString type; // the type asked about
    } cases[] = {
        {"a PDF with a viewer", QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")),
         "org.gnome.Evince.desktop\n", true, true, QStringLiteral("application/pdf")},
        {"a PDF without one", QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf")), "\n", true, false,
         QStringLiteral("application/pdf")},
        {"an e-mail without a mail program", QUrl(QStringLiteral("mailto:mia@bakery.example")), "",
         true, false, QStringLiteral("x-scheme-handler/mailto")},
        {"no desktop tools", QUrl(QStringLiteral("https://example.com")), "", false, std::nullopt,
         QStringLiteral("x-scheme-handler/https")},
    };
    for (const auto &c : cases) {
        FakeCommandRunner runner;
        // While the runner lives, the command desktopHasProgramFor runs is recorded here and
        // answered from the case, with started overridden.
        runner.setHandler([&](const FakeCommandRunner::Command &) {
            CommandRunner::Result result = FakeCommandRunner::succeeded(c.program);
            result.started = c.started;
            return result;
        });
        EXPECT_EQ(QtInteraction::desktopHasProgramFor(c.url), c.expected) << c.name;
        ASSERT_EQ(runner.commands().size(), 1) << c.name;
        EXPECT_EQ(runner.commands().constFirst().program, QStringLiteral("xdg-mime")) << c.name;
        // The third argument of xdg-mime is the type asked about: a MIME type for a file, or an
        // x-scheme-handler type for an address.
        EXPECT_EQ(runner.commands().constFirst().arguments.value(2), c.type) << c.name;
        if (c.expected == false) {
            // When the desktop names no program, openUrl reports failure rather than handing the
            // address on.
            EXPECT_FALSE(QtInteraction().openUrl(c.url)) << c.name;
        }
    }
}
