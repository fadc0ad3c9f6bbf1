/*
 * Shared base of the project and opportunity panes. viewDidLoad binds seven controls by outlet
 * name, fills the category, owner and status pop-ups, and connects each control so that its edit
 * is written straight to the record under a fixed key. viewWillAppear copies the record into the
 * controls with m_showing set, so the change signals this raises write nothing back. Subclasses
 * supply the status key, the status titles and codes, the category list key and the due-date
 * outlet name, and answer statusString() and nameDidChange().
 */
#include "ZVBRObjectiveDetailsRecordViewController.h"

#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DLPOptionsCache.h"
#include "GWUser.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRDatePicker.h"
#include "ZVBRLocalHelper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
const QString NameKey = QStringLiteral("name");
const QString DetailsKey = QStringLiteral("details");
const QString StartDateKey = QStringLiteral("startDate");
const QString DueDateKey = QStringLiteral("dueDate");
const QString CategoryKey = QStringLiteral("category");
const QString AssignedToKey = QStringLiteral("assignedTo");

// A null record yields a null QString.
QString nameOf(const std::shared_ptr<DLPObject> &record)
{
    return record ? record->valueForKey(NameKey).toString() : QString();
}
} // namespace

ZVBRObjectiveDetailsRecordViewController::ZVBRObjectiveDetailsRecordViewController(
    std::shared_ptr<DLPObject> record, QString statusKey, StatusItems statusItems,
    QString categoriesKey, QString dueDatePickerName)
    : m_record(std::move(record))
    , m_statusKey(std::move(statusKey))
    , m_statusItems(std::move(statusItems))
    , m_categoriesKey(std::move(categoriesKey))
    , m_dueDatePickerName(std::move(dueDatePickerName))
{ }

void ZVBRObjectiveDetailsRecordViewController::fillWithOptions(QComboBox *popUp, const QString &optionsKey)
{
    // Rebuilt from scratch on each call, so filling a pop-up twice does not duplicate items.
    popUp->clear();
    zvbrAddPopUpItem(popUp, QStringLiteral("None"));
    zvbrAddPopUpSeparator(popUp);
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    // Without an object context the pop-up offers only "None" and the separator.
    if (!context)
        return;
    for (const auto &option : context->optionsCache().objectsForKey(optionsKey))
        zvbrAddPopUpItem(popUp, nameOf(option).isNull() ? QStringLiteral("") : nameOf(option),
                         QVariant::fromValue(option));
}

void ZVBRObjectiveDetailsRecordViewController::selectNamedItem(QComboBox *popUp,
                                                               const std::shared_ptr<DLPObject> &related)
{
    if (!related) {
        // Index 0 is the "None" item that fillWithOptions puts first.
        popUp->setCurrentIndex(0);
        return;
    }
    // The record's own item, not the first of its name: categories and types can share one.
    // One no longer active is not offered, yet the record still holds it: never "None".
    zvbrSelectItemWithRepresentedObjectOrAddInactive(popUp, QVariant::fromValue(related), nameOf(related));
}

void ZVBRObjectiveDetailsRecordViewController::viewDidLoad()
{
    m_nameField = outlet<QLineEdit>(QStringLiteral("nameField"));
    m_detailsTextField = outlet<QPlainTextEdit>(QStringLiteral("detailsTextField"));
    m_startDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("startDatePicker"));
    // The due-date outlet name comes from the subclass, because the opportunity pane binds its
    // forecast date picker here.
    m_dueDatePicker = outlet<ZVBRDatePicker>(m_dueDatePickerName);
    m_categoryPopUp = outlet<QComboBox>(QStringLiteral("categoryPopUp"));
    m_ownerPopUp = outlet<QComboBox>(QStringLiteral("ownerPopUp"));
    m_statusPopUp = outlet<QComboBox>(QStringLiteral("statusPopUp"));

    fillWithOptions(m_categoryPopUp, m_categoriesKey);
    m_ownerPopUp->clear();
    // The owner list holds active users only, with no "None" item.
    ZVBRLocalHelper::addActiveUserItemsToMenu(m_ownerPopUp);
    m_statusPopUp->clear();
    for (const auto &[title, code] : m_statusItems)
        zvbrAddPopUpItem(m_statusPopUp, title, QVariant::fromValue(code), code);

    connect(m_nameField, &QLineEdit::editingFinished, this, [this] {
        // Unchanged text is skipped, so nameDidChange runs only on a real rename; m_showing keeps
        // viewWillAppear's own setText from counting as an edit.
        if (m_showing || m_nameField->text() == m_record->valueForKey(NameKey).toString())
            return;
        m_record->setStoredValue(NameKey, m_nameField->text());
        nameDidChange();
    });
    // textChanged also fires on setPlainText in viewWillAppear, so without this guard showing the
    // record would rewrite its details.
    connect(m_detailsTextField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_record->setStoredValue(DetailsKey, m_detailsTextField->toPlainText());
    });
    connect(m_startDatePicker, &ZVBRDatePicker::action, this, [this] { startDateDidChange(); });
    connect(m_dueDatePicker, &ZVBRDatePicker::action, this, [this] { dueDateDidChange(); });
    connect(m_categoryPopUp, &QComboBox::activated, this, [this] { categoryPopUpAction(); });
    connect(m_ownerPopUp, &QComboBox::activated, this, [this] { ownerPopUpAction(); });
    connect(m_statusPopUp, &QComboBox::activated, this, [this] { statusPopUpAction(); });
}

void ZVBRObjectiveDetailsRecordViewController::viewWillAppear()
{
    // Set before any control is touched and cleared only at the end, so every signal raised while
    // showing is ignored.
    m_showing = true;
    m_nameField->setText(m_record->valueForKey(NameKey).toString());
    m_detailsTextField->setPlainText(m_record->valueForKey(DetailsKey).toString());
    m_startDatePicker->setStoredDate(m_record->dateValue(StartDateKey));
    m_dueDatePicker->setStoredDate(m_record->dateValue(DueDateKey));
    selectNamedItem(m_categoryPopUp, m_record->toOneObject(CategoryKey));
    // The status is matched by title; an unknown status leaves the pop-up's current item in place.
    const int status = m_statusPopUp->findText(statusString());
    if (status >= 0)
        m_statusPopUp->setCurrentIndex(status);
    // An owner no longer active is not offered; the record still names them.
    if (const auto owner = m_record->toOne<GWUser>(AssignedToKey))
        zvbrSelectItemWithRepresentedObjectOrAddInactive(m_ownerPopUp, QVariant::fromValue(owner),
                                                         owner->name(), owner->userID().toLongLong());
    else
        m_ownerPopUp->setCurrentIndex(-1);
    m_showing = false;
}

void ZVBRObjectiveDetailsRecordViewController::startDateDidChange()
{
    m_record->setStoredValue(StartDateKey, m_startDatePicker->storedDate());
}

void ZVBRObjectiveDetailsRecordViewController::dueDateDidChange()
{
    m_record->setStoredValue(DueDateKey, m_dueDatePicker->storedDate());
}

void ZVBRObjectiveDetailsRecordViewController::categoryPopUpAction()
{
    // "None" carries no record: the category is removed.
    m_record->setToOneObject(CategoryKey,
                             zvbrSelectedRepresentedObject(m_categoryPopUp).value<DLPObjectPtr>());
}

void ZVBRObjectiveDetailsRecordViewController::ownerPopUpAction()
{
    const auto user = zvbrSelectedRepresentedObject(m_ownerPopUp).value<std::shared_ptr<GWUser>>();
    // With nothing selected the owner stays as it is, so this pop-up can change the owner but
    // never clear it.
    if (user)
        m_record->setToOneObject(AssignedToKey, user);
}

void ZVBRObjectiveDetailsRecordViewController::statusPopUpAction()
{
    const QVariant code = zvbrSelectedRepresentedObject(m_statusPopUp);
    // An item without a code writes nothing to the status.
    if (code.isValid())
        m_record->setStoredValue(m_statusKey, code.toLongLong());
}
