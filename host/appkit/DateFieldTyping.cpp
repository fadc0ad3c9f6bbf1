#include "DateFieldTyping.h"

#include "DateReader.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>

namespace {

bool isPlainText(const QKeyEvent *key)
{
    const QList<uint> text = key->text().toUcs4();
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Printable characters, those beyond the first plane (Adlam digits) too, and the invisible
    // marks a right-to-left keyboard types, as a line edit takes them.
    const char32_t first = text.first();
    return QChar::isPrint(first) || QChar::category(first) == QChar::Other_Format;
}

bool isEditingKey(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)
        || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)
        || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
        return true;
    if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

DateFieldTyping *DateFieldTyping::install(QDateEdit *field)
{
    if (DateFieldTyping *existing = of(field))
        return existing;
    return new DateFieldTyping(field);
}

DateFieldTyping *DateFieldTyping::of(const QDateEdit *field)
{
    return field ? field->findChild<DateFieldTyping *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void DateFieldTyping::finishTyping(QDateEdit *field)
{
    if (DateFieldTyping *typing = of(field))
        typing->finish();
}

DateFieldTyping::DateFieldTyping(QDateEdit *field)
    : QObject(field)
    , m_field(field)
    , m_line(field->findChild<QLineEdit *>())
{
    field->installEventFilter(this);
    if (m_line)
        m_line->installEventFilter(this);
    // A date set while the user types (a day picked in the calendar) replaces what was typed.
    connect(field, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_typing)
            endTyping();
    });
}

bool DateFieldTyping::showsNoDate() const
{
    if (m_showsNoDate)
        return m_showsNoDate();
    return canBeEmpty() && m_field->date() == m_field->minimumDate();
}

bool DateFieldTyping::canBeEmpty() const
{
    return !m_field->specialValueText().isEmpty();
}

bool DateFieldTyping::startsTyping(const QKeyEvent *key) const
{
    if (!m_line || m_field->isReadOnly() || !m_field->isEnabled())
        return false;
    return isPlainText(key) || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
        || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
}

void DateFieldTyping::startTyping(bool replaceText)
{
    m_typing = true;
    m_fresh = false;
    // The field's validator reads the text section by section as it is typed; the typed text
    // is read whole when the typing ends.
    m_validator = const_cast<QValidator *>(m_line->validator());
    const QSignalBlocker blocker(m_line);
    m_line->setValidator(nullptr);
    if (replaceText)
        m_line->clear();
}

void DateFieldTyping::endTyping()
{
    m_typing = false;
    // What is typed next is another whole date, unless the user first puts the cursor somewhere.
    m_fresh = true;
    if (m_line && m_validator)
        m_line->setValidator(m_validator);
}

void DateFieldTyping::forward(QEvent *event)
{
    // The field's own handlers of its text (which read it section by section) do not hear
    // the typing; the text is read when the typing ends.
    m_forwarding = true;
    {
        const QSignalBlocker blocker(m_line);
        QCoreApplication::sendEvent(m_line, event);
    }
    m_forwarding = false;
}

void DateFieldTyping::showDate()
{
    if (!m_line)
        return;
    const QDate date = m_field->date();
    const QString text = canBeEmpty() && date == m_field->minimumDate()
        ? m_field->specialValueText()
        : m_field->locale().toString(date, m_field->displayFormat(), m_field->calendar());
    const QSignalBlocker blocker(m_line);
    m_line->setText(text);
}

void DateFieldTyping::finish()
{
    if (!m_typing)
        return;
    const QString text = m_line ? m_line->text().trimmed() : QString();
    const QDate none = m_field->minimumDate();
    std::optional<QDate> date;
    if (canBeEmpty()
        && (text.isEmpty() || text.compare(m_field->specialValueText().trimmed(), Qt::CaseInsensitive) == 0)) {
        date = none;
    } else if (const auto read = DateReader::read(text, m_field->locale(), m_field->displayFormat())) {
        // The earliest date of a field that can be empty stands for "None": no date typed.
        const bool inRange = *read >= none && *read <= m_field->maximumDate() && !(canBeEmpty() && *read == none);
        if (inRange)
            date = read;
    }
    endTyping();
    if (date)
        m_field->setDate(*date);
    showDate();
    if (date) {
        emit dateTyped(*date);
    } else {
        QApplication::beep();
        emit notADate(text);
        emit refused();
    }
}

bool DateFieldTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (m_forwarding)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_field) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus given back (a window activated again, a pop-up closed) is not the field
            // entered anew.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                m_fresh = true;
                m_enteringPress = reason == Qt::MouseFocusReason;
            }
        }
        break;
    case QEvent::FocusOut:
        if (watched == m_field)
            finish();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click that places the cursor or selects a part: typing goes there. The click that
        // entered the field does not count.
        if (watched == m_line) {
            if (m_enteringPress && event->type() == QEvent::MouseButtonPress)
                m_enteringPress = false;
            else
                m_fresh = false;
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_typing && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            m_fresh = true;
        if (m_typing) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Read first; the key then does what it does in the field.
                finish();
                return false;
            case Qt::Key_Escape:
                endTyping();
                showDate();
                emit refused();
                return false;
            default:
                if (isPlainText(key) || isEditingKey(key)) {
                    forward(event);
                    return true;
                }
                return false;
            }
        }
        if (startsTyping(key)) {
            const bool replace = m_fresh || showsNoDate();
            startTyping(replace);
            // Backspace or Delete in a field just entered empties it.
            if (!(replace && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)))
                forward(event);
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
            m_fresh = false;
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
