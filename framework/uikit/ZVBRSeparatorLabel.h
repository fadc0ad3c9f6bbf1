#pragma once

#include <QLabel>

// A section heading between two lines that fade in from the left and out to the right.
class ZVBRSeparatorLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ZVBRSeparatorLabel(QWidget *parent = nullptr);
    explicit ZVBRSeparatorLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
