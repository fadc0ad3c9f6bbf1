/*
 * Edits who did the work of a line's activity and on what date. The worker menu is built once when
 * the view loads, and the line's stored worker and date are shown each time the view appears. The
 * pop-up and the date picker write to the line straight away through their actions, and each
 * action stops once refusedSinceLocked holds.
 */
#include "ZVBRLineItemEditorActivityDetailsSubViewController.h"

#include "CalendarDay.h"
#include "GWUser.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRDatePicker.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"

#include <QComboBox>

ZVBRLineItemEditorActivityDetailsSubViewController::
    ZVBRLineItemEditorActivityDetailsSubViewController(ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorActivityDetailsSubViewController>
ZVBRLineItemEditorActivityDetailsSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorActivityDetailsSubViewController>(editor);
}

void ZVBRLineItemEditorActivityDetailsSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_workerPopUp = outlet<QComboBox>(QStringLiteral("workerPopUp"));
    m_datePicker = outlet<ZVBRDatePicker>(QStringLiteral("datePicker"));
    // The lock is read only when the view loads.
    m_workerPopUp->setEnabled(!isLocked());
    m_datePicker->setEnabled(!isLocked());
    m_workerPopUp->clear();
    zvbrAddPopUpItem(m_workerPopUp, QStringLiteral("None"));
    zvbrAddPopUpSeparator(m_workerPopUp);
    ZVBRLocalHelper::addActiveUserItemsToMenu(m_workerPopUp);
    connect(m_workerPopUp, &QComboBox::activated, this, [this] { workerPopUpAction(); });
    connect(m_datePicker, &ZVBRDatePicker::action, this, [this] { datePickerAction(); });
}

void ZVBRLineItemEditorActivityDetailsSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    if (!line || !m_workerPopUp)
        return;
    const QVariant userID = line->derivedActivityUserID();
    // With no worker stored, the pop-up keeps whatever item it already shows.
    if (userID.isValid() && !userID.isNull()) {
        // A worker no longer active is not offered, yet the line still holds them: shown as
        // the line's own, never as "None".
        const auto user = line->derivedActivityUser();
        zvbrSelectItemWithTagOrAddInactive(m_workerPopUp, userID.toLongLong(),
                                           user ? user->name() : QString(),
                                           user ? QVariant::fromValue(user) : QVariant());
    }
    m_datePicker->setStoredDate(line->derivedActivityDate());
}

QWidget *ZVBRLineItemEditorActivityDetailsSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_workerPopUp;
}

void ZVBRLineItemEditorActivityDetailsSubViewController::workerPopUpAction()
{
    auto line = lineItem();
    if (!line || refusedSinceLocked())
        return;
    const auto user = zvbrSelectedRepresentedObject(m_workerPopUp).value<std::shared_ptr<GWUser>>();
    // The "None" item represents no user, so choosing it clears the stored worker ID.
    line->setDerivedActivityUserID(user ? user->userID() : QVariant());
}

void ZVBRLineItemEditorActivityDetailsSubViewController::datePickerAction()
{
    auto line = lineItem();
    if (!line || refusedSinceLocked())
        return;
    const auto date = m_datePicker->dateValue();
    // Clearing the picker stores an invalid QDateTime on the line.
    if (!date) {
        line->setDerivedActivityDate(QDateTime());
        return;
    }
    // The day the user picked, at the time of day the activity already had.
    line->setDerivedActivityDate(CalendarDay::storedDate(*date, line->derivedActivityDate()));
}
