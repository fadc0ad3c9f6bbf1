#include "DLLoginController.h"
#include "ScriptedInteraction.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct FakeDatabases
{
    QMap<QString, QList<DLLoginController::UserChoice>> databases;
    QStringList opened;
    QList<QPair<QString, QVariant>> signIns;
    bool refuseSignIn = false;

    void attach(DLLoginController &login)
    {
        login.setUsersProvider([this](const QString &location, bool create, QString *error)
                                   -> std::optional<QList<DLLoginController::UserChoice>> {
            opened << location + (create ? QStringLiteral(" (new)") : QString());
            if (!databases.contains(location) && !create) {
                *error = QStringLiteral("no such database");
                return std::nullopt;
            }
            return databases.value(location);
        });
        login.setSignInHandler([this](const QString &location, const QVariant &user, QString *error) {
            signIns << qMakePair(location, user);
            if (refuseSignIn)
                *error = QStringLiteral("refused");
            return !refuseSignIn;
        });
    }
};

} // namespace

TEST(LoginControllerTest, ListsTheUsersOfTheChosenDatabaseAndSignsIn)
{
    DLLoginController login;
    FakeDatabases fake;
    fake.databases.insert(QStringLiteral("/data/a.sqlite"),
                          {{qint64(1), QStringLiteral("Alex")}, {qint64(2), QStringLiteral("Sam")}});
    fake.attach(login);

    login.setDatabaseLocation(QStringLiteral("/data/a.sqlite"));
    ASSERT_EQ(login.users().size(), 2);
    EXPECT_EQ(login.selectedUserKey(), QVariant(qint64(1)));
    EXPECT_TRUE(login.selectUserWithPrimaryKey(qint64(2)));
    EXPECT_FALSE(login.selectUserWithPrimaryKey(qint64(9)));
    EXPECT_TRUE(login.signIn());
    ASSERT_EQ(fake.signIns.size(), 1);
    EXPECT_EQ(fake.signIns.at(0).first, QStringLiteral("/data/a.sqlite"));
    EXPECT_EQ(fake.signIns.at(0).second, QVariant(qint64(2)));
    EXPECT_TRUE(login.errorText().isEmpty());
    EXPECT_EQ(DLLoginController::recentDatabaseLocations().value(0), QStringLiteral("/data/a.sqlite"));
    // The database was opened once for its users.
    EXPECT_EQ(fake.opened, QStringList{QStringLiteral("/data/a.sqlite")});
}

TEST(LoginControllerTest, ReturnSignsInFromEitherField)
{
    const struct
    {
        const char *name;
        const char *field; // object name of the field that has the focus
        Qt::Key key;
    } cases[] = {
        {"Return in the user field", "userField", Qt::Key_Return},
        {"Enter in the user field", "userField", Qt::Key_Enter},
        {"Return in the database field", "databaseField", Qt::Key_Return},
    };
    for (const auto &c : cases) {
        DLLoginController login;
        FakeDatabases fake;
        fake.databases.insert(QStringLiteral("/data/a.sqlite"), {{qint64(1), QStringLiteral("Alex")}});
        fake.attach(login);
        login.setDatabaseLocation(QStringLiteral("/data/a.sqlite"));
        QWidget *window = login.window();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, TestDeadline::EventMs)) << c.name;
        auto *field = window->findChild<QComboBox *>(QLatin1String(c.field));
        ASSERT_TRUE(field) << c.name;
        QWidget *target = field->isEditable() ? static_cast<QWidget *>(field->lineEdit()) : field;
        target->setFocus();
        QTest::keyClick(target, c.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.signIns.isEmpty(); }, TestDeadline::EventMs)) << c.name;
        EXPECT_EQ(fake.signIns.size(), 1) << c.name;
    }
}

TEST(LoginControllerTest, AFieldLosingTheFocusAsTheWindowGoesOpensNoDatabase)
{
    FakeDatabases fake; // outlives the controller
    fake.databases.insert(QStringLiteral("/data/a.sqlite"), {{qint64(1), QStringLiteral("Alex")}});
    auto login = std::make_unique<DLLoginController>();
    fake.attach(*login);
    login->setDatabaseLocation(QStringLiteral("/data/a.sqlite"));
    QWidget *window = login->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, TestDeadline::EventMs));
    auto *field = window->findChild<QComboBox *>(QStringLiteral("databaseField"));
    ASSERT_TRUE(field && field->lineEdit());
    field->lineEdit()->setFocus();
    QTest::keyClick(field->lineEdit(), Qt::Key_X); // an edit in progress
    fake.opened.clear();
    // The field finishes its edit as the closing window takes its focus, while the
    // controller is half gone: that must reach none of its slots.
    login.reset();
    EXPECT_TRUE(fake.opened.isEmpty()) << "opened " << fake.opened.join(QStringLiteral(", ")).toStdString();
}

TEST(LoginControllerTest, ProblemsAreShownInTheWindow)
{
    DLLoginController login;
    FakeDatabases fake;
    fake.databases.insert(QStringLiteral("/data/empty.sqlite"), {});
    fake.databases.insert(QStringLiteral("/data/a.sqlite"), {{qint64(1), QStringLiteral("Alex")}});
    fake.attach(login);

    struct Case
    {
        const char *location;
        bool refuse;
        const char *shown;
    };
    const Case cases[] = {
        {"/data/missing.sqlite", false, "no such database"},
        {"/data/empty.sqlite", false, "no users"},
        {"/data/a.sqlite", true, "refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        fake.refuseSignIn = c.refuse;
        login.setDatabaseLocation(QLatin1String(c.location));
        EXPECT_FALSE(login.signIn());
        EXPECT_TRUE(login.errorText().contains(QLatin1String(c.shown))) << login.errorText().toStdString();
    }
    EXPECT_EQ(fake.signIns.size(), 1) << "only the database with a user got as far as signing in";
}

TEST(LoginControllerTest, NewAndChooseGoThroughThePanels)
{
    DLLoginController login;
    FakeDatabases fake;
    fake.databases.insert(QStringLiteral("/data/a.sqlite"), {{qint64(1), QStringLiteral("Alex")}});
    fake.attach(login);
    auto *newButton = login.window()->findChild<QPushButton *>(QStringLiteral("newDatabaseButton"));
    auto *chooseButton = login.window()->findChild<QPushButton *>(QStringLiteral("chooseDatabaseButton"));
    ASSERT_NE(newButton, nullptr);
    ASSERT_NE(chooseButton, nullptr);

    ScriptedInteraction script;
    script.saveAs(QStringLiteral("/data/new.sqlite")).cancelPanel();
    newButton->click();
    ASSERT_EQ(fake.opened.size(), 1);
    EXPECT_EQ(fake.opened.constLast(), QStringLiteral("/data/new.sqlite (new)"));
    newButton->click(); // cancelled: nothing opened
    EXPECT_EQ(fake.opened.size(), 1);

    script.chooseFiles({QStringLiteral("/data/a.sqlite")});
    chooseButton->click();
    EXPECT_EQ(fake.opened.constLast(), QStringLiteral("/data/a.sqlite"));
    EXPECT_EQ(login.databaseLocation(), QStringLiteral("/data/a.sqlite"));
    EXPECT_EQ(login.users().size(), 1);
}
