/*
 * Runs the spreadsheet export sheet. It takes an options map whose "matrix" rows and "fileName"
 * the caller supplies, lets the user choose CSV or Excel, the CSV separator and the destination,
 * and writes the file. The document type and separator are remembered in the host's user defaults
 * as soon as they change, the folder when the sheet ends, and all three are read back as starting
 * values. fileName, directory and CSVSeparator read the controls once windowDidLoad has bound them
 * and fall back to the options and stored values before that. Saving runs destinationPath, then
 * confirmReplacing, then writeCSV or writeExcel.
 */
#include "ZVKFExportSpreadsheetDialog.h"
#include "ZVBRRefusedSave.h"

#include "Alert+ZVBR.h"
#include "Bundle.h"
#include "Interaction.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "PopUpButton+ZVBR.h"
#include "SafeSave.h"
#include "ZVBRCSVWriter.h"
#include "ZVBRHelper.h"
#include "ZVBRPluginBundle.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString CSVExtension = QStringLiteral("csv");
const QString ExcelExtension = QStringLiteral("xls");

// Turns the class's Latin-1 key constants into the QString keys the user defaults take.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The dialog's choices, remembered for the next export; one the store refuses is told, and the
// dialog goes on with it for this export.
void remember(const QVariant &value, const QString &key)
{
    // Nothing is written when there is no store or it already holds the value, so an unchanged
    // choice causes no write and no refusal message.
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults || defaults->objectForKey(key) == value)
        return;
    if (!defaults->setObject(value, key))
        zvbrTellRefusedSave(QStringLiteral("The export's settings could not be saved."),
                            defaults->lastError());
}

// The file name with `extension`: a csv or xls ending is swapped, any other name gets it added.
QString nameWithExtension(const QString &name, const QString &extension)
{
    // An empty name stays empty, so callers can still tell that no name was given. With extension
    // xls: "Report.XLS" stays as it is, "Report.csv" becomes "Report.xls", "Report.txt" becomes
    // "Report.txt.xls", and "Report" becomes "Report.xls".
    if (name.isEmpty())
        return name;
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return name;
    if (suffix.compare(CSVExtension, Qt::CaseInsensitive) == 0
        || suffix.compare(ExcelExtension, Qt::CaseInsensitive) == 0)
        return name.left(name.size() - suffix.size()) + extension;
    return name + QLatin1Char('.') + extension;
}

} // namespace

ZVKFExportSpreadsheetDialog::ZVKFExportSpreadsheetDialog(const QVariantMap &options)
    : ZVBRDialogController(QStringLiteral("ZVKFExportSpreadsheetDialog"))
    , m_options(options)
{
    // Defaults are registered before the stored type is read, so when nothing has been stored the
    // read finds the CSV value registered here.
    registerUserDefaults();
    m_selectedDocumentType = storedDocumentType();
}

ZVKFExportSpreadsheetDialog::~ZVKFExportSpreadsheetDialog() = default;

std::shared_ptr<ZVKFExportSpreadsheetDialog>
ZVKFExportSpreadsheetDialog::runWithSpreadsheetOptions(const QVariantMap &options)
{
    // The completion ignores the result code and captures the raw pointer rather than the shared
    // one, so the block itself does not keep the dialog alive.
    auto dialog = std::make_shared<ZVKFExportSpreadsheetDialog>(options);
    ZVKFExportSpreadsheetDialog *raw = dialog.get();
    // The folder is remembered however the sheet ends, so the next export starts there.
    dialog->runSheetInWindow(ZVBRHelper::activeMainWindow(), [raw](qint64) { raw->rememberDirectory(); });
    return dialog;
}

void ZVKFExportSpreadsheetDialog::registerUserDefaults()
{
    // The bundle's defaults file declares them too; this covers a bundle without it.
    if (!MCUserDefaults::registrationForKey(key(DocumentTypeKey)).isEmpty())
        return;
    // The document type's registration stands for all three keys: when it exists, none of them are
    // registered here.
    zvbrRegisterDatabaseUserDefaultWithKey(key(DocumentTypeKey), QStringLiteral("Int"), CSVDocumentType, false);
    zvbrRegisterDatabaseUserDefaultWithKey(key(CSVSeparatorKey), QStringLiteral("String"), QStringLiteral(";"), false);
    zvbrRegisterDatabaseUserDefaultWithKey(key(DirectoryKey), QStringLiteral("String"), QVariant(), false);
}

int ZVKFExportSpreadsheetDialog::storedDocumentType()
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // A stored value outside the CSV to Excel range is clamped to the nearer end, so it still
    // selects an existing pop-up item.
    const qint64 type = defaults ? defaults->intForKey(key(DocumentTypeKey)) : CSVDocumentType;
    if (type < CSVDocumentType)
        return CSVDocumentType;
    return type > ExcelDocumentType ? ExcelDocumentType : int(type);
}

QString ZVKFExportSpreadsheetDialog::storedCSVSeparator()
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    const QString separator = defaults ? defaults->stringForKey(key(CSVSeparatorKey)) : QString();
    // An empty or missing stored separator falls back to a semicolon, so callers always get a
    // first character to take.
    return separator.isEmpty() ? QStringLiteral(";") : separator;
}

QString ZVKFExportSpreadsheetDialog::storedDirectory()
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    const QString stored = defaults ? defaults->stringForKey(key(DirectoryKey)) : QString();
    if (stored.isEmpty())
        return {};
    // Kept as a file URL; a plain path is read too.
    const QUrl url(stored);
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : stored;
}

void ZVKFExportSpreadsheetDialog::rememberDirectory()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // Taken from the directory field once the view is loaded, otherwise from the stored value.
    const QString folder = directory();
    // A folder typed in that does not exist is not worth offering again.
    if (!defaults || folder.isEmpty() || !QDir(folder).exists())
        return;
    // Stored as a file URL ending in a slash, the form storedDirectory reads back.
    QString url = QUrl::fromLocalFile(QDir::cleanPath(folder)).toString();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    remember(url, key(DirectoryKey));
}

QString ZVKFExportSpreadsheetDialog::cleansedFileNameForExcel(const QString &fileName)
{
    QString name = fileName;
    // Removes <, >, backslash, |, slash and double quote, so the suggested name cannot name
    // another folder; other characters such as ':' stay.
    for (const QChar c : {u'<', u'>', u'\\', u'|', u'/', u'"'})
        name.remove(c);
    return name;
}

QString ZVKFExportSpreadsheetDialog::cleanseHTML(const QString &text)
{
    QString cleansed = text;
    // Both the entity text and the raw U+00A0 character become plain spaces; other entities stay
    // as they are.
    cleansed.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    cleansed.replace(QChar(0x00A0), QLatin1Char(' '));
    return cleansed;
}

QVariantList ZVKFExportSpreadsheetDialog::cleansedMatrix(const QVariantList &matrix)
{
    QVariantList rows;
    rows.reserve(matrix.size());
    // A row that is not a list becomes a one-cell row. Each cell is turned into text by the merge
    // engine's value formatting before cleansing, so every cell of the result is a string.
    for (const QVariant &row : matrix) {
        const bool isList = row.metaType().id() == QMetaType::QVariantList
                            || row.metaType().id() == QMetaType::QStringList;
        const QVariantList cells = isList ? row.toList() : QVariantList {row};
        QVariantList cleansed;
        cleansed.reserve(cells.size());
        for (const QVariant &cell : cells)
            cleansed.append(cleanseHTML(MiscMergeEngine::stringForValue(cell)));
        rows.append(QVariant(cleansed));
    }
    return rows;
}

QVariantList ZVKFExportSpreadsheetDialog::cleansedMatrix() const
{
    return cleansedMatrix(m_options.value(QStringLiteral("matrix")).toList());
}

bool ZVKFExportSpreadsheetDialog::isPlainNumber(const QString &text)
{
    // Spreadsheets keep 15 significant digits; a longer number would come back changed.
    constexpr int SignificantDigits = 15;
    // Digits alone, 12 or more of them, are a code (a barcode, a book number): as a number
    // a spreadsheet shows it as 4.00638E+12. A leading zero marks a code too (the pattern).
    constexpr int CodeDigits = 12;
    // Worked cases: "12.50" and "-3" pass, and "007" fails the pattern. "123456789012" is digits
    // alone and 12 long, so it counts as a code. "1234567890.123456" passes the pattern but has 16
    // significant digits and fails. Leading zeros left after the sign and point are removed are
    // not counted, so "0.0001" counts one digit.
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (!plain.match(text).hasMatch())
        return false;
    if (text.size() >= CodeDigits && digitsOnly.match(text).hasMatch())
        return false;
    QString digits = text;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits.size() <= SignificantDigits;
}

QString ZVKFExportSpreadsheetDialog::cellHTML(const QString &text)
{
    // Escaping comes first so that the markup inserted for line breaks below is not escaped
    // itself. CRLF and a lone CR are folded into LF, so each break is replaced once.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Office keeps a <br> in its cell only when the <br> is marked so; other spreadsheet
    // programs end the row at any <br> and take a line feed character as the break within the
    // cell. Each reader is shown its own form: the <br> in a conditional comment only Office
    // opens (as Office writes its own), the line feed in the form Office skips (as it marks the
    // parts of its pages meant only for browsers).
    static const QString lineBreak = QStringLiteral(
        "<!--[if gte mso 9]><br style=\"mso-data-placement:same-cell\"/><![endif]-->"
        "<!--[if !mso]><!-->&#10;<!--<![endif]-->");
    html.replace(QLatin1Char('\n'), lineBreak);
    return html;
}

QVariantList ZVKFExportSpreadsheetDialog::typedCells(const QVariantList &cleansedMatrix)
{
    QVariantList rows;
    rows.reserve(cleansedMatrix.size());
    for (const QVariant &row : cleansedMatrix) {
        QVariantList cells;
        for (const QVariant &cell : row.toList()) {
            // Each cell becomes a map holding its text, whether it reads as a plain number, and
            // its HTML form, for the template to choose from.
            const QString text = cell.toString();
            cells.append(QVariantMap {{QStringLiteral("text"), text},
                                      {QStringLiteral("isNumber"), isPlainNumber(text)},
                                      {QStringLiteral("html"), cellHTML(text)}});
        }
        rows.append(QVariant(cells));
    }
    return rows;
}

QChar ZVKFExportSpreadsheetDialog::CSVSeparator() const
{
    // What the pop-up shows is what is written; before the view loads, the stored choice.
    QString separator = m_CSVSeparatorPopup ? zvbrSelectedRepresentedObject(m_CSVSeparatorPopup).toString()
                                            : storedCSVSeparator();
    if (separator.isEmpty())
        separator = storedCSVSeparator();
    return separator.front();
}

QString ZVKFExportSpreadsheetDialog::extensionForType() const
{
    // Any type other than Excel counts as CSV.
    return m_selectedDocumentType == ExcelDocumentType ? ExcelExtension : CSVExtension;
}

QString ZVKFExportSpreadsheetDialog::fileName() const
{
    // Once the view is loaded, the field's trimmed text is taken without the extension being
    // added; destinationPath adds it.
    if (m_fileNameField)
        return m_fileNameField->text().trimmed();
    return nameWithExtension(cleansedFileNameForExcel(m_options.value(QStringLiteral("fileName")).toString()),
                             extensionForType());
}

QString ZVKFExportSpreadsheetDialog::directory() const
{
    QString folder = m_directoryField ? QDir::fromNativeSeparators(m_directoryField->text().trimmed())
                                      : storedDirectory();
    // A leading "~" expands to the home folder, so "~/Exports" becomes the home path followed by
    // "/Exports"; a "~name" form is left as it is.
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString ZVKFExportSpreadsheetDialog::destinationPath() const
{
    const QString name = nameWithExtension(fileName(), extensionForType());
    if (name.isEmpty())
        return {};
    const QString folder = directory();
    // An empty folder means the home folder. The result is empty when there is no file name, and
    // saveSpreadsheet then does nothing.
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name);
}

void ZVKFExportSpreadsheetDialog::windowDidLoad()
{
    // Binds the named controls of the loaded window. The code below uses them without checking, so
    // each outlet must exist.
    ZVBRDialogController::windowDidLoad();
    m_documentTypeLabel = outlet<QLabel>(QStringLiteral("documentTypeLabel"));
    m_documentTypePopup = outlet<QComboBox>(QStringLiteral("documentTypePopup"));
    m_CSVSeparatorLabel = outlet<QLabel>(QStringLiteral("CSVSeparatorLabel"));
    m_CSVSeparatorPopup = outlet<QComboBox>(QStringLiteral("CSVSeparatorPopup"));
    m_fileNameField = outlet<QLineEdit>(QStringLiteral("fileNameField"));
    m_directoryField = outlet<QLineEdit>(QStringLiteral("directoryField"));
    m_chooseButton = outlet<QPushButton>(QStringLiteral("chooseButton"));
    m_saveButton = outlet<QPushButton>(QStringLiteral("saveButton"));
    m_cancelButton = outlet<QPushButton>(QStringLiteral("cancelButton"));

    const QString storedSeparator = storedCSVSeparator();
    // Both pop-ups are rebuilt from scratch. Type items carry the type as their tag and separator
    // items carry the character as their represented object, and changeFileType and CSVSeparator
    // read those back.
    m_documentTypePopup->clear();
    zvbrAddPopUpItem(m_documentTypePopup, QStringLiteral("CSV"), {}, CSVDocumentType);
    zvbrAddPopUpItem(m_documentTypePopup, QStringLiteral("Excel"), {}, ExcelDocumentType);
    m_CSVSeparatorPopup->clear();
    zvbrAddPopUpItem(m_CSVSeparatorPopup, QStringLiteral("Comma"), QStringLiteral(","));
    zvbrAddPopUpItem(m_CSVSeparatorPopup, QStringLiteral("Semicolon"), QStringLiteral(";"));
    zvbrAddPopUpItem(m_CSVSeparatorPopup, QStringLiteral("Tab"), QStringLiteral("\t"));
    zvbrSelectItemWithTag(m_documentTypePopup, m_selectedDocumentType);
    zvbrSelectItemWithRepresentedObject(m_CSVSeparatorPopup, storedSeparator);

    m_fileNameField->setText(nameWithExtension(
        cleansedFileNameForExcel(m_options.value(QStringLiteral("fileName")).toString()), extensionForType()));
    const QString folder = storedDirectory();
    // Shown with native separators; directory converts them back when it reads the field.
    m_directoryField->setText(QDir::toNativeSeparators(folder.isEmpty() ? QDir::homePath() : folder));

    connect(m_documentTypePopup, &QComboBox::activated, this, &ZVKFExportSpreadsheetDialog::changeFileType);
    connect(m_CSVSeparatorPopup, &QComboBox::activated, this, &ZVKFExportSpreadsheetDialog::changeCSVSeparator);
    connect(m_chooseButton, &QPushButton::clicked, this, &ZVKFExportSpreadsheetDialog::chooseDestination);
    connect(m_saveButton, &QPushButton::clicked, this, &ZVKFExportSpreadsheetDialog::saveSpreadsheet);
    connect(m_cancelButton, &QPushButton::clicked, this, &ZVBRDialogController::cancel);
    // Only the file name decides whether saving is enabled; an empty directory field stands for
    // the home folder.
    connect(m_fileNameField, &QLineEdit::textChanged, this, &ZVKFExportSpreadsheetDialog::updateSaveButton);
    // Runs once here to hide the separator controls for Excel and fix the name's extension; after
    // this it runs on each change of type.
    updateSavePanel();
    updateSaveButton();
}

QComboBox *ZVKFExportSpreadsheetDialog::documentTypePopup()
{
    window();
    return m_documentTypePopup;
}

QComboBox *ZVKFExportSpreadsheetDialog::CSVSeparatorPopup()
{
    window();
    return m_CSVSeparatorPopup;
}

QLabel *ZVKFExportSpreadsheetDialog::CSVSeparatorLabel()
{
    window();
    return m_CSVSeparatorLabel;
}

QLineEdit *ZVKFExportSpreadsheetDialog::fileNameField()
{
    window();
    return m_fileNameField;
}

QLineEdit *ZVKFExportSpreadsheetDialog::directoryField()
{
    window();
    return m_directoryField;
}

QPushButton *ZVKFExportSpreadsheetDialog::chooseButton()
{
    window();
    return m_chooseButton;
}

QPushButton *ZVKFExportSpreadsheetDialog::saveButton()
{
    window();
    return m_saveButton;
}

QPushButton *ZVKFExportSpreadsheetDialog::cancelButton()
{
    window();
    return m_cancelButton;
}

void ZVKFExportSpreadsheetDialog::changeFileType()
{
    const qint64 tag = zvbrSelectedTag(m_documentTypePopup);
    // Any tag other than Excel's selects CSV. The choice is stored at once, and the name's
    // extension is swapped to match.
    m_selectedDocumentType = tag == ExcelDocumentType ? ExcelDocumentType : CSVDocumentType;
    remember(QVariant::fromValue(qint64(m_selectedDocumentType)), key(DocumentTypeKey));
    updateSavePanel();
}

void ZVKFExportSpreadsheetDialog::changeCSVSeparator()
{
    const QString separator = zvbrSelectedRepresentedObject(m_CSVSeparatorPopup).toString();
    // An item that carries no separator is not stored.
    if (!separator.isEmpty())
        remember(separator, key(CSVSeparatorKey));
}

void ZVKFExportSpreadsheetDialog::updateSavePanel()
{
    const bool csv = m_selectedDocumentType != ExcelDocumentType;
    if (m_CSVSeparatorPopup)
        m_CSVSeparatorPopup->setVisible(csv);
    if (m_CSVSeparatorLabel)
        m_CSVSeparatorLabel->setVisible(csv);
    if (m_fileNameField)
        m_fileNameField->setText(nameWithExtension(m_fileNameField->text().trimmed(), extensionForType()));
}

void ZVKFExportSpreadsheetDialog::updateSaveButton()
{
    if (m_saveButton && m_fileNameField)
        m_saveButton->setEnabled(!m_fileNameField->text().trimmed().isEmpty());
}

void ZVKFExportSpreadsheetDialog::chooseDestination()
{
    Interaction::SavePanel panel;
    panel.title = QStringLiteral("Export Spreadsheet");
    // The panel opens with the current name and folder and allows only the chosen type's
    // extension.
    panel.suggestedName = nameWithExtension(fileName(), extensionForType());
    panel.allowedTypes = {extensionForType()};
    panel.directory = directory();
    const auto path = Interaction::current().runSavePanel(panel);
    // A cancelled panel or an empty path leaves the fields unchanged.
    if (!path || path->isEmpty())
        return;
    const QFileInfo chosen(*path);
    m_directoryField->setText(QDir::toNativeSeparators(chosen.absolutePath()));
    // The extension is forced again in case the panel returned a name without it.
    m_fileNameField->setText(nameWithExtension(chosen.fileName(), extensionForType()));
    // The panel has asked about replacing an existing file already.
    m_confirmedPath = destinationPath();
}

bool ZVKFExportSpreadsheetDialog::confirmReplacing(const QString &path)
{
    // The user is not asked when the path is the one confirmed in the save panel or when no file
    // exists there; a path changed since the panel is asked about again.
    if (path == m_confirmedPath || !QFileInfo::exists(path))
        return true;
    const auto answer = zvbrRunAlert(zvbrAlertWithMessage(
        QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
        {QStringLiteral("Replace"), QStringLiteral("Cancel")}));
    // Only the first button, Replace, lets the save go ahead.
    return answer.buttonIndex() == 0;
}

void ZVKFExportSpreadsheetDialog::saveSpreadsheet()
{
    const QString path = destinationPath();
    if (path.isEmpty() || !confirmReplacing(path))
        return;
    QString error;
    // The separator is read only for CSV; each writer fills `error` when it fails.
    const bool written = m_selectedDocumentType == ExcelDocumentType ? writeExcel(path, &error)
                                                                      : writeCSV(path, CSVSeparator(), &error);
    if (!written) {
        HLOG(QStringLiteral("err = %1").arg(error));
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The spreadsheet could not be saved."),
                                        QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error),
                                        {QStringLiteral("OK")}));
        return;
    }
    // Result 1 closes the sheet; when the sheet was started by runWithSpreadsheetOptions, its
    // completion then remembers the folder.
    closeWithResult(1);
}

bool ZVKFExportSpreadsheetDialog::writeCSV(const QString &path, QChar separator, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only when it is committed.
    QSaveFile file(path);
    ZVBRCSVWriter writer(&file, QByteArrayLiteral("UTF-8"), separator.unicode());
    for (const QVariant &row : cleansedMatrix()) {
        // A line that fails to write stops the remaining rows.
        if (!writer.writeLineOfFields(row.toList()))
            break;
    }
    // Closing commits the file only when every line went in; otherwise the old one stays.
    if (writer.closeStream())
        return true;
    // The writer's own message is preferred; the file's message is used when the writer gives
    // none.
    if (error) {
        *error = writer.errorString();
        if (error->isEmpty())
            *error = file.errorString();
    }
    return false;
}

bool ZVKFExportSpreadsheetDialog::writeExcel(const QString &path, QString *error) const
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The template is looked up in the plug-in bundle by name with an html extension; a missing
    // resource and an unreadable file give the same message.
    const QString templatePath = zvbrPluginBundle()->pathForResource(key(TemplateName), QStringLiteral("html"));
    QFile templateFile(templatePath);
    if (templatePath.isEmpty() || !templateFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The spreadsheet template \"%1.html\" cannot be read.").arg(key(TemplateName)));
    MiscMergeTemplate mergeTemplate;
    // Template tags are written between {{ and }}.
    mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
    if (!mergeTemplate.parseString(QString::fromUtf8(templateFile.readAll())))
        return fail(mergeTemplate.errorString());

    // The cells go in cleansed, so a no-break space is a space in the sheet, not an escaped
    // "&nbsp;" that the merge made visible text.
    QVariantMap mergeObject = m_options;
    const QVariantList matrix = cleansedMatrix();
    mergeObject.insert(QStringLiteral("matrix"), matrix);
    // The template gets the caller's options, with "matrix" replaced by the cleansed rows and
    // "typedMatrix" holding the per-cell maps from typedCells.
    mergeObject.insert(QStringLiteral("typedMatrix"), typedCells(matrix));
    MiscMergeEngine engine(&mergeTemplate);
    const QString merged = engine.executeWithObject(mergeObject);
    // A merge failure is detected through a non-empty error string, not through the merged text.
    if (!engine.errorString().isEmpty())
        return fail(engine.errorString());

    // Cleansed once more so that no-break spaces in the template itself become spaces too; written
    // as UTF-8.
    return SafeSave::writeFile(path, cleanseHTML(merged).toUtf8(), error);
}
