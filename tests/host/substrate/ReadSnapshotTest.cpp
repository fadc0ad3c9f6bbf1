#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWProject.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWTask.h"
#include "MCUserDefaults.h"
#include "SqlStore.h"
#include "TestDatabase.h"

#include <QTimeZone>
#include <functional>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

// A held snapshot answers repeated reads from memory; what this context changes shows at
// once, what another connection changes shows once the snapshot is let go.

TEST(ReadSnapshot, UserDefaultsReadOnceWhileHeld)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    MCUserDefaults &defaults = db.context().userDefaults();
    EXPECT_TRUE(defaults.setInt(1, QStringLiteral("Rate")));
    {
        MCUserDefaults::ReadSnapshot snapshot(defaults);
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 1);
        EXPECT_TRUE(other->userDefaults().setInt(2, QStringLiteral("Rate")));
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 1) << "the snapshot's state";
        EXPECT_TRUE(defaults.setInt(3, QStringLiteral("Rate")));
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 3) << "own writes show";
        EXPECT_TRUE(other->userDefaults().setInt(4, QStringLiteral("Rate")));
        {
            MCUserDefaults::ReadSnapshot nested(defaults);
        }
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 3) << "a nested hold keeps the memory";
    }
    EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 4);
}

TEST(ReadSnapshot, RelationshipsReadOnceUntilSomethingChanges)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    const int lines = int(db.estimate->lineItems().size());
    auto addLineElsewhere = [&] {
        auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), db.estimate->primaryKeyValue()));
        auto line = other->create<GWLineItem>(QStringLiteral("LineItem"));
        line->setEstimate(estimate);
        QString error;
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    };
    {
        DLPObjectContext::ReadSnapshot snapshot(db.context());
        EXPECT_EQ(db.estimate->lineItems().size(), lines);
        addLineElsewhere();
        EXPECT_EQ(db.estimate->lineItems().size(), lines) << "the snapshot's state";
        // A change here lets the snapshot go at once.
        db.estimate->setName(QStringLiteral("Renamed"));
        EXPECT_EQ(db.estimate->lineItems().size(), lines + 1);
        addLineElsewhere();
        EXPECT_EQ(db.estimate->lineItems().size(), lines + 1);
    }
    EXPECT_EQ(db.estimate->lineItems().size(), lines + 2);
}

// Under a snapshot a relationship asked of one record of a list is read for the whole list
// in one statement: walking a list costs the same few statements for 10 records as for
// 1,000, and gives what record-by-record reads give.
TEST(ReadSnapshot, RelationshipsOfAListAreReadInOneStatementWhateverItsLength)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    SqlStore &store = context.store();
    auto addEstimates = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto estimate = context.create<GWEstimate>(QStringLiteral("Estimate"));
            estimate->setName(QStringLiteral("E%1").arg(i));
            // Every third estimate has no lines: its empty list is read with the others.
            for (int l = 0; l < i % 3; ++l) {
                auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
                line->setName(QStringLiteral("L%1.%2").arg(i).arg(l));
                line->setEstimate(estimate);
            }
        }
        QString error;
        ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    };
    // Names of each estimate's lines, and the estimate each line names: the walk a screen does.
    auto walk = [&](QStringList *seen) {
        store.setCountsStatements(true);
        {
            DLPObjectContext::ReadSnapshot snapshot(context);
            for (const auto &estimate : context.objects<GWEstimate>(QStringLiteral("Estimate"))) {
                for (const auto &line : estimate->lineItems())
                    *seen << estimate->name() + QLatin1Char('/') + line->name() + QLatin1Char('/')
                                 + line->estimate()->name();
            }
        }
        const qint64 statements = store.statementCount();
        store.setCountsStatements(false);
        return statements;
    };
    auto walkOneByOne = [&] {
        QStringList seen;
        for (const auto &estimate : context.objects<GWEstimate>(QStringLiteral("Estimate"))) {
            for (const auto &line : estimate->lineItems())
                seen << estimate->name() + QLatin1Char('/') + line->name() + QLatin1Char('/') + line->estimate()->name();
        }
        return seen;
    };

    addEstimates(10);
    QStringList few;
    const qint64 forTen = walk(&few);
    EXPECT_EQ(few, walkOneByOne());
    EXPECT_LE(forTen, 3) << "the estimates, their lines, the lines' estimates at most";

    addEstimates(990);
    QStringList many;
    EXPECT_EQ(walk(&many), forTen);
    EXPECT_EQ(many, walkOneByOne());
}

// Pending changes are judged in memory, so a batch read is not used while the records it
// would read have any: what the walk sees is what it would see record by record.
TEST(ReadSnapshot, BatchedReadsSeeThisContextsPendingChanges)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    QList<std::shared_ptr<GWEstimate>> estimates;
    for (int i = 0; i < 5; ++i) {
        auto estimate = context.create<GWEstimate>(QStringLiteral("Estimate"));
        auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
        line->setEstimate(estimate);
        estimates << estimate;
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    // A new, unsaved line on the fourth estimate and a line of the second deleted.
    auto added = context.create<GWLineItem>(QStringLiteral("LineItem"));
    added->setEstimate(estimates.at(3));
    context.deleteObject(estimates.at(1)->lineItems().first());

    DLPObjectContext::ReadSnapshot snapshot(context);
    QList<qsizetype> counts;
    for (const auto &estimate : context.objects<GWEstimate>(QStringLiteral("Estimate")))
        counts << estimate->lineItems().size();
    EXPECT_EQ(counts, (QList<qsizetype>{1, 0, 1, 2, 1}));
}

// Linked records (a job's tasks) are read for a list of owners in the same few statements
// whatever its length, with this context's unsaved links and unlinks counted, and give what
// owner-by-owner reads give.
TEST(ReadSnapshot, LinkedRecordsOfAListAreReadTogether)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    SqlStore &store = context.store();
    QList<std::shared_ptr<GWOpportunity>> jobs;
    auto addJobs = [&](int count) {
        QList<std::pair<std::shared_ptr<GWTask>, std::shared_ptr<GWOpportunity>>> links;
        for (int i = 0; i < count; ++i) {
            auto job = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
            job->setName(QStringLiteral("J%1").arg(jobs.size()));
            // Every third job has no tasks: its empty list is read with the others.
            for (int t = 0; t < int(jobs.size() % 3); ++t) {
                auto task = context.create<GWTask>(QStringLiteral("Task"));
                task->setName(QStringLiteral("T%1.%2").arg(jobs.size()).arg(t));
                links.append({task, job});
            }
            jobs << job;
        }
        QString error;
        ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
        for (const auto &[task, job] : std::as_const(links))
            ASSERT_TRUE(context.linkObject(task, job));
        ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    };
    auto names = [&] {
        QStringList seen;
        for (const auto &job : context.objects<GWOpportunity>(QStringLiteral("Opportunity"))) {
            for (const auto &task : job->toManyObjects(QStringLiteral("tasks")))
                seen << job->name() + QLatin1Char('/') + task->valueForKey(QStringLiteral("name")).toString();
        }
        return seen;
    };
    auto walk = [&](QStringList *seen) {
        store.setCountsStatements(true);
        {
            DLPObjectContext::ReadSnapshot snapshot(context);
            *seen = names();
        }
        const qint64 statements = store.statementCount();
        store.setCountsStatements(false);
        return statements;
    };

    addJobs(10);
    QStringList few;
    const qint64 forTen = walk(&few);
    EXPECT_EQ(few, names());
    EXPECT_LE(forTen, 3) << "the jobs, their links, the linked tasks";

    addJobs(990);
    QStringList many;
    EXPECT_EQ(walk(&many), forTen);
    EXPECT_EQ(many, names());

    // A task moved to another job and a new one linked, neither saved yet.
    const auto moved = std::dynamic_pointer_cast<GWTask>(jobs.at(1)->toManyObjects(QStringLiteral("tasks")).first());
    ASSERT_TRUE(context.unlinkObject(moved, jobs.at(1)));
    ASSERT_TRUE(context.linkObject(moved, jobs.at(3)));
    auto added = context.create<GWTask>(QStringLiteral("Task"));
    added->setName(QStringLiteral("new"));
    ASSERT_TRUE(context.linkObject(added, jobs.at(0)));
    QStringList pending;
    walk(&pending);
    EXPECT_EQ(pending, names());
    EXPECT_TRUE(pending.contains(QStringLiteral("J0/new")));
    EXPECT_TRUE(pending.contains(QStringLiteral("J3/") + moved->name()));
    EXPECT_FALSE(pending.contains(QStringLiteral("J1/") + moved->name()));
}

// Rows that name records by key (a payment's allocations) have them read at once; each is
// then answered from memory while the snapshot is held, a key without a record as none.
TEST(ReadSnapshot, RecordsNamedByKeyAreReadTogether)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    QList<std::shared_ptr<GWEstimate>> estimates;
    for (int i = 0; i < 50; ++i) {
        estimates << context.create<GWEstimate>(QStringLiteral("Estimate"));
        estimates.last()->setName(QStringLiteral("E%1").arg(i));
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    QList<qint64> keys;
    for (const auto &estimate : estimates)
        keys << estimate->primaryKey();
    const qint64 missing = keys.last() + 1000;
    keys << missing;

    SqlStore &store = context.store();
    DLPObjectContext::ReadSnapshot snapshot(context);
    store.setCountsStatements(true);
    context.prefetchObjectsForEntityNamed(QStringLiteral("Estimate"), keys);
    EXPECT_EQ(store.statementCount(), 1);
    for (int i = 0; i < estimates.size(); ++i) {
        const auto found = context.objectForEntityNamed(QStringLiteral("Estimate"), keys.at(i));
        EXPECT_EQ(found, estimates.at(i));
    }
    EXPECT_FALSE(context.objectForEntityNamed(QStringLiteral("Estimate"), missing));
    EXPECT_EQ(store.statementCount(), 1) << "answered from memory";
    store.setCountsStatements(false);
}

// A list's worker reads through a store opened from the window's: what it sends counts with
// the window's statements, so a screen's count holds both.
TEST(ReadSnapshot, StatementsOfAStoreOpenedFromAnotherCountWithIt)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    SqlStore &store = db.context().store();
    QString error;
    auto worker = db.context().createChildContext(&error);
    ASSERT_TRUE(worker) << error.toStdString();
    store.setCountsStatements(true);
    EXPECT_FALSE(worker->objects<GWEstimate>(QStringLiteral("Estimate")).isEmpty());
    EXPECT_GT(store.statementCount(), 0);
    EXPECT_EQ(worker->store().statementCount(), store.statementCount()) << "one figure";
    store.setCountsStatements(false);
    worker->objects<GWEstimate>(QStringLiteral("Estimate"));
    EXPECT_EQ(store.statementCount(), 0) << "off for both";
}

// A question by qualifier asked again under a snapshot (a setting's row asked once a line) is
// answered from memory, and only a question with the same bound values is: other dates or
// names ask again.
TEST(ReadSnapshot, QuestionsAskedAgainAreAnsweredByTheirBoundValues)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    SqlStore &store = context.store();
    const QDateTime first(QDate(2030, 1, 1), QTime(9, 0, 0, 0), QTimeZone::utc());
    for (int i = 0; i < 3; ++i) {
        auto project = context.create<GWProject>(QStringLiteral("Project"));
        project->setName(QStringLiteral("E%1").arg(i));
        project->setCompleteDate(first.addSecs(i * 2));
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    const QString byDate = QStringLiteral("completeDate >= $start");
    const QString byName = QStringLiteral("name == $name");
    auto count = [&](const QString &qualifier, const QVariant &value) {
        const QString binding = qualifier == byDate ? QStringLiteral("start") : QStringLiteral("name");
        return context.objectsForEntityNamed(QStringLiteral("Project"), qualifier, {{binding, value}}).size();
    };

    store.setCountsStatements(true);
    DLPObjectContext::ReadSnapshot snapshot(context);
    EXPECT_EQ(count(byDate, first), 3);
    EXPECT_EQ(count(byDate, first.addSecs(2)), 2);
    EXPECT_EQ(count(byDate, first.addSecs(4)), 1);
    EXPECT_EQ(count(byName, QStringLiteral("E1")), 1);
    EXPECT_EQ(count(byName, QStringLiteral("E4")), 0);
    const qint64 asked = store.statementCount();
    EXPECT_EQ(count(byDate, first.addSecs(2)), 2);
    EXPECT_EQ(count(byName, QStringLiteral("E1")), 1);
    EXPECT_EQ(store.statementCount(), asked) << "asked again: answered from memory";

    // A change here lets the answers go.
    auto project = context.create<GWProject>(QStringLiteral("Project"));
    project->setName(QStringLiteral("E1"));
    project->setCompleteDate(first.addDays(1));
    EXPECT_EQ(count(byName, QStringLiteral("E1")), 2);
    EXPECT_EQ(count(byDate, first.addSecs(2)), 3);
    store.setCountsStatements(false);
}

// Records a fetch read under a snapshot answer asks by key (and to-ones pointing at them) from
// memory while it is held; once it ends they are let go, and the next ask reads what is
// stored now.
TEST(ReadSnapshot, RecordsReadUnderASnapshotAnswerByKeyUntilItEnds)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    QList<std::shared_ptr<GWEstimate>> written;
    for (int i = 0; i < 3; ++i) {
        written << other->create<GWEstimate>(QStringLiteral("Estimate"));
        written.last()->setName(QStringLiteral("E%1").arg(i));
        auto line = other->create<GWLineItem>(QStringLiteral("LineItem"));
        line->setEstimate(written.last());
    }
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    const QVariant key = written.at(1)->primaryKeyValue();

    DLPObjectContext &context = db.context();
    SqlStore &store = context.store();
    std::vector<std::weak_ptr<DLPObject>> read;
    {
        DLPObjectContext::ReadSnapshot snapshot(context);
        for (const DLPObjectPtr &o : context.objectsForEntityNamed(QStringLiteral("Estimate")))
            read.push_back(o);
        const auto lines = context.objects<GWLineItem>(QStringLiteral("LineItem"));
        ASSERT_EQ(read.size(), 3u);
        written.at(1)->setName(QStringLiteral("Renamed elsewhere"));
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

        store.setCountsStatements(true);
        const auto again = std::dynamic_pointer_cast<GWEstimate>(
            context.objectForEntityNamed(QStringLiteral("Estimate"), key));
        ASSERT_TRUE(again);
        EXPECT_EQ(again, read.at(1).lock());
        EXPECT_EQ(again->name(), QStringLiteral("E1")) << "the snapshot's state";
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines.at(i)->estimate(), read.at(std::size_t(i)).lock());
        EXPECT_EQ(store.statementCount(), 0) << "answered from memory";
        store.setCountsStatements(false);
    }
    for (const auto &record : read)
        EXPECT_TRUE(record.expired()) << "the snapshot let go of what it read";
    const auto fresh = std::dynamic_pointer_cast<GWEstimate>(
        context.objectForEntityNamed(QStringLiteral("Estimate"), key));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->name(), QStringLiteral("Renamed elsewhere"));
}

// Figures worked out in one reading may be used again in a later one while the generation
// stays: reads never move it, every kind of change here does.
TEST(ReadSnapshot, ReadGenerationMovesAtEveryChangeAndNeverAtAReadAlone)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    DLPObjectContext &context = db.context();
    DLPObjectContext::ReadSnapshot snapshot(context);
    const std::vector<std::pair<const char *, std::function<void()>>> steps {
        {"a change", [&] { db.estimate->setName(QStringLiteral("Renamed")); }},
        {"a save", [&] { ASSERT_TRUE(context.saveChanges()); }},
        {"an insert", [&] { context.create<GWLineItem>(QStringLiteral("LineItem"))->setEstimate(db.estimate); }},
        {"a revert", [&] { context.revertChanges(); }},
        {"a delete", [&] {
             const auto line = db.estimate->lineItems().value(0);
             ASSERT_TRUE(line);
             context.deleteObject(line);
         }},
    };
    for (const auto &[name, change] : steps) {
        const quint64 before = context.readGeneration();
        db.estimate->lineItems();
        context.objects<GWEstimate>(QStringLiteral("Estimate"));
        {
            DLPObjectContext::ReadSnapshot nested(context);
        }
        EXPECT_EQ(context.readGeneration(), before) << "reads before " << name;
        change();
        EXPECT_NE(context.readGeneration(), before) << name;
    }
}

// A report over years of documents lets go of each one's lines (and their data rows) once it
// is done with it: the memory it holds stays that of a batch, the batches that follow do not
// read those documents' lines again, and a document asked again reads its lines again.
TEST(ReadSnapshot, RecordsOwnedByOnesDoneWithAreLetGoAndReadAgainWhenAsked)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    SqlStore &store = context.store();
    // More estimates than one batch reads, so that a second batch comes after letting go.
    constexpr int Estimates = 1100;
    for (int i = 0; i < Estimates; ++i) {
        auto estimate = context.create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("E%1").arg(i));
        for (int l = 0; l < 2; ++l) {
            auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
            line->setName(QStringLiteral("L%1.%2").arg(i).arg(l));
            line->setEstimate(estimate);
            line->createAndAddToConnectorMaps();
        }
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    auto namesOf = [](const std::shared_ptr<GWEstimate> &estimate) {
        QStringList names;
        for (const auto &line : estimate->lineItems())
            names << line->name() + QLatin1Char(':') + QString::number(line->toManyObjects(QStringLiteral("connectorMaps")).size());
        return names;
    };

    // The same walk keeping everything: the statements letting go must not add to.
    qint64 keepingAll = 0;
    {
        DLPObjectContext::ReadSnapshot snapshot(context);
        const auto estimates = context.objects<GWEstimate>(QStringLiteral("Estimate"));
        store.setCountsStatements(true);
        for (const auto &estimate : estimates)
            namesOf(estimate);
        keepingAll = store.statementCount();
        store.setCountsStatements(false);
    }

    // Every tenth estimate is kept, as an aged report keeps the invoices with money owed.
    std::vector<std::weak_ptr<DLPObject>> letGo;
    std::vector<std::weak_ptr<DLPObject>> kept;
    {
        DLPObjectContext::ReadSnapshot snapshot(context);
        const auto estimates = context.objects<GWEstimate>(QStringLiteral("Estimate"));
        ASSERT_EQ(estimates.size(), Estimates);
        store.setCountsStatements(true);
        for (int i = 0; i < Estimates; ++i) {
            const auto &estimate = estimates.at(i);
            ASSERT_EQ(namesOf(estimate), (QStringList {QStringLiteral("L%1.0:1").arg(i), QStringLiteral("L%1.1:1").arg(i)}));
            auto &into = i % 10 == 0 ? kept : letGo;
            for (const auto &line : estimate->lineItems()) {
                into.push_back(line);
                into.push_back(line->toManyObjects(QStringLiteral("connectorMaps")).first());
            }
            if (i % 10 != 0)
                context.forgetOwnedRecordsRead({estimate});
        }
        EXPECT_EQ(store.statementCount(), keepingAll);

        const auto gone = std::count_if(letGo.begin(), letGo.end(), [](const auto &o) { return o.expired(); });
        EXPECT_GT(gone, qsizetype(letGo.size() / 2)) << "let go of as the walk goes, not at its end";
        EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [](const auto &o) { return o.expired(); }));

        store.setCountsStatements(true);
        EXPECT_EQ(namesOf(estimates.at(10)).size(), 2);
        EXPECT_EQ(store.statementCount(), 0) << "a kept estimate's lines are answered from memory";
        EXPECT_EQ(namesOf(estimates.at(5)), (QStringList {QStringLiteral("L5.0:1"), QStringLiteral("L5.1:1")}));
        EXPECT_EQ(store.statementCount(), 3)
            << "read again when asked, alone: the second batch did not read the let-go estimates again";
        store.setCountsStatements(false);
    }
    // Outside a snapshot there is nothing to let go of.
    const auto first = context.objects<GWEstimate>(QStringLiteral("Estimate")).first();
    context.forgetOwnedRecordsRead({first});
    EXPECT_EQ(first->lineItems().size(), 2);
}
