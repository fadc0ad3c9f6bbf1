#pragma once

#include <QColor>
#include <QWidget>

class QBoxLayout;

// A stack of views (a margin-free box layout, vertical unless set otherwise) on an
// optional background colour.
class ZVBRColoredStackView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    explicit ZVBRColoredStackView(QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QBoxLayout *stackLayout() const;
    void addArrangedSubview(QWidget *view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
};
