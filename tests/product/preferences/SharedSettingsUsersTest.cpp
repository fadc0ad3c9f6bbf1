// Two administrators, each in a process of their own on one database, change different
// entries of the same shared settings at the same moment, round after round: the settings
// dictionary through the Document Settings panel, the category statuses of timed activities,
// the create-PDF template options, and restrictions of different users. Neither change may
// take the other's away.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "ZVBRDefaults.h"
#include "ZVBRDocumentSettingsPreferenceViewController.h"
#include "ZVBRLocalHelper.h"

#include <QLineEdit>
#include <QTest>

namespace {

constexpr int Users = 2;

using SharedSettingsUsers = SharedDatabaseFixture;

const char *const DaysKeys[Users] = {"defaultQuoteValidToDays", "defaultInvoiceDueInDays"};
const QString PreferenceKey = QStringLiteral("ZVBRPreferenceData");
const QString CategoryName = QStringLiteral("Shared work %1");
const QString TemplateName = QStringLiteral("Template of user %1");
const QString RestrictedName = QStringLiteral("Restricted by user %1");

// What user `user` sets in round `round`.
qint64 days(int user, int round)
{
    // Each value lies from 1 to 300. In one round the two users' values differ by 3 modulo 300, so
    // they never match. For each user the value moves by 7 from one round to the next. For
    // example, user 1 in round 2 gives 1 + (14 + 3) % 300 = 18.
    return 1 + (round * 7 + user * 3) % 300;
}
unsigned status(int round)
{
    // Both users store the same status, but it alternates between 0 and 3, so every round changes
    // the stored value from the round before.
    return round % 2 == 0 ? 0u : 3u;
}
bool restricted(int round)
{
    // Even rounds restrict and odd rounds lift the restriction, so every round flips it.
    return round % 2 == 0;
}

// As an administrator types it: the panel shown afresh, the days typed, Return, the panel left.
void typeDays(int user, qint64 value)
{
    // A new panel is built for every call, so it starts from whatever the database holds at that
    // moment.
    ZVBRDocumentSettingsPreferenceViewController panel;
    panel.view()->show();
    // This choice must match the order of DaysKeys: user 0 types quote days and user 1 types
    // invoice days.
    QLineEdit *field = user == 0 ? panel.quoteDaysTextField() : panel.invoiceDaysTextField();
    field->setFocus();
    // Selecting the old text first makes the typed digits replace it rather than being appended to
    // it.
    field->selectAll();
    QTest::keyClicks(field, QString::number(value));
    QTest::keyClick(field, Qt::Key_Return);
    panel.view()->hide();
}

// Searches linearly and returns the first object whose name matches, or nullptr when none does.
template<class T> std::shared_ptr<T> named(DLPObjectContext &context, const QString &entity, const QString &name)
{
    for (const auto &each : context.objects<T>(entity)) {
        if (each->name() == name)
            return each;
    }
    return nullptr;
}

int restrictionRows(DLPObjectContext &context, const std::shared_ptr<GWUser> &user)
{
    // Counts the connector rows that link this user's contact to the reports restriction. The
    // caller expects exactly 1 while restricted and 0 otherwise, so a duplicated row also fails.
    const QVariantMap bindings{{QStringLiteral("app"), QStringLiteral("ZVBR")},
                               {QStringLiteral("entity"), QStringLiteral("FeaturePermission")},
                               {QStringLiteral("identifier"), QStringLiteral("ZVBR_Restriction.Reports")},
                               {QStringLiteral("contact"), user->contactID()}};
    return int(context.resultCountForEntityNamed(
        QStringLiteral("ConnectorMap"),
        QStringLiteral("foreignAppName = $app AND foreignEntityType = $entity AND foreignID = $identifier "
                       "AND contactID = $contact"),
        bindings));
}

// Every user's entries as the database holds them after `round`, read afresh (no cache).
void expectEveryUsersRound(DLPObjectContext &context, int round)
{
    // All three dictionaries are read once, so both users' entries are checked against the same
    // snapshot.
    MCUserDefaults &defaults = context.userDefaults();
    const QVariantMap settings = defaults.dictionaryForKey(PreferenceKey);
    const QVariantMap statuses = defaults.dictionaryForKey(QString::fromLatin1(ZVBRDefaults::CategoryStatusesKey));
    const QVariantMap options = defaults.dictionaryForKey(QString::fromLatin1(ZVBRDefaults::TemplateOptionsKey));
    for (int user = 0; user < Users; ++user) {
        SCOPED_TRACE(QStringLiteral("user %1, round %2").arg(user).arg(round).toStdString());
        EXPECT_EQ(settings.value(QString::fromLatin1(DaysKeys[user])).toLongLong(), days(user, round))
            << DaysKeys[user];
        const auto category = named<GWCategory>(context, QStringLiteral("Category"), CategoryName.arg(user));
        // A failed ASSERT here returns only from this helper. The caller looks at HasFailure to
        // stop.
        ASSERT_TRUE(category);
        // Statuses are keyed by the category ID in string form.
        EXPECT_EQ(statuses.value(category->categoryID().toString()).toUInt(), status(round))
            << "category status";
        EXPECT_EQ(options.value(TemplateName.arg(user)).toLongLong(), round) << "template options";
        const auto other = named<GWUser>(context, QStringLiteral("User"), RestrictedName.arg(user));
        ASSERT_TRUE(other);
        EXPECT_EQ(restrictionRows(context, other), restricted(round) ? 1 : 0) << "restriction rows";
    }
}

} // namespace

TEST_F(SharedSettingsUsers, DifferentEntriesChangedAtOnceAreAllKept)
{
    // The parent checks round Rounds - 1 at the end, so its count must agree with the number of
    // rounds the user processes run.
    const int Rounds = UserProcesses::rounds(50);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        // Each process touches only the entries under its own index, so the two processes change
        // different entries of the same dictionaries.
        const int user = UserProcesses::userIndex();
        DLPObjectContext &context = me.context();
        const auto category = named<GWCategory>(context, QStringLiteral("Category"), CategoryName.arg(user));
        const auto other = named<GWUser>(context, QStringLiteral("User"), RestrictedName.arg(user));
        ASSERT_TRUE(category && other);
        for (int round = 0; round < Rounds; ++round) {
            const QString step = QString::number(round);
            // The round number in the step name keeps both processes in step, so their writes
            // start together.
            ASSERT_TRUE(UserProcesses::meet(step + QStringLiteral(" write")));
            typeDays(user, days(user, round));
            EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setTimedActivityStatusForCategory(status(round), *category));
            EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setTemplateOptionDataForReportWrapperName(qint64(round),
                                                                                      TemplateName.arg(user)));
            ASSERT_TRUE(setZvbrIsAllowedToViewReports(other, !restricted(round)));
            // The second meeting makes both writes finish before either process reads, so each
            // sees the other's change.
            ASSERT_TRUE(UserProcesses::meet(step + QStringLiteral(" check")));
            expectEveryUsersRound(context, round);
            // Once a round has failed, this process runs no further rounds.
            if (HasFailure())
                return;
        }
        return;
    }
    // The parent seeds, for each user, a task category and a user linked to a contact. Their names
    // must match the lookups the user processes and the checks make.
    for (int user = 0; user < Users; ++user) {
        auto category = context().create<GWCategory>(QStringLiteral("Category"));
        category->setName(CategoryName.arg(user));
        category->setForTask(true);
        category->setActive(true);
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setName(RestrictedName.arg(user));
        auto other = context().create<GWUser>(QStringLiteral("User"));
        other->setName(RestrictedName.arg(user));
        other->setActive(true);
        other->setContact(person);
    }
    // Saved before the processes start, so their sessions find these objects.
    ASSERT_TRUE(save());
    // Runs Users processes on this store and requires that none of them failed.
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);
    // After all processes end, the parent reads back the last round's values through its own
    // context.
    expectEveryUsersRound(context(), Rounds - 1);
}
