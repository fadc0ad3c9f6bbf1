#pragma once

#include <QPointer>
#include <QWidget>

// A table cell widget (for QAbstractItemView::setIndexWidget) that carries one control,
// a pop-up, button or check box, which the table's owner reads back.
class ZVBRControlCellView : public QWidget
{
    Q_OBJECT
public:
    explicit ZVBRControlCellView(QWidget *parent = nullptr);

    QWidget *control() const { return m_control; }
    // Takes ownership and lays the control out in the cell; replaces (deletes) the previous one.
    void setControl(QWidget *control);

private:
    QPointer<QWidget> m_control;
};
