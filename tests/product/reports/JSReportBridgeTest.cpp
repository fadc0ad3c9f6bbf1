#include "ReportsTestSupport.h"

#include "Decimal.h"
#include "FileSizeLimit.h"
#include "GWOpportunity.h"
#include "GWTimeblock.h"
#include "ScriptedInteraction.h"
#include "WebScriptObject.h"
#include "WebView.h"
#include "ZVBRJSReportBridge.h"
#include "TestDeadline.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

namespace {

class JSReportBridgeTest : public ReportsFixture
{
protected:
    QVariant call(const QString &name, const QVariantList &arguments)
    {
        return bridge.callFunction(name, arguments);
    }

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
    ZVBRJSReportBridge bridge {&view, nullptr};
};

TEST_F(JSReportBridgeTest, OffersItsFourFunctions)
{
    EXPECT_EQ(ZVBRJSReportBridge::functionNames(),
              (QStringList {QStringLiteral("setModelProperty"), QStringLiteral("exportCSV"),
                            QStringLiteral("exportSpreadsheet"), QStringLiteral("setTimeblockTimeframe")}));
    EXPECT_EQ(ZVBRJSReportBridge::errorDomain(), QStringLiteral("ZVBRJSReportBridge"));
}

TEST_F(JSReportBridgeTest, SetModelPropertyChangesTheRecordWithoutSaving)
{
    const double id = double(db->opportunity->primaryKey());
    const QString opportunity = QStringLiteral("Opportunity");
    EXPECT_EQ(call(QStringLiteral("setModelProperty"), {opportunity, id, QStringLiteral("name"), QStringLiteral("Bigger deal")}),
              QVariant(true));
    EXPECT_EQ(db->opportunity->name(), QStringLiteral("Bigger deal"));
    EXPECT_TRUE(context().hasChanges()) << "left for the host to save";

    // A number into a decimal attribute compares as the script sees it.
    EXPECT_EQ(call(QStringLiteral("setModelProperty"), {opportunity, id, QStringLiteral("probability"), 40.0}), QVariant(true));
    EXPECT_EQ(db->opportunity->probability(), Decimal(40));

    // undefined clears the value.
    EXPECT_EQ(call(QStringLiteral("setModelProperty"), {opportunity, id, QStringLiteral("details"), QVariant()}), QVariant(true));
    EXPECT_TRUE(db->opportunity->details().isEmpty());
}

TEST_F(JSReportBridgeTest, SetModelPropertyRefusalsChangeNothing)
{
    const double id = double(db->opportunity->primaryKey());
    const QString name = db->opportunity->name();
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
    script.saveAs(path);
    const QVariantList rows {
        QVariantList {QStringLiteral("Name"), QStringLiteral("Amount")},
        QVariantList {QStringLiteral("Smith; Jones"), 12.5},
        QVariantList {QStringLiteral("Ünïcode"), QVariant::fromValue(nullptr)},
    };
    EXPECT_FALSE(call(QStringLiteral("exportCSV"), {QVariant(rows)}).isValid());
    ASSERT_EQ(script.questions().size(), 1);
    EXPECT_EQ(script.questions().at(0).savePanel.allowedTypes, QStringList {QStringLiteral("csv")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("Name;Amount\n\"Smith; Jones\";12.5\nÜnïcode;\n"));
}

TEST_F(JSReportBridgeTest, ExportCSVOfNoRowsStillOffersAnEmptyFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.csv"));
    ScriptedInteraction script;
    script.saveAs(path);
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
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
    {
        ScriptedInteraction script;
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
        for (int row = 0; row < 300; ++row)
            rows.append(QVariant(QVariantList {QStringLiteral("Product %1").arg(row), 12.5}));
        // The disk fills while the user chooses where to save: the rows are written aside
        // first, so only the file saved meets the limit.
        class DiskFillsMeanwhile : public ScriptedInteraction
        {
        public:
            std::optional<QString> runSavePanel(const SavePanel &panel) override
            {
                limit.emplace(4096);
                return ScriptedInteraction::runSavePanel(panel);
            }
            std::optional<FileSizeLimit> limit;
        } script;
        script.saveAs(path).acknowledge();
        call(QStringLiteral("exportCSV"), {QVariant(rows)});
        ASSERT_TRUE(script.limit && script.limit->isActive());
        script.limit.reset();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().at(0).alert.messageText.contains(QStringLiteral("could not be saved")))
            << script.alerts().at(0).alert.messageText.toStdString();
        EXPECT_EQ(TestSupport::fileBytes(path), old);
    }
    {
        ScriptedInteraction script;
        script.acknowledge();
        call(QStringLiteral("exportCSV"), {QStringLiteral("not rows")});
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().at(0).alert.messageText.contains(QStringLiteral("expects an array")));
    }
}

TEST_F(JSReportBridgeTest, ScriptMistakesThrow)
{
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
    TestDatabase::Storage storage() const override { return TestDatabase::Storage::File; }

    // Calls the function and waits for the background save; what it reported.
    QList<QVariant> move(const QVariant &identifier, const QDateTime &start, const QDateTime &end)
    {
        QSignalSpy saved(&bridge, &ZVBRJSReportBridge::timeblockTimeframeSaved);
        call(QStringLiteral("setTimeblockTimeframe"),
             {identifier, double(start.toMSecsSinceEpoch()), double(end.toMSecsSinceEpoch()),
              QVariant::fromValue(WebScriptFunction {11})});
        EXPECT_TRUE(saved.wait(TestDeadline::EventMs));
        return saved.isEmpty() ? QList<QVariant>() : saved.takeFirst();
    }

    std::shared_ptr<GWTimeblock> storedAppointment()
    {
        QString error;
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
    const auto result = move(QLocale().toString(db->appointment->primaryKey()), start, end);
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(result.at(0).toBool());
    EXPECT_EQ(storedAppointment()->startDate(), start);
}

TEST_F(TimeblockTimeframeTest, AnIdentifierThatNamesNoTimeBlockReportsFailure)
{
    const QDateTime before = db->appointment->startDate();
    const QDateTime start(QDate(2024, 5, 6), QTime(10, 0), QTimeZone::utc());
    for (const QVariant &identifier : {QVariant(QStringLiteral("not a number")), QVariant(987654.0), QVariant()}) {
        const auto result = move(identifier, start, start.addSecs(60));
        ASSERT_EQ(result.size(), 2);
        EXPECT_FALSE(result.at(0).toBool()) << identifier.toString().toStdString();
    }
    EXPECT_EQ(storedAppointment()->startDate(), before);
}

} // namespace
