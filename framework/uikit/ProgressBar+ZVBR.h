#pragma once

class QProgressBar;

// Value 0, busy (indeterminate) or not, shown. A null bar is ignored.
void zvbrStartAnimationIndeterminate(QProgressBar *bar, bool indeterminate);
// Stops the busy animation and hides the bar.
void zvbrStopAnimationAndHide(QProgressBar *bar);
