/*
 * Tests the script bridge that report pages use to reach the host. Each test passes
 * ZVBRJSReportBridge::callFunction the argument lists a page script would send, then checks
 * records, files, alerts and signals. ScriptedInteraction objects answer save panels and
 * acknowledge alerts as scripted, and record every question and alert for the assertions. The
 * timeblock tests use a file database, so a second context can confirm what the background save
 * stored. The last fixture loads a real report page in the viewer and runs scripts in it, checking
 * values as they cross from the page into the host.
 */
#include "ReportsTestSupport.h"

#include "Decimal.h"
#include "FileSizeLimit.h"
#include "GWOpportunity.h"
#include "GWTimeblock.h"
#include "MCUserDefaults.h"
#include "PageQuery.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"
#include "TestDeadline.h"
#include "WebScriptObject.h"
#include "WebView.h"
#include "ZVBRExtendedReportViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRJSLocalStorage.h"
#include "ZVBRJSReportBridge.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <functional>

namespace {

// Gives each test a WebView and a bridge bound to it; the bridge's second constructor argument is
// left null.
class JSReportBridgeTest : public ReportsFixture
{
protected:
    QVariant call(const QString &name, const QVariantList &arguments)
    {
        // Forwards the call the way a page script invocation would; functions that return nothing
        // come back as an invalid QVariant.
        return bridge.callFunction(name, arguments);
    }

    // Returns the text of the WebScriptException the call throws, or an empty string when the call
    // returns normally, so an empty answer means no exception was thrown.
    QString scriptException(const QString &name, const QVariantList &arguments)
    {
        try {
            call(name, arguments);
        } catch (const WebScriptException &exception) {
            return exception.value.toString();
        }
        return QString();
    }

    WebView view;
    // Declared after view, so the view is built first and destroyed last, because members
    // initialise in declaration order.
    ZVBRJSReportBridge bridge {&view, nullptr};
};

TEST_F(JSReportBridgeTest, OffersItsFourFunctions)
{
    // QStringList comparison checks order too, so the order of the four names is part of the
    // contract.
    EXPECT_EQ(ZVBRJSReportBridge::functionNames(),
              (QStringList {QStringLiteral("setModelProperty"), QStringLiteral("exportCSV"),
                            QStringLiteral("exportSpreadsheet"), QStringLiteral("setTimeblockTimeframe")}));
    EXPECT_EQ(ZVBRJSReportBridge::errorDomain(), QStringLiteral("ZVBRJSReportBridge"));
}

TEST_F(JSReportBridgeTest, SetModelPropertyChangesTheRecordWithoutSaving)
{
    // The key goes in as a double, because numbers arrive from a script in that form.
    const double id = double(db->opportunity->primaryKey());
    const QString opportunity = QStringLiteral("Opportunity");
    EXPECT_EQ(call(QStringLiteral("setModelProperty"), {opportunity, id, QStringLiteral("name"), QStringLiteral("Bigger deal")}),
              QVariant(true));
    EXPECT_EQ(db->opportunity->name(), QStringLiteral("Bigger deal"));
    // The bridge edits the record in the window's context but does not save it, so the context
    // stays dirty.
    EXPECT_TRUE(context().hasChanges()) << "left for the host to save";

    // A number into a decimal attribute compares as the script sees it.
    EXPECT_EQ(call(QStringLiteral("setModelProperty"), {opportunity, id, QStringLiteral("probability"), 40.0}), QVariant(true));
    // The script's 40.0 must land as Decimal(40) in the decimal attribute.
    EXPECT_EQ(db->opportunity->probability(), Decimal(40));

    // undefined clears the value.
    EXPECT_EQ(call(QStringLiteral("setModelProperty"), {opportunity, id, QStringLiteral("details"), QVariant()}), QVariant(true));
    EXPECT_TRUE(db->opportunity->details().isEmpty());
}

TEST_F(JSReportBridgeTest, SetModelPropertyRefusalsChangeNothing)
{
    const double id = double(db->opportunity->primaryKey());
    const QString name = db->opportunity->name();
    // Each case is a malformed or unmatched call; the loop requires false, an unchanged name and a
    // clean context, so every refusal has to happen before any attribute is touched.
    const struct
    {
        const char *name;
        QVariantList arguments;
    } cases[] = {
        {"unknown entity", {QStringLiteral("Spaceship"), id, QStringLiteral("name"), QStringLiteral("x")}},
        {"unknown primary key", {QStringLiteral("Opportunity"), 999999.0, QStringLiteral("name"), QStringLiteral("x")}},
        {"entity not a string", {12.0, id, QStringLiteral("name"), QStringLiteral("x")}},
        {"key not a string", {QStringLiteral("Opportunity"), id, 3.0, QStringLiteral("x")}},
        {"unknown key", {QStringLiteral("Opportunity"), id, QStringLiteral("noSuchKey"), QStringLiteral("x")}},
        {"too few arguments", {QStringLiteral("Opportunity"), id, QStringLiteral("name")}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(call(QStringLiteral("setModelProperty"), c.arguments), QVariant(false)) << c.name;
        EXPECT_EQ(db->opportunity->name(), name) << c.name;
        EXPECT_FALSE(context().hasChanges()) << c.name;
    }
}

TEST_F(JSReportBridgeTest, ExportCSVWritesTheRowsWhereTheUserSaves)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rows.csv"));
    ScriptedInteraction script;
    // saveAs sets the path the next save panel returns, as if the user chose it.
    script.saveAs(path);
    const QVariantList rows {
        QVariantList {QStringLiteral("Name"), QStringLiteral("Amount")},
        QVariantList {QStringLiteral("Smith; Jones"), 12.5},
        QVariantList {QStringLiteral("Ünïcode"), QVariant::fromValue(nullptr)},
    };
    // exportCSV gives the script nothing back, so the result must be invalid.
    EXPECT_FALSE(call(QStringLiteral("exportCSV"), {QVariant(rows)}).isValid());
    // Exactly one save panel is shown, and it offers only the csv type.
    ASSERT_EQ(script.questions().size(), 1);
    EXPECT_EQ(script.questions().at(0).savePanel.allowedTypes, QStringList {QStringLiteral("csv")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Shows the format: fields separated by ';', each row ended by '\n', a field containing ';'
    // quoted, 12.5 written as is, null written as an empty field, and UTF-8 text kept.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("Name;Amount\n\"Smith; Jones\";12.5\nÜnïcode;\n"));
}

TEST_F(JSReportBridgeTest, ExportCSVOfNoRowsStillOffersAnEmptyFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.csv"));
    ScriptedInteraction script;
    script.saveAs(path);
    // An empty row list still opens the panel and writes a zero-length file.
    call(QStringLiteral("exportCSV"), {QVariant(QVariantList {})});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().isEmpty());
}

TEST_F(JSReportBridgeTest, ExportCSVCancelledWritesNothingAndWriteErrorsAreShown)
{
    QTemporaryDir folder;
    {
        ScriptedInteraction script;
        script.cancelPanel();
        call(QStringLiteral("exportCSV"), {QVariant(QVariantList {QVariant(QVariantList {QStringLiteral("a")})})});
        // With the panel cancelled, the chosen folder stays empty.
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
    {
        ScriptedInteraction script;
        // A path inside folders that do not exist makes the save fail; acknowledge dismisses the
        // single alert that follows.
        script.saveAs(folder.filePath(QStringLiteral("missing/folder/rows.csv"))).acknowledge();
        call(QStringLiteral("exportCSV"), {QVariant(QVariantList {QVariant(QVariantList {QStringLiteral("a")})})});
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().at(0).alert.messageText.contains(QStringLiteral("could not be saved")))
            << script.alerts().at(0).alert.messageText.toStdString();
    }
    {
        // A write that fails at its end (a full disk) used to pass for success and cut the file
        // that was there.
        const QString path = folder.filePath(QStringLiteral("rows.csv"));
        const QByteArray old("old;rows\n");
        ASSERT_TRUE(TestSupport::placeFile(path, old));
        QVariantList rows;
        // Each row is "Product N;12.5\n": 15 bytes for N 0–9, 16 for 10–99 and 17 for 100–299,
        // 4990 bytes in all, which is over the 4096-byte limit.
        for (int row = 0; row < 300; ++row)
            rows.append(QVariant(QVariantList {QStringLiteral("Product %1").arg(row), 12.5}));
        // The disk fills while the user chooses where to save: the rows are written aside
        // first, so only the file saved meets the limit.
        class DiskFillsMeanwhile : public ScriptedInteraction
        {
        public:
            // The limit is imposed only once the save panel runs, after the rows are already in
            // the temporary copy, so only the write to the chosen path meets it.
            std::optional<QString> runSavePanel(const SavePanel &panel) override
            {
                limit.emplace(4096);
                return ScriptedInteraction::runSavePanel(panel);
            }
            std::optional<FileSizeLimit> limit;
        } script;
        script.saveAs(path).acknowledge();
        call(QStringLiteral("exportCSV"), {QVariant(rows)});
        // Confirms the limit really took hold; resetting it lifts the limit before the file is
        // read back.
        ASSERT_TRUE(script.limit && script.limit->isActive());
        script.limit.reset();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().at(0).alert.messageText.contains(QStringLiteral("could not be saved")))
            << script.alerts().at(0).alert.messageText.toStdString();
        // The failed save must leave the earlier file's bytes exactly as they were.
        EXPECT_EQ(TestSupport::fileBytes(path), old);
    }
    {
        ScriptedInteraction script;
        script.acknowledge();
        // A non-array argument is reported to the user as an alert instead of being thrown to the
        // script.
        call(QStringLiteral("exportCSV"), {QStringLiteral("not rows")});
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().at(0).alert.messageText.contains(QStringLiteral("expects an array")));
    }
}

// The copy of every export left in the temporary folder is readable by the user alone (it
// used to be 0644, readable by every user of the machine), whether the user saved the export
// or cancelled the save panel; a copy whose writing failed is not left there at all.
TEST_F(JSReportBridgeTest, ExportCSVLeavesItsTemporaryCopyToTheUserAlone)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // TMPDIR is pointed at a fresh folder so the bridge's temporary copies can be found. The
    // earlier value is restored at the end, or the variable is unset if it was null before.
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    const auto copies = [&] { return QDir(temporary.path()).entryList({QStringLiteral("*.csv")}, QDir::Files); };
    const QVariantList rows {QVariant(QVariantList {QStringLiteral("Customer"), QStringLiteral("Owing")}),
                             QVariant(QVariantList {QStringLiteral("Harbour Street Bakery"), 1000.0})};
    QTemporaryDir saved;
    const struct
    {
        const char *name;
        bool save;
    } cases[] = {{"saved", true}, {"cancelled", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the listing before and after the call isolates the one copy this call made.
        const QStringList before = copies();
        ScriptedInteraction script;
        if (c.save)
            script.saveAs(saved.filePath(QStringLiteral("owing.csv")));
        else
            script.cancelPanel();
        call(QStringLiteral("exportCSV"), {QVariant(rows)});
        EXPECT_TRUE(script.alerts().isEmpty()) << script.alerts().value(0).describe().toStdString();
        QStringList made = copies();
        for (const QString &name : before)
            made.removeAll(name);
        ASSERT_EQ(made.size(), 1) << "the copy stays";
        const QString copy = QDir(temporary.path()).filePath(made.first());
        // Masking out the ReadUser and WriteUser flags, then requiring exactly ReadOwner and
        // WriteOwner, rules out any group, other or execute bit. A failure prints the flags in
        // hex.
        EXPECT_EQ(QFile::permissions(copy) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << QString::number(int(QFile::permissions(copy)), 16).toStdString();
        // The 1000.0 is written as 1000.
        EXPECT_EQ(TestSupport::fileBytes(copy), QByteArray("Customer;Owing\nHarbour Street Bakery;1000\n"));
    }
    {
        SCOPED_TRACE("its writing failed");
        const QStringList before = copies();
        QVariantList many;
        // These 300 rows come to 4990 bytes, far over the 1024-byte limit, so writing the
        // temporary copy itself fails.
        for (int row = 0; row < 300; ++row)
            many.append(QVariant(QVariantList {QStringLiteral("Product %1").arg(row), 12.5}));
        ScriptedInteraction script;
        script.acknowledge();
        {
            // Scoped so the limit is lifted before the assertions read any files.
            FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.isActive());
            call(QStringLiteral("exportCSV"), {QVariant(many)});
        }
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().at(0).alert.messageText.contains(QStringLiteral("could not be written")))
            << script.alerts().at(0).alert.messageText.toStdString();
        EXPECT_EQ(copies(), before) << "no cut copy is left";
        // With one alert recorded and one question in all, no save panel was asked.
        EXPECT_EQ(script.questions().size(), 1) << "and no save panel is offered";
    }
    qputenv("TMPDIR", previous);
    if (previous.isNull())
        qunsetenv("TMPDIR");
}

TEST_F(JSReportBridgeTest, ScriptMistakesThrow)
{
    // Each wrong argument shape throws to the script with exactly this message. An empty argument
    // list throws nothing, which scriptException reports as empty text.
    EXPECT_EQ(scriptException(QStringLiteral("setTimeblockTimeframe"), {1.0, 2.0, 3.0}),
              QStringLiteral("setTimeblockTimeframe expects at least 4 arguments!"));
    EXPECT_EQ(scriptException(QStringLiteral("exportSpreadsheet"), {QStringLiteral("csv")}),
              QStringLiteral("exportSpreadsheet expects an options object!"));
    EXPECT_EQ(scriptException(QStringLiteral("exportSpreadsheet"), {QVariant(QVariantList {1.0})}),
              QStringLiteral("exportSpreadsheet expects an options object!"));
    EXPECT_TRUE(scriptException(QStringLiteral("exportSpreadsheet"), {}).isEmpty()) << "no arguments: nothing";
}

// The background save opens a second connection: the database is a file (or PostgreSQL).
class TimeblockTimeframeTest : public JSReportBridgeTest
{
protected:
    // A file database lets a second connection open the same store and see what the background
    // save wrote.
    TestDatabase::Storage storage() const override { return TestDatabase::Storage::File; }

    // Calls the function and waits for the background save; what it reported.
    QList<QVariant> move(const QVariant &identifier, const QDateTime &start, const QDateTime &end)
    {
        // The spy is attached before the call, so it catches a signal emitted at any point
        // afterwards.
        QSignalSpy saved(&bridge, &ZVBRJSReportBridge::timeblockTimeframeSaved);
        // Times go in as milliseconds since the epoch, as doubles, followed by a script function
        // value.
        call(QStringLiteral("setTimeblockTimeframe"),
             {identifier, double(start.toMSecsSinceEpoch()), double(end.toMSecsSinceEpoch()),
              QVariant::fromValue(WebScriptFunction {11})});
        EXPECT_TRUE(saved.wait(TestDeadline::EventMs));
        // Hands back the first signal's arguments, or an empty list on timeout, so the callers'
        // size checks fail instead of indexing out of range.
        return saved.isEmpty() ? QList<QVariant>() : saved.takeFirst();
    }

    std::shared_ptr<GWTimeblock> storedAppointment()
    {
        QString error;
        // A separate context reads straight from the database, proving the move was stored and not
        // just edited in the window's context.
        second = db->openAnotherContext(&error);
        EXPECT_TRUE(second) << error.toStdString();
        return second ? std::dynamic_pointer_cast<GWTimeblock>(
                            second->objectForEntityNamed(QStringLiteral("Timeblock"), db->appointment->primaryKey()))
                      : nullptr;
    }

    std::unique_ptr<DLPObjectContext> second;
};

TEST_F(TimeblockTimeframeTest, SavesStartAndEndInTheBackground)
{
    const QDateTime start(QDate(2024, 4, 2), QTime(8, 15), QTimeZone::utc());
    const QDateTime end(QDate(2024, 4, 2), QTime(9, 45), QTimeZone::utc());
    const auto result = move(double(db->appointment->primaryKey()), start, end);
    ASSERT_EQ(result.size(), 2);
    // The first argument is the success flag; the second is the text printed if the move failed.
    EXPECT_TRUE(result.at(0).toBool()) << result.at(1).toString().toStdString();
    auto stored = storedAppointment();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->startDate(), start);
    EXPECT_EQ(stored->endDate(), end);
    // The window's own context reads the moved block at its next fetch.
    auto seen = std::dynamic_pointer_cast<GWTimeblock>(
        context().objectForEntityNamed(QStringLiteral("Timeblock"), db->appointment->primaryKey()));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->startDate(), start);
}

TEST_F(TimeblockTimeframeTest, IdentifierTextIsReadInTheUsersLocale)
{
    const QDateTime start(QDate(2024, 5, 6), QTime(10, 0), QTimeZone::utc());
    const QDateTime end = start.addSecs(3600);
    // The key is passed as text formatted by the user's locale, as a page may hand it over.
    const auto result = move(QLocale().toString(db->appointment->primaryKey()), start, end);
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result.at(0).toBool());
    EXPECT_EQ(storedAppointment()->startDate(), start);
}

TEST_F(TimeblockTimeframeTest, AnIdentifierThatNamesNoTimeBlockReportsFailure)
{
    const QDateTime before = db->appointment->startDate();
    const QDateTime start(QDate(2024, 5, 6), QTime(10, 0), QTimeZone::utc());
    // Non-numeric text, a key with no time block, and undefined all report false through the
    // signal instead of throwing.
    for (const QVariant &identifier : {QVariant(QStringLiteral("not a number")), QVariant(987654.0), QVariant()}) {
        const auto result = move(identifier, start, start.addSecs(60));
        ASSERT_EQ(result.size(), 2);
        EXPECT_FALSE(result.at(0).toBool()) << identifier.toString().toStdString();
    }
    EXPECT_EQ(storedAppointment()->startDate(), before);
}

TEST_F(TimeblockTimeframeTest, AMoveTheDatabaseRefusesIsToldOnceAndStoresNothing)
{
    // Read before the store starts refusing, so the comparison uses the value already stored.
    const QDateTime before = storedAppointment()->startDate();
    const QDateTime start(QDate(2024, 6, 3), QTime(13, 0), QTimeZone::utc());
    const QDateTime end = start.addSecs(5400);
    ScriptedInteraction script;
    script.acknowledge();
    QList<QVariant> result;
    {
        // The store refuses writes only while this object lives; the scope ends it before the
        // retry further down.
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        result = move(double(db->appointment->primaryKey()), start, end);
    }
    ASSERT_EQ(result.size(), 2);
    EXPECT_FALSE(result.at(0).toBool()) << "the page hears of it";
    ASSERT_EQ(script.alerts().size(), 1) << "the user is told once";
    EXPECT_EQ(script.alerts().at(0).alert.informativeText,
              QStringLiteral("The time block could not be saved."));
    EXPECT_EQ(storedAppointment()->startDate(), before);
    auto seen = std::dynamic_pointer_cast<GWTimeblock>(
        context().objectForEntityNamed(QStringLiteral("Timeblock"), db->appointment->primaryKey()));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->startDate(), before) << "the window reads what is stored";
    // The refused move leaves no pending change behind in the window's context.
    EXPECT_FALSE(context().hasChanges());

    // With the database writable again, the same move is stored.
    result = move(double(db->appointment->primaryKey()), start, end);
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result.at(0).toBool()) << result.at(1).toString().toStdString();
    EXPECT_EQ(storedAppointment()->startDate(), start);
    EXPECT_EQ(storedAppointment()->endDate(), end);
    // Still one alert: the successful retry adds none.
    EXPECT_EQ(script.alerts().size(), 1);
}

// A report page in the viewer that gives it "zenvika", "storage" and "defaults".
class ScriptObjectsOnAPageTest : public ReportsFixture
{
protected:
    void SetUp() override
    {
        // Writes a minimal index.html into the report's folder and loads it in the viewer. It
        // waits for both pageLoaded and loadFinished, then checks that the zenvika object was put
        // on the page.
        ReportsFixture::SetUp();
        report = makeReport(QStringLiteral("numbers"));
        ASSERT_TRUE(report);
        QFile page(QDir(report->originalPath()).filePath(QStringLiteral("index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Numbers</title></head><body><p>numbers</p></body></html>");
        page.close();
        viewer = std::make_shared<ZVBRExtendedReportViewController>();
        viewer->setReportWrappers({report});
        viewer->view()->resize(800, 500);
        viewer->view()->show();
        QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
        QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
        viewer->loadCurrentReportWithInitialAction();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, TestDeadline::EventMs));
        ASSERT_TRUE(TestSupport::askPage(*viewer->webView(), QStringLiteral("typeof zenvika === 'object'")).toBool());
    }
    void TearDown() override
    {
        // Pending merge operations are waited for before the viewer is destroyed.
        if (viewer)
            viewer->waitForMergeOperations();
        viewer.reset();
        ReportsFixture::TearDown();
    }

    // Runs a page script once (it changes things: it is never asked again) and gives its answer.
    QVariant run(const QString &script)
    {
        // The answer sits behind a shared_ptr, so a callback that fires after a timeout still
        // writes to live memory.
        auto answer = std::make_shared<std::optional<QVariant>>();
        viewer->webView()->evaluateScript(script, [answer](const QVariant &value) { *answer = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, TestDeadline::EventMs)) << script.toStdString();
        // Gives an invalid QVariant if no answer arrived in time.
        return answer->value_or(QVariant());
    }

    std::shared_ptr<MCReportWrapper> report;
    std::shared_ptr<ZVBRExtendedReportViewController> viewer;
};

} // namespace

// A page's Infinity, -Infinity and NaN reach the plug-in as the page holds them: Infinity used
// to arrive as 0, so a record took 0 and the page was told it had its value.
TEST_F(ScriptObjectsOnAPageTest, NumbersWithoutAJSONFormArriveAsThePageHoldsThem)
{
    QTemporaryDir folder;
    const QString csvPath = folder.filePath(QStringLiteral("numbers.csv"));
    const QString opportunity = QString::number(db->opportunity->primaryKey());
    const Decimal probability = db->opportunity->probability();
    // The database defaults for this report live under this prefix plus the report's unique URL
    // name.
    const QString defaultsKey = QStringLiteral("ZVKFReportDefaults_") + report->uniqueURLName();
    const struct
    {
        const char *name;
        QString script;
        std::function<void(const QVariant &answer)> check;
    } cases[] = {
        {"a CSV row", QStringLiteral("zenvika.exportCSV([['a', Infinity, -Infinity, NaN, 1.5]]); true"),
         [&](const QVariant &) {
             // Infinity, -Infinity and NaN are written as those words.
             EXPECT_EQ(TestSupport::fileBytes(csvPath), QByteArray("a;Infinity;-Infinity;NaN;1.5\n"));
         }},
        {"a record's value",
         QStringLiteral("zenvika.setModelProperty('Opportunity', %1, 'probability', Infinity)").arg(opportunity),
         [&](const QVariant &answer) {
             // The record refuses a non-finite number and keeps its earlier probability.
             EXPECT_EQ(answer, QVariant(false)) << "the record cannot hold it";
             EXPECT_EQ(db->opportunity->probability(), probability);
         }},
        {"a negative one", QStringLiteral("zenvika.setModelProperty('Opportunity', %1, 'probability', -Infinity)").arg(opportunity),
         [&](const QVariant &answer) {
             EXPECT_EQ(answer, QVariant(false));
             EXPECT_EQ(db->opportunity->probability(), probability);
         }},
        {"kept on this computer", QStringLiteral("storage.far = Infinity; JSON.stringify([storage.far])"),
         [&](const QVariant &answer) {
             // JSON.stringify writes a non-finite number as null, and local storage keeps the JSON
             // text "null".
             EXPECT_EQ(answer.toString(), QStringLiteral("[null]")) << "as JSON writes it";
             EXPECT_EQ(viewer->localStorage()->jsonStringForKey(QStringLiteral("far")), QStringLiteral("null"));
         }},
        {"kept in the database", QStringLiteral("defaults.far = -Infinity; true"),
         [&](const QVariant &) {
             const QVariant stored = ZVBRHelper::mcUserDefaults()->dictionaryForKey(defaultsKey).value(QStringLiteral("far"));
             // Either no value is stored or a non-zero one is; a stored 0 fails.
             EXPECT_FALSE(stored.isValid() && stored.toDouble() == 0) << "stored as 0";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction script;
        // Only the export case opens a save panel that needs a path.
        if (c.script.startsWith(QLatin1String("zenvika.exportCSV")))
            script.saveAs(csvPath);
        const QVariant answer = run(c.script);
        c.check(answer);
    }
}
