/*
 * Drives the calendar popover of a date field. The form loads lazily; viewDidLoad wires the
 * calendar and the Today button and wraps the loaded view in a popover, and showRelativeToView
 * first brings the calendar to the field's date. Changes flow both ways: a pick or Today fills the
 * field, closes the popover and emits the field's action, while a change made in the field only
 * moves the calendar's selection before the action goes out. The field, calendar and button are
 * held through QPointer, so each entry point checks them before use.
 */
#include "ZVBRDatepickerPopoverViewController.h"

#include "ZVBRDatePicker.h"
#include "ZVBRHelper.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRPopover.h"

#include <QCalendarWidget>
#include <QPushButton>

ZVBRDatepickerPopoverViewController::ZVBRDatepickerPopoverViewController(ZVBRDatePicker *datepicker)
    : m_textualDatepicker(datepicker)
{
    zvbrRegisterInterfaceKitWidgets();
    setNibName(QStringLiteral("ZVKFDatepickerPopoverViewController"), zvbrPluginBundle());
}

ZVBRDatepickerPopoverViewController::~ZVBRDatepickerPopoverViewController()
{
    // The popover has no Qt parent and is owned here; it stays null when the view never loaded,
    // and deleting null does nothing.
    delete m_popover;
}

void ZVBRDatepickerPopoverViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_graphicalDatepicker = outlet<QCalendarWidget>(QStringLiteral("graphicalDatepicker"));
    m_nowButton = outlet<QPushButton>(QStringLiteral("nowButton"));
    // The calendar opens on the field's date, which is today while the field is empty.
    if (m_textualDatepicker)
        m_graphicalDatepicker->setSelectedDate(m_textualDatepicker->date());
    connect(m_graphicalDatepicker, &QCalendarWidget::clicked, this,
            [this] { graphicalDatepickerChangeValue(m_graphicalDatepicker); });
    connect(m_graphicalDatepicker, &QCalendarWidget::activated, this,
            [this] { graphicalDatepickerChangeValue(m_graphicalDatepicker); });
    m_nowButton->setText(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Today")));
    connect(m_nowButton, &QPushButton::clicked, this,
            &ZVBRDatepickerPopoverViewController::nowPressed);
    // The popover exists only once the view has loaded, which is why isClosed and close test it
    // for null.
    m_popover = new ZVBRPopover;
    m_popover->setContentView(view());
}

void ZVBRDatepickerPopoverViewController::showRelativeToView(QWidget *anchor, int edge)
{
    // Loading first guarantees the outlets and the popover exist; the calendar is then
    // resynchronised, since the field may have changed while the popover was closed.
    loadViewIfNeeded();
    if (m_textualDatepicker)
        m_graphicalDatepicker->setSelectedDate(m_textualDatepicker->date());
    m_popover->setTransient(true);
    m_popover->showRelativeToView(anchor, edge);
}

bool ZVBRDatepickerPopoverViewController::isClosed() const
{
    return !m_popover || !m_popover->isShown();
}

void ZVBRDatepickerPopoverViewController::close()
{
    if (m_popover)
        m_popover->closePopover();
}

void ZVBRDatepickerPopoverViewController::graphicalDatepickerChangeValue(QObject *sender)
{
    if (!m_textualDatepicker || !m_graphicalDatepicker)
        return;
    // The field is filled before the popover closes and the action goes out last, so whoever
    // handles the action sees the new date with the calendar as sender.
    m_textualDatepicker->setDateValue(m_graphicalDatepicker->selectedDate());
    close();
    emit m_textualDatepicker->action(sender);
}

void ZVBRDatepickerPopoverViewController::textualDatepickerChangeValue(QObject *sender)
{
    if (!m_textualDatepicker)
        return;
    // The calendar is null until the popover's view first loads; the field's action is sent
    // regardless.
    if (m_graphicalDatepicker)
        m_graphicalDatepicker->setSelectedDate(m_textualDatepicker->date());
    emit m_textualDatepicker->action(sender);
}

void ZVBRDatepickerPopoverViewController::nowPressed()
{
    if (!m_textualDatepicker)
        return;
    const QDate today = ZVBRDatePicker::today();
    m_textualDatepicker->setDateValue(today);
    if (m_graphicalDatepicker)
        m_graphicalDatepicker->setSelectedDate(today);
    close();
    // The field changed as surely as by a pick in the calendar: its owner must hear of it.
    emit m_textualDatepicker->action(m_nowButton);
}
