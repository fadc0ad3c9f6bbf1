#pragma once

#include <QAbstractButton>

// The title-bar toggle for a window's stay-on-top state: a pin glyph, drawn fainter when
// the pointer is away, when not pressed and when its window is inactive. Checked = on top.
// It only shows the state; whoever places it connects `toggled` to zvbrSetStayOnTop.
class ZVBRWindowStayOnTopButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ZVBRWindowStayOnTopButton(QWidget *parent = nullptr);

    bool isHovered() const { return m_hover; }
    QSize sizeHint() const override;

    // Opacity of the glyph: 1 hovered, 0.75 otherwise; times 0.75 when not pressed; times
    // 0.5625 when the window is not active.
    static qreal glyphOpacity(bool hovered, bool pressed, bool windowActive);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hover = false;
};
