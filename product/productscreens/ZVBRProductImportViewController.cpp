/*
 * Runs the product import screen. A chosen CSV file is read into m_fileData, and the keys of its
 * first record become the importer's mapping rows, which the mapping model and one attribute combo
 * per row show and edit. The import takes SliceSize records at a time and queues each next slice
 * on the event loop with a zero timer, so the progress bar moves and Cancel can raise a flag that
 * the next slice checks. finishImport ends the importer's run, logs the result, shows it in the
 * label and an alert, emits importFinished and closes the dialog or window. Mappings are saved to
 * and loaded from JSON files through the importer, which checks a loaded mapping as a whole.
 */
#include "ZVBRProductImportViewController.h"

#include "Alert+ZVBR.h"
#include "GWOrganization.h"
#include "Interaction.h"
#include "Json.h"
#include "NSArray+CHCSVAdditions.h"
#include "PopUpButton+ZVBR.h"
#include "SafeSave.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "WindowController.h"
#include "ZVBRCSVOrderedDictionary.h"
#include "ZVBRDialogController.h"
#include "ZVBRFilterPopUps.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductImportMappingModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace {
// Records handed to the importer per turn of the event loop; a file of 450 records goes in as
// slices 0–200, 200–400 and 400–450.
constexpr int SliceSize = 200;
// Cap on the lines each list in the final report shows; 25 problems show 20 and then "... and 5
// more."
constexpr int ProblemsShown = 20;
// How many line numbers the replaced-bytes note names; past this count the note ends in "and
// others".
constexpr int StrayLinesShown = 10;

// Where bytes that are not UTF-8 were replaced, so the user can check those rows; empty when
// none were.
QString replacedBytesNote(const ZVBRCSVReadResult &read)
{
    // The note needs both a nonzero count and at least one line number, so the branches below
    // always have a first line to show.
    if (read.replacedByteCount == 0 || read.linesWithReplacedBytes.isEmpty())
        return {};
    const auto &lines = read.linesWithReplacedBytes;
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && i < StrayLinesShown; ++i)
        shown << QString::number(lines.at(i));
    QString where;
    if (lines.size() > StrayLinesShown)
        where = QStringLiteral("lines %1 and others").arg(shown.join(QStringLiteral(", ")));
    else if (shown.size() > 1)
        where = QStringLiteral("lines %1 and %2")
                    .arg(shown.mid(0, shown.size() - 1).join(QStringLiteral(", ")), shown.last());
    else
        where = QStringLiteral("line %1").arg(shown.first());
    return QStringLiteral("Bytes that are not UTF-8 were replaced by \"%1\" on %2.")
        .arg(QChar(0xFFFD), where);
}

// A file that is not UTF-8 is read in the encoding its bytes suggest: the user is told which,
// so that letters read wrongly are looked for. Empty for UTF-8.
QString encodingNote(const ZVBRCSVReadResult &read)
{
    const QByteArray &encoding = read.encoding;
    // An empty encoding name is treated like UTF-8 and gives no note.
    if (encoding.isEmpty() || encoding == "UTF-8")
        return {};
    // The codec name "macintosh" is shown by its common name; any other name is shown as the
    // reader reported it.
    const QString name = encoding == "macintosh" ? QStringLiteral("Mac OS Roman")
                                                 : QString::fromLatin1(encoding);
    return QStringLiteral("The file is not UTF-8 and was read as %1 text.").arg(name);
}
} // namespace

ZVBRProductImportViewController::ZVBRProductImportViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
    setIdentifier(QStringLiteral("ZVBRProductImportViewController"));
    // The model is made here rather than in viewDidLoad, so mappingModel() has it before the view
    // loads; it holds the importer by reference and is a child of this controller.
    m_model = new ZVBRProductImportMappingModel(m_importer, this);
}

ZVBRProductImportViewController::~ZVBRProductImportViewController()
{
    // The mapping model reads the importer, which goes with this part; the base class hides
    // the view afterwards, and the table must not read the rows then.
    if (isViewLoaded() && m_tableView)
        m_tableView->setModel(nullptr);
}

void ZVBRProductImportViewController::viewDidLoad()
{
    m_supplierPopUp = outlet<QComboBox>(QStringLiteral("supplierPopUp"));
    m_cogsCurrencyPopUp = outlet<QComboBox>(QStringLiteral("cogsCurrencyPopUp"));
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_filepathTextField = outlet<QLineEdit>(QStringLiteral("filepathTextField"));
    m_createNewCheckbox = outlet<QCheckBox>(QStringLiteral("createNewCheckbox"));
    m_messageTextField = outlet<QLabel>(QStringLiteral("messageTextField"));
    m_progressBar = outlet<QProgressBar>(QStringLiteral("progressBar"));
    m_importButton = outlet<QPushButton>(QStringLiteral("importButton"));
    m_cancelImportButton = outlet<QPushButton>(QStringLiteral("cancelImportButton"));

    // The table gets its model before any combo is placed, because refreshAttributePopUps asks the
    // model for its rows and indexes.
    m_tableView->setModel(m_model);
    zvbrShareColumnWidths(m_tableView);
    m_messageTextField->clear();

    // "No supplier" takes the supplier off every imported product. The first currency item
    // leaves an updated product's currency alone; a new product gets the primary currency.
    ZVBRFilterPopUps::fillSupplierPopUp(m_supplierPopUp, QStringLiteral("No supplier"));
    m_cogsCurrencyPopUp->clear();
    zvbrAddPopUpItem(m_cogsCurrencyPopUp, QStringLiteral("Unchanged (primary for new products)"));
    zvbrAddPopUpSeparator(m_cogsCurrencyPopUp);
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(m_cogsCurrencyPopUp);

    connect(outlet<QPushButton>(QStringLiteral("browseButton")), &QPushButton::clicked, this,
            &ZVBRProductImportViewController::browseFilesAction);
    connect(outlet<QPushButton>(QStringLiteral("saveMappingButton")), &QPushButton::clicked, this,
            [this] { mappingControlAction(0); });
    connect(outlet<QPushButton>(QStringLiteral("loadMappingButton")), &QPushButton::clicked, this,
            [this] { mappingControlAction(1); });
    connect(m_importButton, &QPushButton::clicked, this, &ZVBRProductImportViewController::importButtonAction);
    connect(m_cancelImportButton, &QPushButton::clicked, this, &ZVBRProductImportViewController::cancelImportAction);
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { m_tableView->viewport()->update(); });
    // The progress bar and Cancel button show only while an import runs: importButtonAction shows
    // them and finishImport hides them again.
    m_progressBar->setVisible(false);
    m_cancelImportButton->setVisible(false);
    // No file has been read yet, so m_fileData is empty and the import button starts disabled.
    refreshImportButton();
}

QString ZVBRProductImportViewController::message() const
{
    // Before the view loads the label is null, so the message reads as empty instead of forcing
    // the view to load.
    return m_messageTextField ? m_messageTextField->text() : QString();
}

void ZVBRProductImportViewController::setMessage(const QString &text)
{
    // view() is called only for its side effect, so the view and this label outlet exist before
    // use; the same call opens refreshFileData, refreshTableData and importButtonAction.
    view();
    m_messageTextField->setText(text);
}

void ZVBRProductImportViewController::browseFilesAction()
{
    Interaction::OpenPanel panel;
    panel.title = QStringLiteral("Choose a CSV file of products");
    const auto paths = Interaction::current().runOpenPanel(panel);
    // A cancelled panel or an empty choice leaves the path field and the data as they were.
    if (!paths || paths->isEmpty())
        return;
    view();
    m_filepathTextField->setText(paths->first());
    refreshFileData();
}

void ZVBRProductImportViewController::refreshFileData()
{
    view();
    // The old records and error are dropped first, so an empty path field ends with zero rows and
    // no error.
    m_fileData.clear();
    m_fileError.reset();
    const QString path = m_filepathTextField->text();
    QString strayNote;
    if (!path.isEmpty()) {
        // Sanitised: quotes around a field are the file's syntax, not the value.
        ZVBRCSVReadResult read = zvbrReadContentsOfDelimitedURL(
            QUrl::fromLocalFile(path), ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields, u',');
        strayNote = replacedBytesNote(read);
        const QString readAs = encodingNote(read);
        if (!readAs.isEmpty())
            strayNote = strayNote.isEmpty() ? readAs : readAs + QLatin1Char(' ') + strayNote;
        m_fileData = std::move(read.records);
        m_fileError = std::move(read.error);
    }
    QString message;
    if (!m_fileError) {
        message = QStringLiteral("%1 rows detected.").arg(m_fileData.size());
    } else {
        // A file that breaks (a row with another number of fields than its header, say) gives
        // no records: a part of it would go in as if it were all.
        m_fileData.clear();
        // A line number of 0 means the error is tied to no line, so describe() is shown; otherwise
        // the message names the line and the localized description.
        message = m_fileError->lineNumber() == 0
            ? QStringLiteral("0 rows detected. The file could not be read: %1").arg(m_fileError->describe())
            : QStringLiteral("0 rows detected. The file breaks at line %1: %2")
                  .arg(m_fileError->lineNumber())
                  .arg(m_fileError->localizedDescription());
    }
    setMessage(strayNote.isEmpty() ? message : message + QLatin1Char(' ') + strayNote);
    // The table rebuilds its mapping from the new records, so a mapping chosen for an earlier file
    // is lost, and the import button follows the new record count.
    refreshTableData();
    refreshImportButton();
}

// Import is offered only for records read from a file: without them (no file chosen, or one
// that gave none) the default button is off, so Return does nothing.
void ZVBRProductImportViewController::refreshImportButton()
{
    // The button is also off while an import runs, so Return cannot start a second run over the
    // first.
    m_importButton->setEnabled(!m_importing && !m_fileData.isEmpty());
}

void ZVBRProductImportViewController::refreshTableData()
{
    view();
    QStringList keys;
    // Only the first record is asked: with UsesFirstLineAsKeys each record is an ordered
    // dictionary keyed by the header, so its keys in order are the file's columns.
    if (!m_fileData.isEmpty())
        keys = m_fileData.first().value<ZVBRCSVOrderedDictionary>().allKeys();
    // setSourceKeys rebuilds the mapping with one unmapped, non-unique row per key, and reload
    // tells the table before the combos are placed for the new row count.
    m_importer.setSourceKeys(keys);
    m_model->reload();
    refreshAttributePopUps();
}

void ZVBRProductImportViewController::refreshAttributePopUps()
{
    const auto &attributes = ZVBRProductImporter::attributes();
    // One combo per row becomes the index widget over its attribute cell; a combo placed earlier
    // for the same index is replaced by the new one.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, ZVBRProductImportMappingModel::AttributeColumn);
        auto *popUp = new QComboBox;
        for (const auto &attribute : attributes) {
            // The combo is filled in the attribute table's order, because its chosen index is
            // passed to the model below as the attribute index.
            if (attribute.title.isEmpty())
                zvbrAddPopUpSeparator(popUp);
            else
                zvbrAddPopUpItem(popUp, attribute.title, attribute.key);
        }
        popUp->setCurrentIndex(m_importer.mapping().at(row).attributeIndex);
        // After the model takes or refuses the choice, the combo is set back from the importer's
        // mapping, so a refused choice returns to the stored attribute.
        connect(popUp, &QComboBox::activated, this, [this, row, popUp](int chosen) {
            m_model->setData(m_model->index(row, ZVBRProductImportMappingModel::AttributeColumn), chosen);
            popUp->setCurrentIndex(m_importer.mapping().at(row).attributeIndex);
        });
        // Each combo also follows later model changes, such as a loaded mapping; the row check
        // skips a row that the mapping no longer has, and the connection ends when the combo is
        // deleted.
        connect(m_model, &QAbstractItemModel::dataChanged, popUp, [this, row, popUp] {
            if (row < m_importer.mapping().size())
                popUp->setCurrentIndex(m_importer.mapping().at(row).attributeIndex);
        });
        m_tableView->setIndexWidget(index, popUp);
    }
}

void ZVBRProductImportViewController::mappingControlAction(int segment)
{
    // Any segment other than 0 or 1 does nothing.
    if (segment == 0)
        saveTableMappingToJSONFile();
    else if (segment == 1)
        loadTableMappingFromJSONFile();
}

void ZVBRProductImportViewController::saveTableMappingToJSONFile()
{
    Interaction::SavePanel panel;
    panel.title = QStringLiteral("Save Mapping");
    panel.suggestedName = QStringLiteral("mapping.json");
    panel.allowedTypes = {QStringLiteral("json")};
    const auto path = Interaction::current().runSavePanel(panel);
    if (!path || path->isEmpty())
        return;
    QString error;
    // An empty result means serialization failed, with the reason in error; nothing is written and
    // the failure is only logged.
    const QByteArray compact = Json::serialize(m_importer.mappingObject(), &error);
    if (compact.isEmpty()) {
        qWarning("Error creating table mapping data: %s", qPrintable(error));
        return;
    }
    // Only texts and integers: the plain JSON document reprints them unchanged.
    const QByteArray pretty = QJsonDocument::fromJson(compact).toJson(QJsonDocument::Indented);
    // A failed write is both logged and shown to the user, with the reason SafeSave reports.
    if (QString error; !SafeSave::writeFile(*path, pretty, &error)) {
        qWarning("Error writing table mapping data to file: %s", qPrintable(error));
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The mapping could not be saved."), error));
        return;
    }
    qInfo("Table mapping data successfully written to: %s", qPrintable(*path));
}

void ZVBRProductImportViewController::loadTableMappingFromJSONFile()
{
    Interaction::OpenPanel panel;
    panel.title = QStringLiteral("Load Mapping");
    panel.allowedTypes = {QStringLiteral("json")};
    const auto paths = Interaction::current().runOpenPanel(panel);
    if (!paths || paths->isEmpty())
        return;
    const QString path = paths->first();
    QFile file(path);
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Error loading file: %s", qPrintable(path));
        why = file.errorString();
    } else {
        const Json::ParseResult parsed = Json::parse(file.readAll());
        // The top level must be a JSON object; an array or a scalar parses but is reported as
        // holding no mapping.
        if (!parsed.ok() || parsed.value.metaType() != QMetaType::fromType<QVariantMap>()) {
            qWarning("Error reading table mapping data from file: %s", qPrintable(path));
            why = parsed.ok() ? QStringLiteral("The file holds no mapping.") : parsed.error;
        } else if (m_importer.applyMappingObject(parsed.value.toMap(), &why)) {
            m_model->reload();
            refreshAttributePopUps();
            return;
        }
    }
    // The mapping stays as it was.
    zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The mapping could not be loaded."), why));
}

void ZVBRProductImportViewController::importButtonAction()
{
    view();
    // Repeats the button's condition for a call that comes while an import runs or with no
    // records.
    if (m_importing || m_fileData.isEmpty())
        return;
    const QVariant supplier = zvbrSelectedRepresentedObject(m_supplierPopUp);
    // An item carrying no organisation yields a null pointer, which every imported product then
    // gets as its supplier.
    m_importer.setSupplier(supplier.value<std::shared_ptr<GWOrganization>>());
    const bool currencyChosen = zvbrSelectedRepresentedObject(m_cogsCurrencyPopUp).isValid();
    // Only an item with a represented object counts as a chosen currency, and its text becomes the
    // code; otherwise the empty code leaves each product's currency as it is.
    m_importer.setCurrencyCode(currencyChosen ? m_cogsCurrencyPopUp->currentText() : QString());
    m_importer.setCreatesNewProducts(m_createNewCheckbox->isChecked());
    // The result, the read position and the cancel flag start afresh for each run.
    m_result = {};
    m_nextRecord = 0;
    m_importing = true;
    m_cancelRequested = false;
    m_importButton->setEnabled(false);
    // The range is counted in records, so the bar's value is always the index of the next record
    // to import.
    m_progressBar->setRange(0, int(m_fileData.size()));
    m_progressBar->setValue(0);
    m_progressBar->setVisible(true);
    m_cancelImportButton->setVisible(true);
    // The first slice runs at once, inside this call; later slices come from the event loop.
    importNextSlice();
}

void ZVBRProductImportViewController::cancelImportAction()
{
    // Only a flag is raised: a slice in progress finishes, and the next one stops before taking
    // any records.
    if (m_importing)
        m_cancelRequested = true;
}

void ZVBRProductImportViewController::importNextSlice()
{
    if (m_cancelRequested) {
        m_result.cancelled = true;
        finishImport();
        return;
    }
    // With the next record at 400 and 450 records, end is 450 and this is the last slice.
    const int end = std::min<int>(m_nextRecord + SliceSize, m_fileData.size());
    m_importer.importRecords(m_fileData, m_nextRecord, end, m_result);
    m_nextRecord = end;
    m_progressBar->setValue(end);
    if (m_nextRecord >= m_fileData.size()) {
        finishImport();
        return;
    }
    // The window stays live (and Cancel clickable) between slices.
    QTimer::singleShot(0, this, &ZVBRProductImportViewController::importNextSlice);
}

void ZVBRProductImportViewController::finishImport()
{
    // Ending the importer's run drops its batch state and number forms, so the next import starts
    // from its own file.
    m_importer.finishRun();
    m_importing = false;
    m_progressBar->setVisible(false);
    m_cancelImportButton->setVisible(false);
    refreshImportButton();
    for (const QString &problem : std::as_const(m_result.problems))
        qInfo("Import: %s", qPrintable(problem));
    for (const QString &note : std::as_const(m_result.notes))
        qInfo("Import: %s", qPrintable(note));
    for (const QString &note : std::as_const(m_result.numbersReadTwoWays))
        qInfo("Import: %s", qPrintable(note));
    QString details = m_result.summary();
    // Each list gets a heading and at most ProblemsShown lines, followed by a count of the lines
    // left out.
    const auto list = [&details](const QString &heading, const QStringList &lines) {
        details += QStringLiteral("\n\n%1\n").arg(heading) + lines.mid(0, ProblemsShown).join(QLatin1Char('\n'));
        if (lines.size() > ProblemsShown)
            details += QStringLiteral("\n... and %1 more.").arg(lines.size() - ProblemsShown);
    };
    // A single problem already appears in the summary as "First problem", so the list is added
    // only for two or more.
    if (m_result.problems.size() > 1)
        list(QStringLiteral("Records not taken:"), m_result.problems);
    if (!m_result.notes.isEmpty())
        list(QStringLiteral("Values kept as they were:"), m_result.notes);
    if (!m_result.numbersReadTwoWays.isEmpty())
        list(QStringLiteral("Numbers that read two ways:"), m_result.numbersReadTwoWays);
    // The label gets only the summary; the lists appear in the alert alone.
    setMessage(m_result.summary());
    emit importFinished(m_result);
    // Records the database refused are not stored: the report says so first.
    Interaction::Alert report = zvbrAlertWithTitle(
        QString::fromLatin1(m_result.saveRefusal.isEmpty() ? CompleteMessage : NotSavedMessage),
        details);
    // A finished import is news, not a warning; records it could not take are one.
    report.style = m_result.problems.isEmpty() ? Interaction::AlertStyle::Informational
                                               : Interaction::AlertStyle::Warning;
    zvbrRunAlert(report);
    // Inside a dialog the dialog closes with result 1; otherwise a view hosted in another
    // top-level window closes that window, and a view that is its own window stays open.
    if (auto *dialog = qobject_cast<ZVBRDialogController *>(windowController()))
        dialog->closeWithResult(1);
    else if (isViewLoaded() && view()->window() != view())
        view()->window()->close();
}
