#pragma once

#include "MCWindowController.h"

#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// The login window: the user picks a database (an SQLite file, or a database URL) and one
// of its users, then signs in. What a database holds and what signing in does belong to the
// program, which gives the two functions. The window is shown again when the database is
// closed; plug-ins recognise it by this class's name.
class DLLoginController : public MCWindowController
{
    Q_OBJECT
public:
    struct UserChoice
    {
        QVariant primaryKey;
        QString name;
    };
    // The users of a database, or nullopt with *error set when it cannot be opened. With
    // `create` a database that does not exist yet may be made (the user asked for a new one).
    using UsersProvider = std::function<std::optional<QList<UserChoice>>(const QString &location, bool create,
                                                                         QString *error)>;
    // Opens the database for the user; false with *error set when that fails.
    using SignInHandler = std::function<bool(const QString &location, const QVariant &userKey, QString *error)>;
    // Adds a person of that name as a user of the database; their key, or nullopt with
    // *error set when they cannot be added.
    using UserAdder
        = std::function<std::optional<QVariant>(const QString &location, const QString &name, QString *error)>;

    explicit DLLoginController(QObject *parent = nullptr);
    ~DLLoginController() override;

    void setUsersProvider(UsersProvider provider) { m_usersProvider = std::move(provider); }
    void setSignInHandler(SignInHandler handler) { m_signInHandler = std::move(handler); }
    void setUserAdder(UserAdder adder);

    // Chooses the database and lists its users (the first is selected).
    void setDatabaseLocation(const QString &location);
    // The same for a database the user asked to make (what "New…" does).
    void setNewDatabaseLocation(const QString &location)
    {
        m_creating = true;
        setDatabaseLocation(location);
        m_creating = false;
    }
    QString databaseLocation() const;
    QList<UserChoice> users() const { return m_users; }
    bool selectUserWithPrimaryKey(const QVariant &primaryKey);
    QVariant selectedUserKey() const;
    // The last problem shown in the window; empty when there is none.
    QString errorText() const;

    // Signs the selected user in; false (and the reason shown) when that fails.
    bool signIn();
    // Adds a user of that name to the chosen database and selects them; false (and the
    // reason shown) when that fails. What "New User…" does with the name asked for.
    bool addUser(const QString &name);

    // Databases signed in to before, most recent first.
    static QStringList recentDatabaseLocations();
    static void noteRecentDatabaseLocation(const QString &location);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadUsers();
    void showError(const QString &text);
    void chooseExistingDatabase();
    void chooseNewDatabase();
    void askForNewUser();
    void updateButtons();

    UsersProvider m_usersProvider;
    SignInHandler m_signInHandler;
    UserAdder m_userAdder;
    QList<UserChoice> m_users;
    QString m_loadedLocation;
    QComboBox *m_database = nullptr;
    QComboBox *m_user = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_signIn = nullptr;
    QPushButton *m_newUser = nullptr;
    bool m_creating = false;
    bool m_databaseOpened = false; // the users provider answered for the location shown
};
