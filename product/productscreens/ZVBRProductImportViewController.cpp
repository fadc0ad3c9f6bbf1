#include "ZVBRProductImportViewController.h"

ZVBRProductImportViewController::ZVBRProductImportViewController()
{
    setTitle(QStringLiteral("Import Products"));
    setIdentifier(QStringLiteral("ZVBRProductImportViewController"));
}
