#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// Finds the images that registrations name without a path ("VendamoTabViewIcon"): first in
// the folders added (the loaded plug-ins' Resources), then among the program's own icons.
namespace DLImageLibrary {

void addSearchFolder(const QString &folder);
void removeSearchFolder(const QString &folder);
QStringList searchFolders();

// The image file for the name (".png", ".svg", or the name as given); empty when absent.
QString pathForImageNamed(const QString &name);
// A null icon when there is no such image.
QIcon iconNamed(const QString &name);

} // namespace DLImageLibrary
