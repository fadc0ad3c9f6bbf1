#pragma once

#include <QDateEdit>
#include <QPointer>

#include <optional>

class QCalendarWidget;
class QLabel;

class DateFieldTyping;

// The program's one date field: every date a user enters, on every screen, is entered here.
//
// Every way into it sets the date and sends `action` once, with the control that did it as
// sender: a date typed whole (read by the one date reader, with a two- or four-digit year
// whatever the field shows) and ended by Return, Tab, Shift+Tab or a click elsewhere; the
// arrow keys, PageUp and PageDown, the wheel; a day picked in the calendar; "None" typed or
// emptied in a field that can hold no date. Typed text that is no date is refused where the
// user sees it: the date held before is shown again and a note under the field says why.
// Tab and Shift+Tab always leave the field, never walk its day, month and year.
//
// The field shows the date in its locale's short form with the whole year, and follows its
// locale when that changes. A field that can hold no date shows its special value text
// ("None") while it holds its minimum date.
class DateField : public QDateEdit
{
    Q_OBJECT
public:
    // With the drop-down calendar of a date edit.
    explicit DateField(QWidget *parent = nullptr);

    DateFieldTyping *typing() const { return m_typing; }
    // Whether the user can empty it: a field with a special value text ("None") shows that
    // text for no date, held as its minimum date.
    bool canBeEmpty() const;
    // Whether it can hold no date at all (emptied by the user or by the program).
    virtual bool canHoldNoDate() const { return canBeEmpty(); }
    // The date held; none while the field holds no date.
    virtual std::optional<QDate> dateValue() const;
    virtual void setDateValue(const std::optional<QDate> &date);
    // The text of the last refusal, shown in a note under the field until the field holds a
    // date again (or a few seconds have passed); empty when none.
    QString refusal() const { return m_refusal; }

    // The short date form of the locale with the whole year: a two-digit year on screen is
    // read back in the wrong century by the field's own sections.
    static QString displayFormatFor(const QLocale &locale);

signals:
    void action(QObject *sender);

protected:
    // A field that brings a calendar of its own (or none).
    enum class OwnCalendar { Yes };
    DateField(QWidget *parent, OwnCalendar);

    // The user set the date: subclasses bring their own state along (a field that was empty
    // is no longer), then the action goes out.
    virtual void sendAction(QObject *sender);
    virtual bool showsNoDate() const;

    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void connectCalendar();
    void refuse(const QString &typed);
    void clearRefusal();

    DateFieldTyping *m_typing = nullptr;
    QString m_refusal;
    QPointer<QLabel> m_refusalNote;
    QPointer<QCalendarWidget> m_connectedCalendar;
};
