#pragma once

#include "DateField.h"

#include <memory>
#include <optional>

class ZVBRDatepickerPopoverViewController;

// A date field that can hold no date: while empty it still shows a date (today) drawn in
// its background colour, so it looks blank, and answers no date. Clicking it, tabbing into
// it, Alt+Down or F4 opens a calendar popover with a "Today" button; Escape closes it.
//
// `action` is the field's own action (DateField's, sent by every way a user sets the date):
// a date typed, a step by key or wheel, a day picked in its calendar or "Today", with the
// control that did it as sender.
class ZVBRDatePicker : public DateField
{
    Q_OBJECT
public:
    explicit ZVBRDatePicker(QWidget *parent = nullptr);
    ~ZVBRDatePicker() override;

    bool isNil() const { return m_isNil; }
    void setIsNil(bool isNil);

    bool canHoldNoDate() const override { return true; }
    // No date while empty.
    std::optional<QDate> dateValue() const override;
    // A date fills the field; std::nullopt empties it (showing today, invisibly).
    void setDateValue(const std::optional<QDate> &date) override;
    // The same through a stored date (see CalendarDay): the field shows its day, and gives
    // back the day it holds as a day.
    void setStoredDate(const QDateTime &stored);
    QDateTime storedDate() const;

    ZVBRDatepickerPopoverViewController *popoverWindowController() const
    {
        return m_popoverController.get();
    }
    // Today by the program's clock.
    static QDate today();

protected:
    void sendAction(QObject *sender) override;
    bool showsNoDate() const override { return m_isNil; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ZVBRDatepickerPopoverViewController;
    void refreshTextColor();
    void openPopover();

    bool m_isNil = false;
    std::unique_ptr<ZVBRDatepickerPopoverViewController> m_popoverController;
};
