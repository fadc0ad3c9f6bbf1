#include "DateField.h"

#include "CalendarDay.h"
#include "DateFieldTyping.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// How long the note of a refusal stays up.
constexpr int NoteMs = 6000;

} // namespace

DateField::DateField(QWidget *parent)
    : DateField(parent, OwnCalendar::Yes)
{
    // The calendar is made with the field, so a day picked in it is heard however the field
    // came to be shown.
    setCalendarPopup(true);
    connectCalendar();
}

DateField::DateField(QWidget *parent, OwnCalendar)
    : QDateEdit(parent)
{
    setDisplayFormat(displayFormatFor(locale()));
    m_typing = DateFieldTyping::install(this);
    connect(m_typing, &DateFieldTyping::dateTyped, this, [this] {
        clearRefusal();
        sendAction(this);
    });
    connect(m_typing, &DateFieldTyping::notADate, this, &DateField::refuse);
}

QString DateField::displayFormatFor(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

bool DateField::canBeEmpty() const
{
    return !specialValueText().isEmpty();
}

std::optional<QDate> DateField::dateValue() const
{
    return showsNoDate() ? std::nullopt : std::optional<QDate>(date());
}

void DateField::setDateValue(const std::optional<QDate> &value)
{
    setDate(value ? *value : minimumDate());
}

bool DateField::showsNoDate() const
{
    return canBeEmpty() && date() == minimumDate();
}

void DateField::sendAction(QObject *sender)
{
    emit action(sender);
}

void DateField::refuse(const QString &typed)
{
    const QString held = showsNoDate() ? tr("no date") : text();
    m_refusal = tr("\"%1\" is not a date. The field keeps %2.").arg(typed, held);
    // A note of its own, not a tool tip: the key that ended the typing moves the focus on, and
    // a tool tip would close with it before the user has read it.
    if (!m_refusalNote) {
        m_refusalNote = new QLabel(
            this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_refusalNote->setObjectName(QStringLiteral("refusalNote"));
        m_refusalNote->setTextFormat(Qt::PlainText);
        m_refusalNote->setWordWrap(true);
        m_refusalNote->setMaximumWidth(420);
        m_refusalNote->setMargin(4);
        m_refusalNote->setForegroundRole(QPalette::ToolTipText);
        m_refusalNote->setBackgroundRole(QPalette::ToolTipBase);
        m_refusalNote->setAutoFillBackground(true);
        auto *timer = new QTimer(m_refusalNote);
        timer->setObjectName(QStringLiteral("refusalNoteTimer"));
        timer->setSingleShot(true);
        timer->setInterval(NoteMs);
        connect(timer, &QTimer::timeout, m_refusalNote, &QWidget::hide);
    }
    m_refusalNote->setText(m_refusal);
    m_refusalNote->adjustSize();
    m_refusalNote->move(mapToGlobal(QPoint(0, height())));
    m_refusalNote->show();
    m_refusalNote->findChild<QTimer *>(QStringLiteral("refusalNoteTimer"))->start();
}

void DateField::clearRefusal()
{
    m_refusal.clear();
    if (m_refusalNote)
        m_refusalNote->hide();
}

void DateField::hideEvent(QHideEvent *event)
{
    if (m_refusalNote)
        m_refusalNote->hide();
    QDateEdit::hideEvent(event);
}

void DateField::stepBy(int steps)
{
    if (isReadOnly())
        return;
    // What is being typed is read first: the step goes from the date typed.
    m_typing->finish();
    // From no date a step gives today; a field that shows today while it holds none (drawn
    // blank) has changed all the same.
    const bool wasEmpty = showsNoDate();
    const QDate before = date();
    if (wasEmpty)
        setDate(CalendarDay::today());
    else
        QDateEdit::stepBy(steps);
    if (wasEmpty || date() != before)
        sendAction(this);
}

QAbstractSpinBox::StepEnabled DateField::stepEnabled() const
{
    // Holding no date, a step either way gives today, whatever section the shown date's
    // cursor is in (December's month cannot step up, though "None" can).
    if (showsNoDate() && !isReadOnly())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

bool DateField::focusNextPrevChild(bool next)
{
    // Tab leaves the field (reading what was typed on the way out) instead of walking its
    // sections, which stored the typed date only on the second or third press.
    return QWidget::focusNextPrevChild(next);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool forward
                = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(forward);
            event->accept();
            return;
        }
        break;
    case Qt::Key_F4:
    case Qt::Key_Down:
        connectCalendar();
        break;
    default:
        break;
    }
    QDateEdit::keyPressEvent(event);
}

void DateField::changeEvent(QEvent *event)
{
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        const QDate held = date();
        setDisplayFormat(displayFormatFor(locale()));
        setDate(held);
    }
}

void DateField::showEvent(QShowEvent *event)
{
    connectCalendar();
    QDateEdit::showEvent(event);
}

void DateField::mousePressEvent(QMouseEvent *event)
{
    connectCalendar();
    QDateEdit::mousePressEvent(event);
}

void DateField::connectCalendar()
{
    if (!calendarPopup())
        return;
    QCalendarWidget *calendar = calendarWidget();
    if (!calendar || calendar == m_connectedCalendar)
        return;
    m_connectedCalendar = calendar;
    // The calendar's own connections, made before these, have set the date already.
    const auto picked = [this, calendar] {
        clearRefusal();
        sendAction(calendar);
    };
    connect(calendar, &QCalendarWidget::clicked, this, picked);
    connect(calendar, &QCalendarWidget::activated, this, picked);
}
