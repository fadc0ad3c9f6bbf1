#pragma once

#include <QObject>
#include <QVariantMap>

// Saves a table a report page hands over as CSV or as a spreadsheet (HTML ".xls").
class ZVKFExportSpreadsheetDialog : public QObject
{
    Q_OBJECT
public:
    // Shows the dialog on the active main window and returns at once.
    static void runWithSpreadsheetOptions(const QVariantMap &options);
};
