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
    : QDateEdit(parent)
    , m_popoverController(std::make_unique<ZVBRDatepickerPopoverViewController>(this))
{
    setCalendarPopup(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The user's short date, but with the whole year: a two-digit year would be read in
    // the wrong century.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    setDisplayFormat(format);
    setMinimumWidth(100);
    setDate(today());
    // A date typed whole counts as typing; typing refused leaves the field as it was, empty too.
    DateFieldTyping *typing = DateFieldTyping::install(this);
    typing->setShowsNoDate([this] { return m_isNil; });
    connect(typing, &DateFieldTyping::dateTyped, this, [this] { m_typed = true; });
    connect(typing, &DateFieldTyping::refused, this, [this] { m_typed = false; });
    connect(this, &QDateEdit::editingFinished, this, [this] {
        if (m_typed)
            userEditedText();
    });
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
    m_typed = false;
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

QDateTime ZVBRDatePicker::storedDate(const QDateTime &current) const
{
    return CalendarDay::storedDate(dateValue().value_or(QDate()), current);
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

void ZVBRDatePicker::userEditedText()
{
    m_typed = false;
    // A typed date fills the field: it is no longer empty, whatever it was before.
    m_isNil = false;
    refreshTextColor();
    m_popoverController->textualDatepickerChangeValue(this);
}

void ZVBRDatePicker::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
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
    QDateEdit::focusOutEvent(event);
    refreshTextColor();
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_popoverController->close();
}

void ZVBRDatePicker::mousePressEvent(QMouseEvent *event)
{
    QDateEdit::mousePressEvent(event);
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
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        m_typed = true;
        break;
    }
    QDateEdit::keyPressEvent(event);
}

void ZVBRDatePicker::changeEvent(QEvent *event)
{
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refreshTextColor();
}

void ZVBRDatePicker::hideEvent(QHideEvent *event)
{
    // The calendar is a window of its own: it must not outlive the field on screen.
    m_popoverController->close();
    QDateEdit::hideEvent(event);
}
