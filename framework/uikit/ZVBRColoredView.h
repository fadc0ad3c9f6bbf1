#pragma once

#include <QColor>
#include <QWidget>

// A plain view filled with a colour; without a colour it draws nothing.
class ZVBRColoredView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool useHostTabColor READ useHostTabColor WRITE setUseHostTabColor)
public:
    explicit ZVBRColoredView(QWidget *parent = nullptr);
    explicit ZVBRColoredView(const QColor &color, QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // True sets the host's standard light grey; false keeps the colour.
    bool useHostTabColor() const { return m_useHostTabColor; }
    void setUseHostTabColor(bool use);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    bool m_useHostTabColor = false;
};
