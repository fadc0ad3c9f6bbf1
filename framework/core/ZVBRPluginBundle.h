#pragma once

#include <QString>
#include <functional>
#include <memory>

class Bundle;

// Where the plug-in finds its own files and texts. The plug-in's forms (.ui), strings
// tables and images live in its bundle's Resources; tests point this at a folder of their own.

// The plug-in's bundle: the one set last, else the bundle folder of the loaded plug-in
// library, else the program's bundle. Never null.
const Bundle *zvbrPluginBundle();
// Replaces the plug-in bundle (nullptr goes back to the default); returns the new one.
const Bundle *zvbrSetPluginBundle(std::shared_ptr<const Bundle> bundle);
const Bundle *zvbrSetPluginBundlePath(const QString &path);

// The product name shown as default window and alert title.
QString zvbrProductName();

// The text to show for a key in alerts built by the localised alert factories. The plug-in
// object installs its own look-up; until then the plug-in bundle's "Localizable" table is
// asked, the key itself being the fallback.
QString zvbrLocalizeString(const QString &key);
void zvbrSetLocalizeStringHandler(std::function<QString(const QString &key)> handler);
