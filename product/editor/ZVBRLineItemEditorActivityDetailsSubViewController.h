/*
 * Declares the activity pane of the line editor: a sub view controller whose two outlets are taken
 * in viewDidLoad and refilled from the line in viewWillAppear.
 */
#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QComboBox;
class ZVBRDatePicker;

// Who did the work of a line billed from time worked, and when.
class ZVBRLineItemEditorActivityDetailsSubViewController
    : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorActivityDetailsSubViewController(
        ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorActivityDetailsSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void workerPopUpAction();
    void datePickerAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    // These are QPointers, so they read null before the view loads and after their widgets are
    // deleted.
    QPointer<QComboBox> m_workerPopUp;
    QPointer<ZVBRDatePicker> m_datePicker;
};
