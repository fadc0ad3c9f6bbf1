/*
 * Gives the host's standard light grey as an opaque colour built from floating-point channels.
 */
#include "Color+ZVBR.h"

QColor zvbrDayliteStandardLightGray()
{
    return QColor::fromRgbF(0.9373f, 0.9373f, 0.9373f, 1.0f);
}
