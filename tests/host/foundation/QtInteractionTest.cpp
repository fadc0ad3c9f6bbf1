#include "QtInteraction.h"
#include "FakeCommandRunner.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the dialog once it is shown, from inside its modal loop.
void whenModal(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        act(dialog);
    });
}

void click(QWidget *dialog, const QString &title)
{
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
    EXPECT_EQ(interaction.runAlert(alert).button, 1002);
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
    EXPECT_EQ(answer.button, 1001);
    EXPECT_EQ(answer.popUpIndex, 2);
}

TEST(QtInteraction, NameFilter)
{
    EXPECT_EQ(QtInteraction::nameFilter({QStringLiteral("csv"), QStringLiteral("txt")}),
              QStringLiteral("Files (*.csv *.txt)"));
    EXPECT_TRUE(QtInteraction::nameFilter({}).isEmpty());
}

} // namespace

// xdg-open hands a file or address on and reports nothing when no program takes it, so the
// desktop is asked first which program would: none named means nothing opens it.
TEST(QtInteraction, AsksTheDesktopWhichProgramOpensAFileOrAddress)
{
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
        runner.setHandler([&](const FakeCommandRunner::Command &) {
            CommandRunner::Result result = FakeCommandRunner::succeeded(c.program);
            result.started = c.started;
            return result;
        });
        EXPECT_EQ(QtInteraction::desktopHasProgramFor(c.url), c.expected) << c.name;
        ASSERT_EQ(runner.commands().size(), 1) << c.name;
        EXPECT_EQ(runner.commands().constFirst().program, QStringLiteral("xdg-mime")) << c.name;
        EXPECT_EQ(runner.commands().constFirst().arguments.value(2), c.type) << c.name;
        if (c.expected == false)
            EXPECT_FALSE(QtInteraction().openUrl(c.url)) << c.name;
    }
}
