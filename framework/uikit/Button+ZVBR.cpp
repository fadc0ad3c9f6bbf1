/*
 * Styles and sizes buttons. Title colour goes through the palette and alignment through a style
 * sheet. zvbrOptimalButtonWidth measures the text plus an optional image through the style. The
 * sizing function then picks between that width and the parent's width, and pins the width when a
 * layout manages the button.
 */
#include "Button+ZVBR.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

void zvbrSetButtonTitleWithColor(QAbstractButton *button, const QColor &color, Qt::Alignment alignment)
{
    if (!button)
        return;
    if (button->text().isNull())
        button->setText(QStringLiteral(""));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    button->setPalette(palette);
    // Left is tested first, so AlignLeft|AlignRight gives "left". AlignHCenter, or no horizontal
    // flag, gives "center".
    const char *align = alignment & Qt::AlignLeft    ? "left"
                        : alignment & Qt::AlignRight ? "right"
                                                     : "center";
    // setStyleSheet replaces the whole sheet, so any earlier style sheet on the button is lost.
    button->setStyleSheet(QStringLiteral("text-align: %1;").arg(QLatin1String(align)));
}

int zvbrOptimalButtonWidth(const QAbstractButton *button, bool withImage)
{
    if (!button)
        return 0;
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    // The image adds 16 pixels for the icon and 10 for the spacing beside it.
    const int content = textWidth + (withImage ? 16 + 10 : 0);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The style's own frame and padding around the content.
    const QSize size = button->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                                         QSize(content, button->height()), button);
    return size.width();
}

void zvbrSetOptimalWidthForStringWithImage(QAbstractButton *button, bool withImage, int maximumWidth)
{
    if (!button)
        return;
    const QWidget *parent = button->parentWidget();
    const int parentWidth = parent ? parent->width() : 0;
    const int maximum = maximumWidth > 0 ? maximumWidth : parentWidth;
    const int needed = zvbrOptimalButtonWidth(button, withImage);
    // Example: needed 120 with maximum 100 and a parent 300 wide gives 300. If needed is 80, the
    // result is 80.
    int width = needed <= maximum ? needed : parentWidth;
    // With no parent and maximumWidth 0, maximum and parentWidth are both 0, so the button falls
    // back to its needed width.
    if (width <= 0)
        width = needed;
    // Only the width changes; the height is kept.
    button->resize(width, button->height());
    // In a layout the size is the layout's to give: ask for exactly this width there.
    if (parent && parent->layout() && parent->layout()->indexOf(button) >= 0)
        button->setFixedWidth(width);
}
