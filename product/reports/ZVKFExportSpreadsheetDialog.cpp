#include "ZVKFExportSpreadsheetDialog.h"

// Shell: the dialog is being built.
void ZVKFExportSpreadsheetDialog::runWithSpreadsheetOptions(const QVariantMap &) { }
