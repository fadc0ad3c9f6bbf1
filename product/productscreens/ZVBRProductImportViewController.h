#pragma once

#include "ViewController.h"
#include "ZVBRCSVError.h"
#include "ZVBRProductImporter.h"

#include <QVariantList>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class ZVBRProductImportMappingModel;

// The import screen: the user picks a CSV file of products, maps its columns to product
// attributes, marks the columns that identify an existing product, and imports. Long imports
// run in slices between events, with a progress bar and a Cancel button; the end reports what
// was created, updated and skipped. A file that breaks part way (a quoted field left open, a
// byte that is not of its encoding) shows the rows before the break and the line where it
// breaks; the import then takes nothing unless the user chooses to go on with those rows.
class ZVBRProductImportViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Import products from CSV...";
    static constexpr const char *CompleteMessage = "Import complete...";
    static constexpr const char *NotSavedMessage = "The products could not be saved.";

    ZVBRProductImportViewController();
    ~ZVBRProductImportViewController() override;

    ZVBRProductImporter &importer() { return m_importer; }
    const QVariantList &fileData() const { return m_fileData; }
    // What stopped the file's read part way; none when the whole file was read.
    const std::optional<ZVBRCSVError> &fileError() const { return m_fileError; }
    QString message() const;
    bool isImporting() const { return m_importing; }
    ZVBRProductImportMappingModel *mappingModel() const { return m_model; }

public slots:
    void browseFilesAction();
    // Reads the file named in the path field.
    void refreshFileData();
    // One mapping row per column of the file, nothing mapped.
    void refreshTableData();
    // Segment 0 saves the mapping, 1 loads one.
    void mappingControlAction(int segment);
    void saveTableMappingToJSONFile();
    void loadTableMappingFromJSONFile();
    void importButtonAction();
    void cancelImportAction();

signals:
    void importFinished(const ZVBRProductImporter::Result &result);

protected:
    void viewDidLoad() override;

private:
    void importNextSlice();
    void finishImport();
    void refreshImportButton();
    void setMessage(const QString &text);
    void refreshAttributePopUps();

    ZVBRProductImporter m_importer;
    ZVBRProductImportMappingModel *m_model = nullptr;
    QVariantList m_fileData;
    std::optional<ZVBRCSVError> m_fileError;
    ZVBRProductImporter::Result m_result;
    int m_nextRecord = 0;
    bool m_importing = false;
    bool m_cancelRequested = false;

    QComboBox *m_supplierPopUp = nullptr;
    QComboBox *m_cogsCurrencyPopUp = nullptr;
    QTableView *m_tableView = nullptr;
    QLineEdit *m_filepathTextField = nullptr;
    QCheckBox *m_createNewCheckbox = nullptr;
    QLabel *m_messageTextField = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_cancelImportButton = nullptr;
};
