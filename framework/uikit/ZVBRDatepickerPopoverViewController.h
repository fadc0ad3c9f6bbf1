#pragma once

#include "ViewController.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>

class ZVBRDatePicker;
class ZVBRPopover;

// The calendar popover of a ZVBRDatePicker (form "ZVKFDatepickerPopoverViewController"):
// a month calendar and a "Today" button. Picking a day or pressing "Today" fills the field,
// closes the popover and sends the field's action; typing in the field moves the calendar.
class ZVBRDatepickerPopoverViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDatepickerPopoverViewController(ZVBRDatePicker *datepicker);
    ~ZVBRDatepickerPopoverViewController() override;

    ZVBRDatePicker *textualDatepicker() const { return m_textualDatepicker; }
    QCalendarWidget *graphicalDatepicker() const { return m_graphicalDatepicker; }
    QPushButton *nowButton() const { return m_nowButton; }
    ZVBRPopover *popover() const { return m_popover; }

    // Loads the form and shows the popover beside the view (edge as ZVBRPopover::Edge).
    void showRelativeToView(QWidget *view, int edge);
    bool isClosed() const;
    void close();

    void graphicalDatepickerChangeValue(QObject *sender);
    void textualDatepickerChangeValue(QObject *sender);
    void nowPressed();

protected:
    void viewDidLoad() override;

private:
    QPointer<ZVBRDatePicker> m_textualDatepicker;
    QPointer<QCalendarWidget> m_graphicalDatepicker;
    QPointer<QPushButton> m_nowButton;
    ZVBRPopover *m_popover = nullptr; // owned; deleted with this controller
};
