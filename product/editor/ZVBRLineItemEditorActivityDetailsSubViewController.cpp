#include "ZVBRLineItemEditorActivityDetailsSubViewController.h"

#include "GWUser.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRDatePicker.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"

#include <QComboBox>
#include <QTimeZone>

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
    if (userID.isValid() && !userID.isNull())
        zvbrSelectItemWithTag(m_workerPopUp, userID.toLongLong());
    const QDateTime date = line->derivedActivityDate();
    m_datePicker->setDateValue(date.isValid() ? std::optional<QDate>(date.toLocalTime().date())
                                              : std::nullopt);
}

QWidget *ZVBRLineItemEditorActivityDetailsSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_workerPopUp;
}

void ZVBRLineItemEditorActivityDetailsSubViewController::workerPopUpAction()
{
    auto line = lineItem();
    if (!line)
        return;
    const auto user = zvbrSelectedRepresentedObject(m_workerPopUp).value<std::shared_ptr<GWUser>>();
    line->setDerivedActivityUserID(user ? user->userID() : QVariant());
}

void ZVBRLineItemEditorActivityDetailsSubViewController::datePickerAction()
{
    auto line = lineItem();
    if (!line)
        return;
    const auto date = m_datePicker->dateValue();
    if (!date) {
        line->setDerivedActivityDate(QDateTime());
        return;
    }
    // The day the user picked, at the time of day the line already had (midnight otherwise).
    const QDateTime old = line->derivedActivityDate();
    const QTime time = old.isValid() ? old.toLocalTime().time() : QTime(0, 0);
    line->setDerivedActivityDate(QDateTime(*date, time).toUTC());
}
