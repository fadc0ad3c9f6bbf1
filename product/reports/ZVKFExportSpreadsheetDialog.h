#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Saves a table a report page hands over as CSV or as a spreadsheet (an HTML table with the
// extension "xls", which spreadsheet programs open). A sheet on the active main window: the
// file name, the folder (with "Choose..." for the desktop's save panel), the document type
// and, for CSV, the separator. The choices and the last folder are kept in the database's
// user defaults.
//
// Options: "fileName" (the proposed name), "matrix" (rows of cells); every other key reaches
// the spreadsheet template as a merge key.
class ZVKFExportSpreadsheetDialog : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *DocumentTypeKey = "ZVKFSpreadsheetExportDocumentType";
    static constexpr const char *CSVSeparatorKey = "ZVKFSpreadsheetExportCSVSeparator";
    static constexpr const char *DirectoryKey = "ZVKFSpreadsheetExportDirectory";
    static constexpr const char *TemplateName = "ExcelHTMLTemplate";
    static constexpr int CSVDocumentType = 1;
    static constexpr int ExcelDocumentType = 2;

    explicit ZVKFExportSpreadsheetDialog(const QVariantMap &options = {});
    ~ZVKFExportSpreadsheetDialog() override;

    // Shows the dialog on the active main window and returns at once (the dialog keeps
    // itself alive while it is open).
    static std::shared_ptr<ZVKFExportSpreadsheetDialog> runWithSpreadsheetOptions(const QVariantMap &options);
    // The three stored settings, declared to the host once per process.
    static void registerUserDefaults();

    // Stored choices: the type (0 read as CSV, anything above Excel as Excel), the separator
    // text and the folder (a local path; empty when none is kept).
    static int storedDocumentType();
    static QString storedCSVSeparator();
    static QString storedDirectory();

    const QVariantMap &options() const { return m_options; }
    int selectedDocumentType() const { return m_selectedDocumentType; }
    // The separator chosen in the pop-up (the stored one before the view loads).
    QChar CSVSeparator() const;
    QString fileName() const;
    QString directory() const;
    // The file written on Save: the folder and the name, the type's extension added when the
    // name lacks it.
    QString destinationPath() const;

    // The proposed name without < > \ | / and double quotes.
    static QString cleansedFileNameForExcel(const QString &fileName);
    // Every "&nbsp;" and no-break space made a plain space.
    static QString cleanseHTML(const QString &text);
    // The rows with every cell as text, cleansed; a row that is not a list is one cell.
    static QVariantList cleansedMatrix(const QVariantList &matrix);
    QVariantList cleansedMatrix() const;
    // Whether a spreadsheet program reads the text as the very same number and the text is
    // one: "-12.5" is; "00123", "1e3", "=1+1" and a code of 12 digits or more are not. Every
    // other cell is marked as text in the Excel file, so it is never converted or evaluated.
    static bool isPlainNumber(const QString &text);
    // The cleansed rows for the Excel template: each cell {"text", "isNumber", "html"}, "html"
    // being the text escaped with its line breaks as breaks within the cell.
    static QVariantList typedCells(const QVariantList &cleansedMatrix);
    // The text as HTML for one spreadsheet cell, its line breaks as breaks within the cell for
    // Office and other spreadsheet programs alike: a plain <br/> would start a new row there.
    static QString cellHTML(const QString &text);

    // Writes the options' table to the path as CSV with the separator, or through the
    // spreadsheet template; the old file is replaced only when the whole new one was
    // written. false with *error telling why.
    bool writeCSV(const QString &path, QChar separator, QString *error) const;
    bool writeExcel(const QString &path, QString *error) const;

    QComboBox *documentTypePopup();
    QComboBox *CSVSeparatorPopup();
    QLabel *CSVSeparatorLabel();
    QLineEdit *fileNameField();
    QLineEdit *directoryField();
    QPushButton *chooseButton();
    QPushButton *saveButton();
    QPushButton *cancelButton();

public slots:
    void changeFileType();
    void changeCSVSeparator();
    // The desktop's save panel for the folder and name.
    void chooseDestination();
    // Writes the file; closes with 1 when it was written, stays open after an error.
    void saveSpreadsheet();

protected:
    void windowDidLoad() override;

private:
    QString extensionForType() const;
    void updateSavePanel();
    void updateSaveButton();
    bool confirmReplacing(const QString &path);
    void rememberDirectory();

    QVariantMap m_options;
    int m_selectedDocumentType = CSVDocumentType;
    QString m_confirmedPath; // a path whose replacement the save panel already confirmed
    QPointer<QLabel> m_documentTypeLabel;
    QPointer<QComboBox> m_documentTypePopup;
    QPointer<QLabel> m_CSVSeparatorLabel;
    QPointer<QComboBox> m_CSVSeparatorPopup;
    QPointer<QLineEdit> m_fileNameField;
    QPointer<QLineEdit> m_directoryField;
    QPointer<QPushButton> m_chooseButton;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_cancelButton;
};
