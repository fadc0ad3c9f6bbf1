#pragma once

#include <Qt>

class QAbstractButton;
class QColor;

// The button's title in the colour, aligned as given. A null button is ignored.
void zvbrSetButtonTitleWithColor(QAbstractButton *button, const QColor &color, Qt::Alignment alignment);
// Sizes the button to its title (and an image, which takes 16 pixels and 10 of spacing):
// that width when it fits within `maximumWidth` (the parent's width when 0), else the
// parent's width. Position and height stay.
void zvbrSetOptimalWidthForStringWithImage(QAbstractButton *button, bool withImage, int maximumWidth);
// The width zvbrSetOptimalWidthForStringWithImage asks for.
int zvbrOptimalButtonWidth(const QAbstractButton *button, bool withImage);
