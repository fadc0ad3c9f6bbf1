#pragma once

// Registers the host classes that are created by name (content views, list-detail views,
// the host's preference pane and group) with the class registry and the preference-pane
// registry. Safe to call more than once.
void dlRegisterHostClasses();
