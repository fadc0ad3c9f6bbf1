#include "DLObjectTabItemContentView.h"

// Out of line so that the interface's type information lives once, in the host library,
// and plug-in views cast to it across the library boundary.
DLObjectTabItemContentView::~DLObjectTabItemContentView() = default;
