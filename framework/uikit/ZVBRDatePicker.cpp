#include "ZVBRDatePicker.h"

#include "CalendarDay.h"
#include "DateFieldTyping.h"
#include "ZVBRDatepickerPopoverViewController.h"
#include "ZVBRPopover.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

ZVBRDatePicker::ZVBRDatePicker(QWidget *parent)
    : DateField(parent, OwnCalendar::Yes)
    , m_popoverController(std::make_unique<ZVBRDatepickerPopoverViewController>(this))
{
    setCalendarPopup(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setMinimumWidth(100);
    setDate(today());
    typing()->setShowsNoDate([this] { return m_isNil; });
}

ZVBRDatePicker::~ZVBRDatePicker() = default;

QDate ZVBRDatePicker::today()
{
    return CalendarDay::today();
}

void ZVBRDatePicker::setIsNil(bool isNil)
{
    m_isNil = isNil;
    refreshTextColor();
}

std::optional<QDate> ZVBRDatePicker::dateValue() const
{
    if (m_isNil)
        return std::nullopt;
    return date();
}

void ZVBRDatePicker::setDateValue(const std::optional<QDate> &value)
{
    if (value) {
        setDate(*value);
        m_isNil = false;
    } else {
        setDate(today());
        m_isNil = true;
    }
    refreshTextColor();
}

void ZVBRDatePicker::setStoredDate(const QDateTime &stored)
{
    setDateValue(CalendarDay::optionalDayOf(stored));
}

QDateTime ZVBRDatePicker::storedDate() const
{
    return CalendarDay::storedDate(dateValue().value_or(QDate()));
}

void ZVBRDatePicker::refreshTextColor()
{
    // An empty field shows today's date in its background colour, so it looks blank; while
    // the user edits it the text shows. A disabled field uses the disabled colours.
    QPalette shown = QPalette();
    if (isEnabled() && m_isNil && !hasFocus()) {
        for (auto group : {QPalette::Active, QPalette::Inactive})
            shown.setColor(group, QPalette::Text, shown.color(group, QPalette::Base));
    }
    setPalette(shown);
}

void ZVBRDatePicker::openPopover()
{
    if (m_popoverController->isClosed())
        m_popoverController->showRelativeToView(this, ZVBRPopover::RightEdge);
}

void ZVBRDatePicker::sendAction(QObject *sender)
{
    // A date set by the user fills the field: it is no longer empty, whatever it was before.
    m_isNil = false;
    refreshTextColor();
    m_popoverController->textualDatepickerChangeValue(sender);
}

void ZVBRDatePicker::focusInEvent(QFocusEvent *event)
{
    DateField::focusInEvent(event);
    refreshTextColor();
    // The field taking the focus opens the calendar, whoever gives it (the user tabbing or
    // clicking, or code). Focus merely given back, when its window is activated again or a
    // menu or the calendar itself closes, is not the field taking it and must not cover the
    // window with the calendar.
    const Qt::FocusReason reason = event->reason();
    if (isEnabled() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        openPopover();
}

void ZVBRDatePicker::focusOutEvent(QFocusEvent *event)
{
    DateField::focusOutEvent(event);
    refreshTextColor();
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_popoverController->close();
}

void ZVBRDatePicker::mousePressEvent(QMouseEvent *event)
{
    DateField::mousePressEvent(event);
    if (isEnabled())
        openPopover();
}

void ZVBRDatePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape closes the open calendar, and only that; with none open it goes on to the
        // window, where a dialog cancels.
        if (!m_popoverController->isClosed()) {
            m_popoverController->close();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Alt+Down opens the calendar from the keyboard, as it opens a pop-up's list.
        if (event->modifiers() & Qt::AltModifier) {
            if (isEnabled())
                openPopover();
            event->accept();
            return;
        }
        break;
    case Qt::Key_F4:
        if (isEnabled())
            openPopover();
        event->accept();
        return;
    default:
        break;
    }
    DateField::keyPressEvent(event);
}

void ZVBRDatePicker::changeEvent(QEvent *event)
{
    DateField::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshTextColor();
}

void ZVBRDatePicker::hideEvent(QHideEvent *event)
{
    // The calendar is a window of its own: it must not outlive the field on screen.
    m_popoverController->close();
    DateField::hideEvent(event);
}
