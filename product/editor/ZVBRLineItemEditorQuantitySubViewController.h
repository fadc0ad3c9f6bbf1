#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class ZVBRPopover;

// How many units the line holds: a decimal number in the product's unit, or hours and
// minutes for a time-based line. A new quantity re-prices the line by the product's
// quantity breakpoints. Read once when it loads; the editor never asks it to re-read.
class ZVBRLineItemEditorQuantitySubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    static constexpr const char *HoursNibName = "ZVBRLineItemEditorQuantityHoursSubView";

    explicit ZVBRLineItemEditorQuantitySubViewController(ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorQuantitySubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QString unitTypeString() const { return m_unitTypeString; }
    QWidget *firstResponder() override;
    void controlTextDidEndEditing(QLineEdit *field);
    // Opens the line's serial numbers in a popover above the button.
    void serialNumbersButtonAction();
    ZVBRPopover *serialNumbersPopover() const;

    // Whole hours and minutes of a quantity of hours, the minutes rounded once from the
    // total so that 2.9999 h is 3 h 0 min, never 2 h 60 min.
    static std::pair<Decimal, Decimal> hoursAndMinutes(const Decimal &units);

protected:
    void viewDidLoad() override;

private:
    void showUnits();

    QString m_unitTypeString;
    QPointer<QLineEdit> m_decimalUnitsTextField, m_hourUnitsTextField, m_minuteUnitsTextField;
    QPointer<QLabel> m_unitTypeStringTextField, m_breakpointPricingImageView;
    QPointer<QPushButton> m_serialNumbersButton;
    QPointer<ZVBRPopover> m_popover;
};
