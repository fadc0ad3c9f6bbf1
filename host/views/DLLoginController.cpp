/*
 * Builds and runs the sign-in window. The window has an editable database field filled with recent
 * locations, a user chooser, an optional New User button, an error line and Sign In. Opening a
 * location and listing its users, signing in, and adding a user are all handed to callback
 * members; the controller keeps only the window's state. reloadUsers is the hub: each database
 * change reaches it, it skips unchanged locations, and it sets m_databaseOpened and Sign In's
 * enabled state, which updateButtons and signIn depend on. A successful sign-in moves the location
 * to the front of the recent list.
 */
#include "DLLoginController.h"

#include "Interaction.h"
#include "SettingsFile.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// The settings key of the recent-locations list, which keeps at most MaxRecent entries.
const char *const RecentKey = "recentDatabases";
const int MaxRecent = 8;
} // namespace

DLLoginController::DLLoginController(QObject *parent)
    : MCWindowController(parent)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("DLLoginWindow"));
    window->setWindowTitle(QStringLiteral("Vendamo"));
    window->setWindowIcon(QIcon(QStringLiteral(":/vendamo/icons/vendamo.svg")));

    auto *icon = new QLabel();
    icon->setPixmap(QIcon(QStringLiteral(":/vendamo/icons/vendamo.svg")).pixmap(56, 56));
    auto *heading = new QLabel(tr("<b>Sign in to Vendamo</b><br>Choose a database and who you are."));
    heading->setTextFormat(Qt::RichText);
    auto *top = new QHBoxLayout();
    top->addWidget(icon);
    top->addWidget(heading, 1);

    m_database = new QComboBox();
    m_database->setObjectName(QStringLiteral("databaseField"));
    // The field is editable so a location can be typed. NoInsert keeps typed text out of the
    // dropdown, so the list changes only through the recent-locations setting.
    m_database->setEditable(true);
    m_database->setInsertPolicy(QComboBox::NoInsert);
    m_database->setMinimumWidth(380);
    // The recent locations are read once, when the window is built.
    m_database->addItems(recentDatabaseLocations());
    m_database->lineEdit()->setPlaceholderText(tr("SQLite file or postgresql://user@host/database"));
    auto *choose = new QPushButton(tr("Choose…"));
    auto *create = new QPushButton(tr("New…"));
    choose->setObjectName(QStringLiteral("chooseDatabaseButton"));
    create->setObjectName(QStringLiteral("newDatabaseButton"));
    auto *databaseRow = new QHBoxLayout();
    databaseRow->addWidget(m_database, 1);
    databaseRow->addWidget(choose);
    databaseRow->addWidget(create);

    m_user = new QComboBox();
    m_user->setObjectName(QStringLiteral("userField"));
    // The people who share a database add themselves here; there are no passwords to set.
    m_newUser = new QPushButton(tr("New User…"));
    m_newUser->setObjectName(QStringLiteral("newUserButton"));
    // Without auto-default, focusing this button doesn't take Return away from Sign In.
    m_newUser->setAutoDefault(false);
    m_newUser->hide(); // until the program says how users are added
    auto *userRow = new QHBoxLayout();
    userRow->addWidget(m_user, 1);
    userRow->addWidget(m_newUser);
    auto *form = new QFormLayout();
    form->addRow(tr("Database:"), databaseRow);
    form->addRow(tr("User:"), userRow);

    m_error = new QLabel();
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setWordWrap(true);
    // The error line stays hidden until showError gets non-empty text.
    m_error->setStyleSheet(QStringLiteral("color: #b3261e;"));
    m_error->hide();

    auto *quit = new QPushButton(tr("Quit"));
    m_signIn = new QPushButton(tr("Sign In"));
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setDefault(true);
    m_signIn->setAutoDefault(true);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(quit);
    buttons->addWidget(m_signIn);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setInitialWindowSize(window, QSize(560, 260));
    // Watched from here on (setWindow): a plain window has no default button of its own, so
    // Return that no field takes signs in through the filter.
    setWindow(window);

    // The users are reloaded when typing in the field ends or an entry is picked; reloadUsers
    // skips the work for an unchanged location.
    connect(m_database->lineEdit(), &QLineEdit::editingFinished, this, [this] { reloadUsers(); });
    connect(m_database, &QComboBox::activated, this, [this] { reloadUsers(); });
    connect(choose, &QPushButton::clicked, this, &DLLoginController::chooseExistingDatabase);
    connect(create, &QPushButton::clicked, this, &DLLoginController::chooseNewDatabase);
    connect(m_signIn, &QPushButton::clicked, this, [this] { signIn(); });
    connect(m_newUser, &QPushButton::clicked, this, &DLLoginController::askForNewUser);
    connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit);
}

DLLoginController::~DLLoginController() = default;

void DLLoginController::setUserAdder(UserAdder adder)
{
    m_userAdder = std::move(adder);
    // An empty adder hides the button again.
    m_newUser->setVisible(bool(m_userAdder));
    updateButtons();
}

void DLLoginController::updateButtons()
{
    // A user can be added to any database that opened, one without users too.
    m_newUser->setEnabled(bool(m_userAdder) && m_databaseOpened);
}

bool DLLoginController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == window()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return or keypad Enter qualify, with no modifier other than the keypad flag, which
        // keypad Enter carries. Shift+Return therefore passes on.
        const bool plainReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier);
        if (plainReturn && m_signIn->isEnabled()) {
            // The animated click emits clicked, which runs signIn, and the key is consumed. While
            // Sign In is disabled, Return goes on to normal handling.
            m_signIn->animateClick();
            return true;
        }
    }
    return MCWindowController::eventFilter(watched, event);
}

void DLLoginController::setDatabaseLocation(const QString &location)
{
    m_database->setEditText(location);
    // Clearing the cached location makes reloadUsers fetch again, even when the text is unchanged.
    m_loadedLocation.clear();
    reloadUsers();
}

QString DLLoginController::databaseLocation() const
{
    // Trimming makes " a.sqlite" and "a.sqlite" the same location for the cache check in
    // reloadUsers.
    return m_database->currentText().trimmed();
}

bool DLLoginController::selectUserWithPrimaryKey(const QVariant &primaryKey)
{
    // Matches by primary-key equality. When nothing matches it returns false and leaves the
    // current user unchanged.
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users.at(i).primaryKey == primaryKey) {
            m_user->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QVariant DLLoginController::selectedUserKey() const
{
    const int index = m_user->currentIndex();
    // An index of -1 for an empty chooser, or any other out-of-range index, gives an invalid key,
    // which signIn treats as no user chosen.
    return index >= 0 && index < m_users.size() ? m_users.at(index).primaryKey : QVariant();
}

QString DLLoginController::errorText() const
{
    return m_error->text();
}

void DLLoginController::showError(const QString &text)
{
    m_error->setText(text);
    // Empty text hides the line, so showError(QString()) clears the error.
    m_error->setVisible(!text.isEmpty());
}

void DLLoginController::reloadUsers()
{
    const QString location = databaseLocation();
    // The cache holds only while users are loaded. A location that failed, or opened with no
    // users, is asked again on every call.
    if (location == m_loadedLocation && !m_users.isEmpty())
        return;
    m_loadedLocation = location;
    m_users.clear();
    m_user->clear();
    // Everything is reset before the attempt, so a failure leaves Sign In disabled and no users
    // listed.
    m_databaseOpened = false;
    showError(QString());
    if (location.isEmpty()) {
        m_signIn->setEnabled(false);
        updateButtons();
        return;
    }
    QString error;
    // Without a provider, the location counts as one that could not be opened.
    const auto users = m_usersProvider ? m_usersProvider(location, m_creating, &error)
                                       : std::optional<QList<UserChoice>>();
    if (!users) {
        showError(error.isEmpty() ? tr("The database could not be opened.") : error);
        m_signIn->setEnabled(false);
        updateButtons();
        return;
    }
    m_databaseOpened = true;
    m_users = *users;
    for (const UserChoice &user : std::as_const(m_users))
        m_user->addItem(user.name);
    // An empty user list still counts as an opened database, so New User can be enabled. The
    // message depends on whether users can be added.
    if (m_users.isEmpty())
        showError(m_userAdder ? tr("This database has no users yet. Use New User… to add yourself.")
                              : tr("This database has no users to sign in as."));
    m_signIn->setEnabled(!m_users.isEmpty());
    updateButtons();
}

bool DLLoginController::signIn()
{
    // Reloading first picks up text that was typed but whose editing hasn't finished yet.
    reloadUsers();
    const QVariant user = selectedUserKey();
    if (!user.isValid()) {
        // An earlier error, such as a failed open, is kept rather than replaced by this hint.
        if (errorText().isEmpty())
            showError(tr("Choose a user to sign in as."));
        return false;
    }
    QString error;
    // A missing handler fails the same way as a refused sign-in.
    if (!m_signInHandler || !m_signInHandler(databaseLocation(), user, &error)) {
        showError(error.isEmpty() ? tr("Signing in failed.") : error);
        return false;
    }
    showError(QString());
    // A location is remembered only after a successful sign-in.
    noteRecentDatabaseLocation(databaseLocation());
    return true;
}

bool DLLoginController::addUser(const QString &name)
{
    const QString location = databaseLocation();
    if (!m_userAdder || location.isEmpty())
        return false;
    QString error;
    // The name is passed with its whitespace collapsed and trimmed. The adder returns the new
    // user's key, or nothing on failure.
    const auto key = m_userAdder(location, name.simplified(), &error);
    if (!key) {
        showError(error.isEmpty() ? tr("The user could not be added.") : error);
        return false;
    }
    // The cache is cleared so the list is fetched again, including the new user, who is then
    // selected.
    m_loadedLocation.clear();
    reloadUsers();
    selectUserWithPrimaryKey(*key);
    m_user->setFocus();
    return true;
}

void DLLoginController::askForNewUser()
{
    Interaction::Alert alert;
    alert.style = Interaction::AlertStyle::Informational;
    alert.title = tr("New User");
    alert.messageText = tr("Add a person who works in this database");
    alert.informativeText = tr("Type their name as the others should see it. They pick it here when they sign in.");
    alert.buttons = {tr("Add"), tr("Cancel")};
    alert.accessory.kind = Interaction::AccessoryKind::TextField;
    const Interaction::AlertAnswer answer = Interaction::current().runAlert(alert);
    // Only the first button, Add, goes on; the typed text is passed to addUser as it is.
    if (answer.buttonIndex() != 0)
        return;
    addUser(answer.text);
}

QStringList DLLoginController::recentDatabaseLocations()
{
    return QSettings().value(QLatin1String(RecentKey)).toStringList();
}

void DLLoginController::noteRecentDatabaseLocation(const QString &location)
{
    QStringList recent = recentDatabaseLocations();
    // The location moves to the front without duplicates, and the list is cut to MaxRecent. Noting
    // b in [a, b, c] gives [b, a, c].
    recent.removeAll(location);
    recent.prepend(location);
    while (recent.size() > MaxRecent)
        recent.removeLast();
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::setValue(QLatin1String(RecentKey), recent);
}

void DLLoginController::chooseExistingDatabase()
{
    Interaction::OpenPanel panel;
    panel.title = tr("Choose a Database");
    panel.allowedTypes = {QStringLiteral("sqlite"), QStringLiteral("db"), QStringLiteral("sqlite3")};
    // Only the first chosen path is used. setDatabaseLocation then fetches its users.
    if (const auto paths = Interaction::current().runOpenPanel(panel); paths && !paths->isEmpty())
        setDatabaseLocation(QDir::toNativeSeparators(paths->constFirst()));
}

void DLLoginController::chooseNewDatabase()
{
    Interaction::SavePanel panel;
    panel.title = tr("New Database");
    panel.suggestedName = QStringLiteral("Vendamo.sqlite");
    panel.allowedTypes = {QStringLiteral("sqlite")};
    if (const auto path = Interaction::current().runSavePanel(panel))
        setNewDatabaseLocation(QDir::toNativeSeparators(*path));
}
