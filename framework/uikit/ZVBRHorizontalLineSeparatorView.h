#pragma once

#include <QWidget>

// A one-pixel grey line that stretches to any width in layouts.
class ZVBRHorizontalLineSeparatorView : public QWidget
{
    Q_OBJECT
public:
    explicit ZVBRHorizontalLineSeparatorView(QWidget *parent = nullptr);

    static QColor lineColor();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
