#pragma once

#include <QColor>

// The host's standard light grey (0.9373 on every channel), the background of its tabs.
QColor zvbrDayliteStandardLightGray();
