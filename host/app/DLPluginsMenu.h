#pragma once

#include <vector>

class DLPlugin;
class QMenu;

// Fills a main window's Plugins menu: each plug-in adds its items, and before a menu of
// them opens every item is enabled or not by what its plug-in's validateMenuItem answers.
namespace DLPluginsMenu {

void fill(QMenu *menu, const std::vector<DLPlugin *> &plugins);
// Runs the validation now (what opening the menus does); for tests.
void validate(QMenu *menu);

} // namespace DLPluginsMenu
