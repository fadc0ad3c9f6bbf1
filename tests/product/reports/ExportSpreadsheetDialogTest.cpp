#include "ProductFixture.h"

#include "Decimal.h"
#include "FileSizeLimit.h"
#include "MCUserDefaults.h"
#include "NSArray+CHCSVAdditions.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestDeadline.h"
#include "TestSupport.h"
#include "ZVBRHelper.h"
#include "ZVBRPluginBundle.h"
#include "ZVKFExportSpreadsheetDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <functional>
#include <optional>

namespace {

using Dialog = ZVKFExportSpreadsheetDialog;

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

class ExportSpreadsheetDialogTest : public ProductFixture
{
protected:
    void SetUp() override
    {
        ProductFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        EXPECT_TRUE(defaults()->setString(QUrl::fromLocalFile(folder.path()).toString() + QLatin1Char('/'),
                              QString::fromLatin1(Dialog::DirectoryKey)));
    }
    void TearDown() override
    {
        for (const auto &dialog : dialogs)
            dialog->close();
        dialogs.clear();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProductFixture::TearDown();
    }

    static MCUserDefaults *defaults() { return ZVBRHelper::mcUserDefaults(); }

    std::shared_ptr<Dialog> run(const QVariantMap &options)
    {
        auto dialog = Dialog::runWithSpreadsheetOptions(options);
        dialogs.append(dialog);
        return dialog;
    }

    // Picks a pop-up item as a user would: the selection, then the pop-up's action.
    static void choose(QComboBox *popUp, const QString &title)
    {
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }

    // Saves `matrix` as "lines" of the document type titled `type` (CSV comma-separated), as
    // a user does in the dialog; the path of the file written.
    QString save(const QVariantList &matrix, const QString &type)
    {
        auto dialog = run({{QStringLiteral("fileName"), QStringLiteral("lines")},
                           {QStringLiteral("matrix"), matrix}});
        choose(dialog->documentTypePopup(), type);
        const bool excel = type == QLatin1String("Excel");
        if (!excel)
            choose(dialog->CSVSeparatorPopup(), QStringLiteral("Comma"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), 1) << type.toStdString();
        return folder.filePath(excel ? QStringLiteral("lines.xls") : QStringLiteral("lines.csv"));
    }

    QVariantMap sampleOptions() const
    {
        return {
            {QStringLiteral("fileName"), QStringLiteral("Stock/Valuation \"June\"")},
            {QStringLiteral("matrix"),
             QVariantList {QVariantList {QStringLiteral("Product"), QStringLiteral("Value")},
                           QVariantList {QStringLiteral("Hammer; claw"), QStringLiteral("1&nbsp;250")},
                           QVariantList {QStringLiteral("<b>Nails</b>"), QStringLiteral("3\u00A0000")}}},
        };
    }

    QTemporaryDir folder;
    QList<std::shared_ptr<Dialog>> dialogs;
};

} // namespace

TEST_F(ExportSpreadsheetDialogTest, FileNamesAndCellsAreCleansed)
{
    const struct
    {
        const char *proposed;
        const char *offered;
    } names[] = {
        {"Stock/Valuation \"June\"", "StockValuation June"},
        {"a<b>c\\d|e", "abcde"},
        {"Report: 2024-06 (draft)", "Report: 2024-06 (draft)"},
    };
    for (const auto &name : names) {
        EXPECT_EQ(Dialog::cleansedFileNameForExcel(QString::fromUtf8(name.proposed)), QString::fromUtf8(name.offered))
            << name.proposed;
    }

    const QVariantList matrix {
        QVariantList {QStringLiteral("1&nbsp;250"), QStringLiteral("3\u00A0000"), QStringLiteral("a&nbsp;&nbsp;b")},
        QVariantList {QVariant::fromValue(qint64(42)), QVariant::fromValue(*Decimal::fromString(QStringLiteral("12.5"))), QVariant()},
        QStringLiteral("a lone cell"),
    };
    const QVariantList expected {
        QVariantList {QStringLiteral("1 250"), QStringLiteral("3 000"), QStringLiteral("a  b")},
        QVariantList {QStringLiteral("42"), QStringLiteral("12.5"), QString()},
        QVariantList {QStringLiteral("a lone cell")},
    };
    EXPECT_EQ(Dialog::cleansedMatrix(matrix), expected);
}

TEST_F(ExportSpreadsheetDialogTest, StoredDocumentTypeIsReadWithinRange)
{
    const struct
    {
        std::optional<qint64> stored;
        int read;
    } cases[] = {{std::nullopt, 1}, {0, 1}, {1, 1}, {2, 2}, {7, 2}};
    for (const auto &c : cases) {
        if (c.stored)
            EXPECT_TRUE(defaults()->setInt(*c.stored, QString::fromLatin1(Dialog::DocumentTypeKey)));
        else
            EXPECT_TRUE(defaults()->removeObjectForKey(QString::fromLatin1(Dialog::DocumentTypeKey)));
        EXPECT_EQ(Dialog::storedDocumentType(), c.read) << (c.stored ? *c.stored : -1);
    }
    EXPECT_EQ(Dialog::storedCSVSeparator(), QStringLiteral(";")) << "the registered default";
}

TEST_F(ExportSpreadsheetDialogTest, CSVWithTheChosenSeparatorWhichIsOfferedAgain)
{
    auto dialog = run(sampleOptions());
    ASSERT_TRUE(dialog->isRunning());
    EXPECT_EQ(dialog->fileNameField()->text(), QStringLiteral("StockValuation June.csv"));
    EXPECT_EQ(QDir(dialog->directoryField()->text()), QDir(folder.path())) << "the remembered folder";
    EXPECT_EQ(dialog->documentTypePopup()->currentText(), QStringLiteral("CSV"));
    EXPECT_EQ(dialog->CSVSeparatorPopup()->currentText(), QStringLiteral("Semicolon"));
    EXPECT_FALSE(dialog->CSVSeparatorPopup()->isHidden());

    choose(dialog->CSVSeparatorPopup(), QStringLiteral("Tab"));
    EXPECT_EQ(defaults()->stringForKey(QString::fromLatin1(Dialog::CSVSeparatorKey)), QStringLiteral("\t"));
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVKFExportSpreadsheetDialog"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);

    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(readFile(folder.filePath(QStringLiteral("StockValuation June.csv"))),
              QStringLiteral("Product\tValue\nHammer; claw\t1 250\n<b>Nails</b>\t3 000\n"));

    auto again = run(sampleOptions());
    EXPECT_EQ(again->CSVSeparatorPopup()->currentText(), QStringLiteral("Tab")) << "the choice is offered again";
}

TEST_F(ExportSpreadsheetDialogTest, ExcelThroughTheTemplate)
{
    auto dialog = run(sampleOptions());
    choose(dialog->documentTypePopup(), QStringLiteral("Excel"));
    EXPECT_EQ(defaults()->intForKey(QString::fromLatin1(Dialog::DocumentTypeKey)), 2);
    EXPECT_TRUE(dialog->CSVSeparatorPopup()->isHidden());
    EXPECT_TRUE(dialog->CSVSeparatorLabel()->isHidden());
    EXPECT_EQ(dialog->fileNameField()->text(), QStringLiteral("StockValuation June.xls"));
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVKFExportSpreadsheetDialog-Excel"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->result(), 1);

    const QString html = readFile(folder.filePath(QStringLiteral("StockValuation June.xls")));
    EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"text\" x:str>1 250</td>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"text\" x:str>3 000</td>"))) << "no-break space made plain";
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"text\" x:str>&lt;b&gt;Nails&lt;/b&gt;</td>")))
        << "cells are text, escaped";
    EXPECT_TRUE(html.contains(
        QStringLiteral("<tr class=\"header\"><td class=\"text\" x:str>Product</td><td class=\"text\" x:str>Value</td></tr>")));
    EXPECT_FALSE(html.contains(QStringLiteral("&nbsp;")));
    EXPECT_FALSE(html.contains(QChar(0x00A0)));

    auto again = run(sampleOptions());
    EXPECT_EQ(again->documentTypePopup()->currentText(), QStringLiteral("Excel"));
}

namespace {

// A cell as Office reads the Excel file: a cell marked as text keeps its text; an unmarked
// ("General") cell is a formula when it starts with "=", a number when the whole text reads as
// one (with a spreadsheet's 15 significant digits), else text. Office opens the conditional
// comments meant for it and skips what is meant only for browsers. A line break stays in its
// cell only when the <br> itself is marked so; any other, and a line feed character, ends the
// row there, and the cell's text after it goes to the next row.
struct SheetCell
{
    enum Type { Text, Number, Formula } type;
    QString value;
    bool operator==(const SheetCell &other) const { return type == other.type && value == other.value; }
};

void PrintTo(const SheetCell &cell, std::ostream *out)
{
    static const char *const names[] = {"text", "number", "formula"};
    *out << names[cell.type] << " \"" << cell.value.toStdString() << '"';
}

QList<QList<SheetCell>> readSheet(const QString &html)
{
    const bool textStyle = html.contains(QStringLiteral("td.text { mso-number-format: \"\\@\"; }"));
    static const QRegularExpression rowPattern(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cellPattern(QStringLiteral("<td([^>]*)>(.*?)</td>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rowBreak(
        QStringLiteral("<br(?![^>]*mso-data-placement:\\s*same-cell)[^>]*>|\n|&#10;|&#13;"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression forOffice(QStringLiteral("<!--\\[if (gte )?mso( 9)?\\]>(.*?)<!\\[endif\\]-->"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression forBrowsers(
        QStringLiteral("<!--\\[if !mso\\]><!-->.*?<!--<!\\[endif\\]-->"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString officeHTML = QString(html).replace(forOffice, QStringLiteral("\\3")).remove(forBrowsers);
    QList<QList<SheetCell>> rows;
    for (auto row = rowPattern.globalMatch(officeHTML); row.hasNext();) {
        QList<QList<SheetCell>> sheetRows {{}};
        for (auto cell = cellPattern.globalMatch(row.next().captured(1)); cell.hasNext();) {
            const auto match = cell.next();
            const QString attributes = match.captured(1);
            const QStringList pieces = match.captured(2).split(rowBreak);
            const qsizetype column = sheetRows.first().size();
            while (sheetRows.size() < pieces.size())
                sheetRows.append(QList<SheetCell>(column, SheetCell {SheetCell::Text, QString()}));
            for (qsizetype piece = 0; piece < sheetRows.size(); ++piece) {
                QTextDocument document;
                document.setHtml(piece < pieces.size() ? pieces.at(piece) : QString());
                const QString text
                    = document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
                QList<SheetCell> &cells = sheetRows[piece];
                const bool markedText = attributes.contains(QStringLiteral("x:str"))
                    || (textStyle && attributes.contains(QStringLiteral("class=\"text\"")));
                bool isNumber = false;
                const double number = QLocale::c().toDouble(text, &isNumber);
                if (markedText)
                    cells.append({SheetCell::Text, text});
                else if (text.startsWith(QLatin1Char('=')))
                    cells.append({SheetCell::Formula, text});
                else if (isNumber)
                    cells.append({SheetCell::Number, QString::number(number, 'g', 15)});
                else
                    cells.append({SheetCell::Text, text});
            }
        }
        rows.append(sheetRows);
    }
    return rows;
}

} // namespace

// Only plain numbers are left for the spreadsheet to read as numbers: a text that looks like a
// formula, a code with leading zeros or one too long for a number comes back as written.
TEST_F(ExportSpreadsheetDialogTest, ExcelCellsOpenWithTheirValueAndType)
{
    const struct
    {
        const char *cell;
        SheetCell::Type type;
        const char *value;
    } cases[] = {
        {"=1+1", SheetCell::Text, "=1+1"},
        {"=HYPERLINK(\"http://x\")", SheetCell::Text, "=HYPERLINK(\"http://x\")"},
        {"00123", SheetCell::Text, "00123"},
        {"1234567890123456789", SheetCell::Text, "1234567890123456789"},
        {"1e3", SheetCell::Text, "1e3"},
        {"+5", SheetCell::Text, "+5"},
        {"12.50", SheetCell::Number, "12.5"},
        {"-3", SheetCell::Number, "-3"},
        {"0.25", SheetCell::Number, "0.25"},
        {"123456789012345", SheetCell::Text, "123456789012345"},
        {"1234567890.12345", SheetCell::Number, "1234567890.12345"},
        {"Ann & Bob", SheetCell::Text, "Ann & Bob"},
        {"", SheetCell::Text, ""},
    };
    QVariantList header;
    QVariantList values;
    for (const auto &c : cases) {
        header.append(QStringLiteral("Column"));
        values.append(QString::fromUtf8(c.cell));
    }
    auto dialog = run({{QStringLiteral("fileName"), QStringLiteral("cells")},
                       {QStringLiteral("matrix"), QVariantList {header, values}}});
    choose(dialog->documentTypePopup(), QStringLiteral("Excel"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->result(), 1);

    const auto sheet = readSheet(readFile(folder.filePath(QStringLiteral("cells.xls"))));
    ASSERT_EQ(sheet.size(), 2);
    ASSERT_EQ(sheet.at(1).size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(sheet.at(1).at(qsizetype(i)), (SheetCell {c.type, QString::fromUtf8(c.value)})) << c.cell;
    }
    EXPECT_EQ(sheet.at(0).at(0), (SheetCell {SheetCell::Text, QStringLiteral("Column")}));
}

// A table whose address cell holds line breaks, as a report's address cell does.
const QVariantList LineBreakMatrix {
    QVariantList {QStringLiteral("Customer"), QStringLiteral("Address"), QStringLiteral("Owing")},
    QVariantList {QStringLiteral("Ann"), QStringLiteral("1 High St\nLeeds\r\nLS1 4AP"),
                  QStringLiteral("12.50")},
    QVariantList {QStringLiteral("Bob"), QStringLiteral("Mill Lane"), QStringLiteral("3")},
};

// A cell holding line breaks used to open split over rows.
TEST_F(ExportSpreadsheetDialogTest, ALineBreakStaysInItsCellInBothFormats)
{
    const QString address = QStringLiteral("1 High St\nLeeds\nLS1 4AP");
    for (const char *type : {"Excel", "CSV"}) {
        SCOPED_TRACE(type);
        const bool excel = QByteArray(type) == "Excel";
        const QString path = save(LineBreakMatrix, QString::fromLatin1(type));
        if (excel) {
            const auto sheet = readSheet(readFile(path));
            ASSERT_EQ(sheet.size(), 3) << readFile(path).toStdString();
            EXPECT_EQ(sheet.at(1).at(1), (SheetCell {SheetCell::Text, address}));
            EXPECT_EQ(sheet.at(1).at(2), (SheetCell {SheetCell::Number, QStringLiteral("12.5")}));
            EXPECT_EQ(sheet.at(2).at(0), (SheetCell {SheetCell::Text, QStringLiteral("Bob")}));
        } else {
            const auto records = zvbrArrayWithContentsOfDelimitedURL(
                QUrl::fromLocalFile(path), ZVBRCSVParser::SanitizesFields, u',');
            ASSERT_TRUE(records);
            ASSERT_EQ(records->size(), 3);
            EXPECT_EQ(
                records->at(1).toStringList(),
                QStringList({QStringLiteral("Ann"), QStringLiteral("1 High St\nLeeds\r\nLS1 4AP"),
                             QStringLiteral("12.50")}));
            EXPECT_EQ(records->at(2).toStringList().first(), QStringLiteral("Bob"));
        }
    }
}

namespace {

// The file converted to CSV as a user's LibreOffice Calc opens it (with its own profile, so no
// other instance is asked) with the CSV filter's `options`, into `office`; the CSV's path, or
// none with the failure added to the test. With a `locale`, Calc runs in that locale.
std::optional<QString> convertedByLibreOffice(const QString &soffice, const QString &path, const QString &options,
                                              const QTemporaryDir &office, const QString &locale = {})
{
    QProcess convert;
    convert.setProcessChannelMode(QProcess::MergedChannels);
    if (!locale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANG", "LC_ALL", "LANGUAGE"})
            environment.insert(QString::fromLatin1(name), locale);
        convert.setProcessEnvironment(environment);
    }
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=")
                                + QUrl::fromLocalFile(office.filePath(QStringLiteral("profile"))).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):") + options,
                            QStringLiteral("--outdir"), office.path(), path});
    // A deadline for a machine that hangs, never a measure: LibreOffice's first start is slow.
    if (!convert.waitForFinished(TestDeadline::ProcessMs)) {
        ADD_FAILURE() << "LibreOffice did not finish: " << convert.readAll().toStdString();
        return std::nullopt;
    }
    const QString output = QString::fromLocal8Bit(convert.readAll());
    const QString csv = office.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
    if (convert.exitCode() != 0 || !QFile::exists(csv)) {
        ADD_FAILURE() << "LibreOffice did not convert the file: " << output.toStdString();
        return std::nullopt;
    }
    return csv;
}

// A cell of a one-row export and how Calc gives it back: a text in quotes, a number unquoted
// as Calc shows it.
struct OpenedCell
{
    const char *what;
    const char *cell;
    const char *opened;
};

// The header and the row of `cells`, as the export takes them.
QVariantList exportedRows(const std::vector<OpenedCell> &cells)
{
    QVariantList header;
    QVariantList values;
    for (const auto &c : cells) {
        header.append(QString::fromUtf8(c.what));
        values.append(QString::fromUtf8(c.cell));
    }
    return {header, values};
}

// Opens the Excel file at `path` in Calc (in `locale`, when given), has it give the row back
// as CSV with the filter's `options`, split at `separator`, and checks each cell.
void expectOpenedByLibreOffice(const QString &soffice, const QString &path, const std::vector<OpenedCell> &cells,
                               const QString &options, QChar separator, const QString &locale = {})
{
    QTemporaryDir office;
    ASSERT_TRUE(office.isValid());
    const auto csv = convertedByLibreOffice(soffice, path, options, office, locale);
    ASSERT_TRUE(csv);
    const QStringList lines = readFile(*csv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << readFile(*csv).toStdString();
    const QStringList opened = lines.at(1).trimmed().split(separator);
    ASSERT_EQ(opened.size(), qsizetype(cells.size())) << lines.at(1).toStdString();
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(opened.at(qsizetype(i)), QString::fromUtf8(cells[i].opened)) << cells[i].what;
}

} // namespace

// LibreOffice Calc opens the Excel file with each record on one row: a cell's line breaks
// stay within the cell, and the columns after it stay in their record.
TEST_F(ExportSpreadsheetDialogTest, ALineBreakStaysInItsCellWhenLibreOfficeOpensTheExcelFile)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup installs it";
    const QString path = save(LineBreakMatrix, QStringLiteral("Excel"));
    QTemporaryDir office;
    ASSERT_TRUE(office.isValid());
    const auto csv = convertedByLibreOffice(soffice, path, QStringLiteral("44,34,76"), office);
    ASSERT_TRUE(csv);
    const auto records
        = zvbrArrayWithContentsOfDelimitedURL(QUrl::fromLocalFile(*csv), ZVBRCSVParser::SanitizesFields, u',');
    ASSERT_TRUE(records);
    QList<QStringList> opened;
    for (const QVariant &record : *records)
        opened.append(record.toStringList());
    const QList<QStringList> expected {
        {QStringLiteral("Customer"), QStringLiteral("Address"), QStringLiteral("Owing")},
        {QStringLiteral("Ann"), QStringLiteral("1 High St\nLeeds\nLS1 4AP"), QStringLiteral("12.5")},
        {QStringLiteral("Bob"), QStringLiteral("Mill Lane"), QStringLiteral("3")},
    };
    EXPECT_EQ(opened, expected) << readFile(*csv).toStdString();
}

// Barcodes and book numbers used to open as numbers in General format, which Calc shows as
// 4.00638E+12 in a column of the usual width. They open as the text written, as codes with a
// leading zero do; amounts and counts still open as numbers.
TEST_F(ExportSpreadsheetDialogTest, CodesOpenAsWrittenAndAmountsAsNumbersInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup installs it";
    // A text as written, a number as Calc shows it.
    const std::vector<OpenedCell> cells = {
        {"EAN-13", "4006381333931", "\"4006381333931\""},
        {"ISBN-13", "9780306406157", "\"9780306406157\""},
        {"UPC-A", "036000291452", "\"036000291452\""},
        {"12-digit code", "400638133393", "\"400638133393\""},
        {"14-digit GTIN", "14006381333938", "\"14006381333938\""},
        {"15-digit code", "123456789012345", "\"123456789012345\""},
        {"leading zero", "0042", "\"0042\""},
        {"amount", "1234.50", "1234.5"},
        {"large amount", "123456789012.50", "123456789012.5"},
        {"negative amount", "-12.75", "-12.75"},
        {"count", "42", "42"},
        {"11 digits", "12345678901", "12345678901"},
        {"zero", "0", "0"},
    };
    expectOpenedByLibreOffice(soffice, save(exportedRows(cells), QStringLiteral("Excel")), cells,
                              QStringLiteral("44,34,76,1,,0,true"), QLatin1Char(','));
}

TEST_F(ExportSpreadsheetDialogTest, CancellingRemembersTheFolderChosen)
{
    QTemporaryDir other;
    auto dialog = run(sampleOptions());
    interaction->saveAs(other.filePath(QStringLiteral("Chosen name")));
    QTest::mouseClick(dialog->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(interaction->questions().size(), 1);
    const auto &panel = interaction->questions().first().savePanel;
    EXPECT_EQ(panel.suggestedName, QStringLiteral("StockValuation June.csv"));
    EXPECT_EQ(panel.allowedTypes, QStringList {QStringLiteral("csv")});
    EXPECT_EQ(QDir(panel.directory), QDir(folder.path()));
    EXPECT_EQ(dialog->fileNameField()->text(), QStringLiteral("Chosen name.csv"));

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_FALSE(QFile::exists(other.filePath(QStringLiteral("Chosen name.csv"))));
    EXPECT_EQ(Dialog::storedDirectory(), QDir::cleanPath(other.path()));
    EXPECT_TRUE(defaults()->stringForKey(QString::fromLatin1(Dialog::DirectoryKey)).startsWith("file://"));
}

// The dialog remembers its type, separator and folder for the next export. A choice the database
// refuses is told once; the dialog goes on with it for this export, and the next export offers
// what is stored. The folder used to be refused without a word.
TEST_F(ExportSpreadsheetDialogTest,
       ChoicesTheDatabaseRefusesAreToldOnceAndTheNextExportOffersWhatIsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    ASSERT_TRUE(
        defaults()->setString(QUrl::fromLocalFile(folder.path()).toString() + QLatin1Char('/'),
                              QString::fromLatin1(Dialog::DirectoryKey)));
    const auto storedByAnother = [this](const char *key) {
        auto other = db->openAnotherContext();
        return other ? other->userDefaults().objectForKey(QString::fromLatin1(key))
                     : QVariant(QStringLiteral("<no connection>"));
    };
    const auto keyDown = [](QComboBox *popUp) {
        popUp->setFocus();
        QTest::keyClick(popUp, Qt::Key_Down);
    };
    QTemporaryDir chosen;
    const struct
    {
        const char *action;
        const char *key;
        std::function<void(Dialog &)> act;
        std::function<QString(Dialog &)> shown; // what the dialog shows of the setting
    } cases[] = {
        {"separator", Dialog::CSVSeparatorKey,
         [&](Dialog &dialog) { keyDown(dialog.CSVSeparatorPopup()); },
         [](Dialog &dialog) { return dialog.CSVSeparatorPopup()->currentText(); }},
        {"document type", Dialog::DocumentTypeKey,
         [&](Dialog &dialog) { keyDown(dialog.documentTypePopup()); },
         [](Dialog &dialog) { return dialog.documentTypePopup()->currentText(); }},
        {"folder chosen, then Cancel", Dialog::DirectoryKey,
         [&](Dialog &dialog) {
             QTest::mouseClick(dialog.chooseButton(), Qt::LeftButton);
             QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
         },
         [](Dialog &dialog) { return QDir::cleanPath(dialog.directory()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        const QVariant before = storedByAnother(c.key);
        const QString shownBefore = c.shown(*run(sampleOptions()));
        auto dialog = run(sampleOptions());
        const auto alerts = interaction->alerts().size();
        const bool asksFolder = c.key == Dialog::DirectoryKey;
        if (asksFolder)
            interaction->saveAs(chosen.filePath(QStringLiteral("Chosen name")));
        interaction->acknowledge();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            c.act(*dialog);
        }
        ASSERT_EQ(interaction->alerts().size(), alerts + 1) << "told once";
        EXPECT_EQ(interaction->alerts().last().alert.informativeText,
                  QStringLiteral("The export's settings could not be saved."));
        EXPECT_EQ(storedByAnother(c.key), before) << "nothing stored";
        EXPECT_EQ(c.shown(*run(sampleOptions())), shownBefore)
            << "the next export offers what is stored";

        // With the database writable again, the same choice is stored.
        auto again = run(sampleOptions());
        if (asksFolder)
            interaction->saveAs(chosen.filePath(QStringLiteral("Chosen name")));
        c.act(*again);
        EXPECT_EQ(interaction->alerts().size(), alerts + 1);
        EXPECT_NE(storedByAnother(c.key), before);
        EXPECT_NE(c.shown(*run(sampleOptions())), shownBefore);
    }
}

// The CSV export used to say nothing when the file could not be written.
TEST_F(ExportSpreadsheetDialogTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStays)
{
    for (const char *type : {"CSV", "Excel"}) {
        SCOPED_TRACE(type);
        auto dialog = run(sampleOptions());
        choose(dialog->documentTypePopup(), QString::fromLatin1(type));
        dialog->directoryField()->setText(folder.filePath(QStringLiteral("no such folder")));
        const auto before = interaction->alerts().size();
        interaction->acknowledge();
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        ASSERT_EQ(interaction->alerts().size(), before + 1);
        EXPECT_EQ(interaction->alerts().last().alert.messageText, QStringLiteral("The spreadsheet could not be saved."));
        EXPECT_TRUE(dialog->isRunning()) << "the user can pick another place";
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        dialog->close();
        EXPECT_EQ(Dialog::storedDirectory(), QDir::cleanPath(folder.path())) << "a missing folder is not kept";
    }
}

// A write that fails at its end (a full disk, a file-size limit) used to pass for success and
// leave the first 4 KiB in place of the file that was there.
TEST_F(ExportSpreadsheetDialogTest, AWriteFailingAtItsEndIsReportedAndLeavesTheOldFile)
{
    const QByteArray old("old contents\n");
    // Files of 5 to 8 KiB: what is past the limit waits in the file's buffer until the end.
    const struct
    {
        const char *type;
        int rows;
    } cases[] = {{"CSV", 300}, {"Excel", 80}};
    for (const auto &[type, rows] : cases) {
        SCOPED_TRACE(type);
        QVariantList matrix {QVariantList {QStringLiteral("Product"), QStringLiteral("Value")}};
        for (int row = 0; row < rows; ++row)
            matrix.append(QVariant(QVariantList {QStringLiteral("Product %1").arg(row), QStringLiteral("12.50")}));
        const QString path = folder.filePath(QByteArray(type) == "CSV" ? QStringLiteral("lines.csv")
                                                                       : QStringLiteral("lines.xls"));
        ASSERT_TRUE(TestSupport::placeFile(path, old));
        auto dialog = run({{QStringLiteral("fileName"), QStringLiteral("lines")}, {QStringLiteral("matrix"), matrix}});
        choose(dialog->documentTypePopup(), QString::fromLatin1(type));
        const auto before = interaction->alerts().size();
        interaction->pressButton(QStringLiteral("Replace")).acknowledge();
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        }
        ASSERT_EQ(interaction->alerts().size(), before + 2);
        EXPECT_EQ(interaction->alerts().last().alert.messageText, QStringLiteral("The spreadsheet could not be saved."));
        EXPECT_TRUE(dialog->isRunning()) << "the user can pick another place";
        EXPECT_EQ(TestSupport::fileBytes(path), old);
        dialog->close();
    }
}

TEST_F(ExportSpreadsheetDialogTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString path = folder.filePath(QStringLiteral("StockValuation June.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents\n");
    }
    auto dialog = run(sampleOptions());
    interaction->pressButton(QStringLiteral("Cancel"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isRunning());
    EXPECT_EQ(readFile(path), QStringLiteral("old contents\n"));

    interaction->pressButton(QStringLiteral("Replace"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_TRUE(readFile(path).startsWith(QStringLiteral("Product;Value\n")));
}

TEST_F(ExportSpreadsheetDialogTest, AMissingTemplateIsAnError)
{
    QTemporaryDir empty;
    Dialog dialog(sampleOptions());
    zvbrSetPluginBundlePath(empty.path());
    QString error;
    const bool written = dialog.writeExcel(folder.filePath(QStringLiteral("out.xls")), &error);
    zvbrSetPluginBundlePath(TestSupport::pluginBundlePath());
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QStringLiteral("ExcelHTMLTemplate.html"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("out.xls"))));
}

// A user whose Calc runs in a locale with a decimal comma opens the Excel file with its amounts
// as numbers too, not as texts that cannot be summed; codes still open as written.
TEST_F(ExportSpreadsheetDialogTest, AmountsOpenAsNumbersInALibreOfficeWithADecimalComma)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup installs it";
    // Given back separated by semicolons, numbers as the German Calc shows them.
    const std::vector<OpenedCell> cells = {
        {"amount", "1234.50", "1234,5"},
        {"large amount", "123456789012.50", "123456789012,5"},
        {"negative amount", "-12.75", "-12,75"},
        {"count", "42", "42"},
        {"EAN-13", "4006381333931", "\"4006381333931\""},
        {"leading zero", "0042", "\"0042\""},
    };
    expectOpenedByLibreOffice(soffice, save(exportedRows(cells), QStringLiteral("Excel")), cells,
                              QStringLiteral("59,34,76,1,,0,true"), QLatin1Char(';'), QStringLiteral("de_DE.UTF-8"));
}

// Names in every script, and names that look like markup or a formula, open in Calc as the
// text written: no cell split, no entity read, nothing calculated.
TEST_F(ExportSpreadsheetDialogTest, NamesOpenInLibreOfficeAsWrittenWhateverTheirScriptOrMarks)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup installs it";
    const std::vector<OpenedCell> cells = {
        {"greek", "Αθηνά Υιοί", "\"Αθηνά Υιοί\""},
        {"arabic", "شركة النور", "\"شركة النور\""},
        {"cjk", "東京商事", "\"東京商事\""},
        {"emoji", "Café 🙂", "\"Café 🙂\""},
        {"combining", "Zoe\u0308", "\"Zoe\u0308\""},
        {"formula", "=1+1", "\"=1+1\""},
        {"markup", "<b>bold</b> & <i>x</i>", "\"<b>bold</b> & <i>x</i>\""},
        {"cell break", "A</td><td>B", "\"A</td><td>B\""},
        {"entity", "&amp; &lt;", "\"&amp; &lt;\""},
        {"quote", "He said \"hi\"", "\"He said \"\"hi\"\"\""},
    };
    expectOpenedByLibreOffice(soffice, save(exportedRows(cells), QStringLiteral("Excel")), cells,
                              QStringLiteral("124,34,76,1,,0,true"), QLatin1Char('|'));
}
