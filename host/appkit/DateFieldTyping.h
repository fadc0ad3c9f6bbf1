#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

class QDateEdit;
class QKeyEvent;
class QLineEdit;
class QValidator;

// Every date field takes a date typed as the user writes it: the whole date as text, read
// when the typing ends (Return, Tab, the field left) by the one date reader, in the locale's
// short form with or without leading zeros and with a two- or four-digit year. A date edit by
// itself jumps to the next section after two digits and takes the separator typed next as
// another jump, so "13/12/25" would be stored as another date.
//
// Typing starts with the first character, Backspace, Delete, cut or paste. The first character
// typed into a field just entered or ended (Return, a date read or picked), or into one that
// shows no date ("None"), replaces the text shown; after a click or an arrow key it goes where
// the cursor is. Text that is no date in the field's range is refused: the date held before is shown
// again. Emptied text (or the field's "None") empties a field that can show "None". The
// calendar, the arrow keys and the program set dates as before.
class DateFieldTyping : public QObject
{
    Q_OBJECT
public:
    // Installs the typing on the field, which owns it; once per field.
    static DateFieldTyping *install(QDateEdit *field);
    // The typing installed on the field, if any.
    static DateFieldTyping *of(const QDateEdit *field);
    // Reads what is being typed now, as leaving the field would. Whoever reads the field
    // before it hears the key that ends the typing (a table's editor) calls this first.
    static void finishTyping(QDateEdit *field);

    // A field that shows no date in a way of its own (a date drawn invisibly) says so here;
    // by default a field shows none while it holds its minimum date with a "None" text.
    void setShowsNoDate(std::function<bool()> showsNoDate) { m_showsNoDate = std::move(showsNoDate); }

    bool isTyping() const { return m_typing; }
    void finish();

signals:
    // The typed text was read as this date, now held by the field (the same date as before too).
    void dateTyped(const QDate &date);
    // The typed text was no date the field can hold; the date held before is shown again.
    void notADate(const QString &typed);
    // The typing ended without a date read (refused, or Escape): the date held is shown.
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DateFieldTyping(QDateEdit *field);
    bool showsNoDate() const;
    bool canBeEmpty() const;
    bool startsTyping(const QKeyEvent *event) const;
    void startTyping(bool replaceText);
    void endTyping();
    void forward(QEvent *event);
    void showDate();

    QDateEdit *m_field;
    QPointer<QLineEdit> m_line;
    QPointer<QValidator> m_validator;
    std::function<bool()> m_showsNoDate;
    bool m_typing = false;
    bool m_fresh = true; // entered and not yet touched: the first character replaces the text
    bool m_enteringPress = false; // the field was entered by a click, not yet delivered
    bool m_forwarding = false;
};
