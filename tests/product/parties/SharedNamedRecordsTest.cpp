// Users making objectives for clients, and categories and keywords by name, at once, each in a
// process of their own on one database: each named record is made once.
#include "UserProcesses.h"

#include "DLPObject+ZVKF.h"
#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWKeyword.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"

#include <functional>

namespace {

// The number of user processes run at once against the shared database.
constexpr int Users = 4;

using SharedNamedRecords = SharedDatabaseFixture;

// A named way for one user to make something that needs a shared named record; the name also
// labels the meeting point of each round.
struct Maker
{
    const char *name;
    // Makes, as one user, what needs the named record of the round.
    std::function<void(DLPObjectContext &, int round)> make;
};

// The first organisation in the context is the client every maker works for; the tests assert it
// exists before making anything.
std::shared_ptr<GWOrganization> client(DLPObjectContext &context)
{
    const auto organizations = context.objects<GWOrganization>(QStringLiteral("Organization"));
    return organizations.isEmpty() ? nullptr : organizations.first();
}

// The keyword every user process needs when it makes an objective for a client; it must exist
// exactly once afterwards.
const QString CreatedBy = QString::fromLatin1(ZVBRLocalHelper::CreatedByKeywordName);

// Each round gets its own keyword name, so a duplicate made in any round shows up in that round's
// count.
QString keywordName(int round)
{
    return QStringLiteral("Ключ %1 ✓").arg(round);
}

QString categoryName(int round)
{
    return QStringLiteral("Catégorie %1").arg(round);
}

// Each maker runs every round in every user process, so up to four users reach the same
// find-or-make step together.
const Maker Makers[] = {
    {"an opportunity for a client",
     [](DLPObjectContext &context, int) {
         EXPECT_TRUE(ZVBRLocalHelper::createOpportunityForClient(client(context), nullptr));
     }},
    {"a project for a client",
     [](DLPObjectContext &context, int) {
         EXPECT_TRUE(ZVBRLocalHelper::createProjectForClient(client(context), nullptr));
     }},
    {"a keyword by name",
     [](DLPObjectContext &context, int round) {
         EXPECT_TRUE(zvbrCreateKeywordIfNeccessaryWithName(*client(context), keywordName(round)));
     }},
    {"a category by name",
     [](DLPObjectContext &context, int round) {
         EXPECT_TRUE(zvbrCreateCategoryIfNeccessaryWithName(*client(context), categoryName(round)));
     }},
};

// Counts records of an entity whose name equals the given text exactly, through a name predicate
// with a bound parameter.
int countNamed(DLPObjectContext &context, const char *entity, const QString &name)
{
    return int(context.objects<DLPObject>(QString::fromLatin1(entity), QStringLiteral("name == $name"),
                                          {{QStringLiteral("name"), name}})
                   .size());
}

} // namespace

TEST_F(SharedNamedRecords, UsersNeedingOneNamedRecordAtOnceMakeItOnce)
{
    // The same test body runs in the coordinating process and in each user process; isUser() picks
    // the role.
    const int Rounds = UserProcesses::rounds(10);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        ASSERT_TRUE(client(me.context()));
        for (const Maker &maker : Makers) {
            for (int round = 0; round < Rounds; ++round) {
                // All users wait at a meeting point named after the maker and round, then make at
                // once, so the find-or-make steps overlap.
                ASSERT_TRUE(UserProcesses::meet(QStringLiteral("%1 %2").arg(QLatin1String(maker.name)).arg(round)));
                maker.make(me.context(), round);
            }
        }
        return;
    }
    ASSERT_TRUE(client(context()));
    // The created-by keyword must be absent before the run, otherwise a count of one afterwards
    // would prove nothing.
    ASSERT_EQ(countNamed(context(), "Keyword", CreatedBy), 0) << "the sample database starts without it";
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    EXPECT_EQ(countNamed(context(), "Keyword", CreatedBy), 1);
    const auto opportunities = context().objects<GWOpportunity>(QStringLiteral("Opportunity"));
    // The opportunity maker and the project maker each run once per user per round, so the
    // expectation counts at least two per user per round.
    EXPECT_GE(opportunities.size(), 2 * Users * Rounds) << "every user's objectives are there";
    for (int round = 0; round < Rounds; ++round) {
        EXPECT_EQ(countNamed(context(), "Keyword", keywordName(round)), 1) << round;
        EXPECT_EQ(countNamed(context(), "Category", categoryName(round)), 1) << round;
    }
}

// Users opening one project that has no opportunity yet, each in a process of their own (its
// tab reads the job's settings, which live under the project's opportunity): one opportunity
// is made for it, and every user's settings are kept under that one.
TEST_F(SharedNamedRecords, UsersOpeningAProjectWithoutOpportunityAtOnceMakeOneOpportunity)
{
    const int Rounds = UserProcesses::rounds(10);
    // Each round's project has a name of its own, so each round is a separate race for a separate
    // opportunity.
    const auto projectName = [](int round) { return QStringLiteral("Zaun %1 – Süd").arg(round); };
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        for (int round = 0; round < Rounds; ++round) {
            const auto projects = me.context().objects<GWProject>(
                QStringLiteral("Project"), QStringLiteral("name == $name"), {{QStringLiteral("name"), projectName(round)}});
            ASSERT_EQ(projects.size(), 1) << round;
            // The objective is built before the meeting point; the setting read after it is where
            // all users need the project's opportunity at once.
            auto objective = ZVBRObjective::initForProject(projects.first());
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("open %1").arg(round)));
            // Every user must read the default currency, whichever user's opportunity wins.
            EXPECT_EQ(objective->currencyCode(), QStringLiteral("AUD")) << round;
            ASSERT_TRUE(objective->opportunity()) << round;
        }
        return;
    }
    for (int round = 0; round < Rounds; ++round) {
        // The coordinator makes the projects, without opportunities, and saves them before any
        // user process starts.
        auto project = context().create<GWProject>(QStringLiteral("Project"));
        project->setName(projectName(round));
    }
    ASSERT_TRUE(save());
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    for (int round = 0; round < Rounds; ++round) {
        // Exactly one opportunity named after each project must exist after all users have opened
        // it.
        EXPECT_EQ(countNamed(context(), "Opportunity", QStringLiteral("Opportunity for ") + projectName(round)), 1)
            << projectName(round).toStdString();
    }
}
