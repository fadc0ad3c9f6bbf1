/*
 * Shows the records linked to the opportunity behind a project or opportunity in a four-column
 * table (name, then primary, billing and shipping role marks), and lets the user link, unlink and
 * assign roles. setModel resolves the opportunity, and viewDidLoad builds the table model and two
 * button groups. viewDidAppear and every link change go through refreshContacts, which copies a
 * project's links onto its opportunity, rebuilds m_linkedContacts and redraws the table, keeping
 * the selected record. Adding opens a search popover whose pick is linked when it closes. Role
 * buttons write the role on the opportunity and then redraw only the role marks.
 */
#include "ZVBRObjectiveDetailsContactDetailsViewController.h"

#include "Alert+ZVBR.h"
#include "DLImageLibrary.h"
#include "DLPObjectContext.h"
#include "DLRecordSaving.h"
#include "GWContact.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ViewController+ZVBR.h"
#include "ZVBRListTable.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPopover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

namespace {
// Key read from each record for the text of the Name column.
const QString NameKey = QStringLiteral("name");
// The %1 gets the role's lowercase name in contactTypeControlAction, e.g. "The billing contact
// could not be saved."
const QString RoleNotSavedMessage = QStringLiteral("The %1 contact could not be saved.");

// Matches by shared_ptr equality, meaning the same object, unlike sameRecord, which compares
// reference identifiers; a different object for the same record counts as absent.
template<class T>
bool containsRecord(const QList<std::shared_ptr<T>> &list, const std::shared_ptr<T> &record)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const auto &entry) { return entry == record; });
}
} // namespace

ZVBRObjectiveDetailsContactDetailsViewController::ZVBRObjectiveDetailsContactDetailsViewController(
    const std::shared_ptr<DLPObject> &model)
{
    setModel(model);
    zvbrInitFromNIB(*this);
}

void ZVBRObjectiveDetailsContactDetailsViewController::setModel(
    const std::shared_ptr<DLPObject> &model)
{
    m_model = model;
    // For a project, m_opportunity is the project's own opportunity; otherwise it is the model
    // cast, and it is null when the model is neither kind.
    m_project = std::dynamic_pointer_cast<GWProject>(model);
    m_opportunity
        = m_project ? m_project->opportunity() : std::dynamic_pointer_cast<GWOpportunity>(model);
}

bool ZVBRObjectiveDetailsContactDetailsViewController::isOrganization(
    const std::shared_ptr<DLPObject> &record)
{
    return std::dynamic_pointer_cast<GWOrganization>(record) != nullptr;
}

bool ZVBRObjectiveDetailsContactDetailsViewController::sameRecord(
    const std::shared_ptr<DLPObject> &a, const std::shared_ptr<DLPObject> &b)
{
    // Compares reference identifiers, so different objects for one record still match; false when
    // either side is null.
    return a && b && a->stringReferenceIdentifier() == b->stringReferenceIdentifier();
}

QIcon ZVBRObjectiveDetailsContactDetailsViewController::hostIcon(const char *name,
                                                                 QStyle::StandardPixmap fallback)
{
    const QIcon icon = DLImageLibrary::iconNamed(QString::fromLatin1(name));
    // The style's icon is used when the host library has no image under that name.
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

std::shared_ptr<ZVBRObjectiveDetailsContactDetailsViewController>
ZVBRObjectiveDetailsContactDetailsViewController::initForModel(const std::shared_ptr<DLPObject> &model)
{
    std::shared_ptr<GWOpportunity> opportunity;
    if (auto project = std::dynamic_pointer_cast<GWProject>(model))
        opportunity = project->opportunity();
    else
        opportunity = std::dynamic_pointer_cast<GWOpportunity>(model);
    // refreshContacts, unlinkContact and others use m_opportunity without a null check, so
    // instances from this factory always have an opportunity with a usable ID.
    if (!opportunity || !opportunity->opportunityID().isValid() || opportunity->opportunityID().isNull())
        return nullptr;
    return std::make_shared<ZVBRObjectiveDetailsContactDetailsViewController>(model);
}

void ZVBRObjectiveDetailsContactDetailsViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_contactTypeBox = outlet<QWidget>(QStringLiteral("contactTypeControl"));
    // ColumnCount is 4: the name column plus one column per role.
    m_tableModel = new QStandardItemModel(0, ColumnCount, this);
    m_tableModel->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Primary"), QStringLiteral("Billing"), QStringLiteral("Shipping")});
    zvbrSetUpListTable(m_tableView, m_tableModel, NameColumn);

    setUpTableControl();

    // Button ids equal the ContactType values, so the id from idClicked converts straight to a
    // ContactType in contactTypeControlAction.
    m_contactTypeControl = new QButtonGroup(this);
    m_contactTypeControl->addButton(outlet<QAbstractButton>(QStringLiteral("primaryButton")), PrimaryContact);
    m_contactTypeControl->addButton(outlet<QAbstractButton>(QStringLiteral("billingButton")), BillingContact);
    m_contactTypeControl->addButton(outlet<QAbstractButton>(QStringLiteral("shippingButton")), ShippingContact);
    connect(m_contactTypeControl, &QButtonGroup::idClicked, this, [this](int id) { contactTypeControlAction(id); });
}

void ZVBRObjectiveDetailsContactDetailsViewController::setUpTableControl()
{
    // The ids AddSegment and RemoveSegment pick the branch in tableControlAction.
    m_tableControl = new QButtonGroup(this);
    m_tableControl->addButton(outlet<QAbstractButton>(QStringLiteral("addButton")), AddSegment);
    m_tableControl->addButton(outlet<QAbstractButton>(QStringLiteral("removeButton")),
                              RemoveSegment);
    connect(m_tableControl, &QButtonGroup::idClicked, this,
            [this](int id) { tableControlAction(id); });
}

void ZVBRObjectiveDetailsContactDetailsViewController::viewDidAppear()
{
    // Role buttons show only for an opportunity with a valid ID, and the list reloads on every
    // appearance so links made elsewhere show up.
    m_contactTypeBox->setVisible(m_opportunity && m_opportunity->opportunityID().isValid());
    refreshContacts();
}

QAbstractButton *ZVBRObjectiveDetailsContactDetailsViewController::contactTypeButton(ContactType type) const
{
    // Null until viewDidLoad has created the group.
    return m_contactTypeControl ? m_contactTypeControl->button(type) : nullptr;
}

void ZVBRObjectiveDetailsContactDetailsViewController::refreshContacts()
{
    // refreshContacts is public and is also reached from linkContact, so the table and its model
    // must exist before they are filled.
    loadViewIfNeeded();
    // Taken before the list is cleared, because selectedContact maps table rows through
    // m_linkedContacts.
    const auto selected = selectedContact();
    m_linkedContacts.clear();
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (m_project && context) {
        // The opportunity's links follow the project's.
        bool linked = false;
        // Snapshot of the opportunity's people; each project person missing from it is linked to
        // the opportunity.
        const auto people = m_opportunity->contacts();
        for (const auto &person : m_project->contacts()) {
            // The link call sits left of ||, so it still runs for each missing record after an
            // earlier one has succeeded.
            if (!containsRecord(people, person))
                linked = context->linkObject(person, m_opportunity) || linked;
        }
        const auto organizations = m_opportunity->organizations();
        for (const auto &organization : m_project->organizations()) {
            if (!containsRecord(organizations, organization))
                linked = context->linkObject(organization, m_opportunity) || linked;
        }
        // All new links are saved in one write with the opportunity as the changed record, and
        // only when at least one link succeeded.
        if (linked)
            storeLinks(*context, {m_opportunity});
    }
    // People first, then organizations; a record's index in this list is its table row.
    for (const auto &person : m_opportunity->contacts())
        m_linkedContacts.append(person);
    for (const auto &organization : m_opportunity->organizations())
        m_linkedContacts.append(organization);
    reloadTable(selected);
}

void ZVBRObjectiveDetailsContactDetailsViewController::reloadTable(const std::shared_ptr<DLPObject> &selected)
{
    // Indexed by ContactType 0 to 2, matching the role loop below and the column PrimaryColumn +
    // role.
    const std::shared_ptr<DLPObject> holders[]
        = {roleHolder(PrimaryContact), roleHolder(BillingContact), roleHolder(ShippingContact)};
    const QIcon roleIcons[] = {hostIcon("DLDuplicateCheckerStarImageOn", QStyle::SP_DialogApplyButton),
                               hostIcon("DLSmallOpportunity", QStyle::SP_DialogApplyButton),
                               hostIcon("DLSmallBirthdayAnniversary", QStyle::SP_DialogApplyButton)};
    const QIcon company = hostIcon("DLLargeCompany", QStyle::SP_DirHomeIcon);
    const QIcon person = hostIcon("DLLargePerson", QStyle::SP_FileIcon);
    m_tableModel->setRowCount(0);
    for (const auto &record : m_linkedContacts) {
        QList<QStandardItem *> row;
        // A company or person icon, picked by whether the record is an organization.
        auto *name = new QStandardItem(isOrganization(record) ? company : person,
                                       record->valueForKey(NameKey).toString());
        row << name;
        for (int role = 0; role < 3; ++role) {
            auto *item = new QStandardItem();
            // A role cell is marked by its icon, true under Qt::UserRole, and a tooltip with the
            // column's header text, e.g. role 1 gives column 2, "Billing".
            if (sameRecord(record, holders[role])) {
                item->setIcon(roleIcons[role]);
                item->setData(true, Qt::UserRole);
                item->setToolTip(m_tableModel->horizontalHeaderItem(PrimaryColumn + role)->text());
            }
            row << item;
        }
        m_tableModel->appendRow(row);
    }
    // Reselects the earlier record if the same object is still listed; otherwise the selection is
    // cleared.
    selectContact(selected);
}

std::shared_ptr<DLPObject> ZVBRObjectiveDetailsContactDetailsViewController::selectedContact() const
{
    // Null before the view is loaded.
    if (!m_tableView || !m_tableView->selectionModel())
        return nullptr;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    // Only the first selected row counts; a row past the end of the list gives nullptr.
    if (rows.isEmpty() || rows.first().row() >= m_linkedContacts.size())
        return nullptr;
    return m_linkedContacts.at(rows.first().row());
}

void ZVBRObjectiveDetailsContactDetailsViewController::selectContact(const std::shared_ptr<DLPObject> &contact)
{
    // A null record, or one that is not listed, clears the selection.
    const qsizetype row = contact ? m_linkedContacts.indexOf(contact) : -1;
    if (row < 0)
        m_tableView->clearSelection();
    else
        m_tableView->selectRow(int(row));
}

void ZVBRObjectiveDetailsContactDetailsViewController::tableControlAction(int segment)
{
    if (segment == AddSegment) {
        // Deleted on close; m_popover is a QPointer, so it becomes null once the popover is gone.
        m_popover = new ZVBRPopover(view());
        m_popover->setAttribute(Qt::WA_DeleteOnClose);
        m_popover->setTransient(true);
        auto content = ZVBRContactSearchPopoverViewController::initForPopover(m_popover);
        m_popover->setContentViewController(content);
        connect(m_popover, &ZVBRPopover::popoverDidClose, this, [this] { popoverDidClose(); });
        QWidget *control = m_tableControl->button(AddSegment);
        m_popover->showRelativeToView(control, 1);
    } else if (segment == RemoveSegment) {
        removeSelectedContact();
    }
}

void ZVBRObjectiveDetailsContactDetailsViewController::popoverDidClose()
{
    if (!m_popover)
        return;
    // The content is read before m_popover is cleared, and clearing it first makes a repeated
    // close signal return early above.
    auto content = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
        m_popover->contentViewController());
    m_popover = nullptr;
    if (content && content->selectedObject())
        linkContact(content->selectedObject());
}

void ZVBRObjectiveDetailsContactDetailsViewController::linkContact(const std::shared_ptr<DLPObject> &contact)
{
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (!contact || !context || !m_model)
        return;
    // Links to m_model, which may be the project; the following refreshContacts then copies a
    // project link onto the opportunity.
    if (context->linkObject(contact, m_model))
        storeLinks(*context, {contact});
    // Runs even when linking failed, so the list shows what is actually linked.
    refreshContacts();
}

void ZVBRObjectiveDetailsContactDetailsViewController::removeSelectedContact()
{
    const auto contact = selectedContact();
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (!contact || !context)
        return;
    // The roles stay with the opportunity: new documents still take a role's holder.
    unlinkContact(*context, contact);
    // Saves the unlink with the contact as the changed record, then rebuilds the list.
    storeLinks(*context, {contact});
    refreshContacts();
}

bool ZVBRObjectiveDetailsContactDetailsViewController::storeLinks(
    DLPObjectContext &context, const QList<std::shared_ptr<DLPObject>> &linked)
{
    return DLRecordSaving::saveChanges(&context, linked);
}

void ZVBRObjectiveDetailsContactDetailsViewController::unlinkContact(
    DLPObjectContext &context, const std::shared_ptr<DLPObject> &contact)
{
    // On a project both links go; otherwise refreshContacts would copy the project link back onto
    // the opportunity.
    context.unlinkObject(contact, m_opportunity);
    if (m_project)
        context.unlinkObject(contact, m_project);
}

std::shared_ptr<DLPObject>
ZVBRObjectiveDetailsContactDetailsViewController::roleHolder(ContactType type) const
{
    if (!m_opportunity)
        return nullptr;
    // A value outside the three roles falls through to nullptr.
    switch (type) {
    case PrimaryContact:
        return zvbrPrimaryContact(*m_opportunity);
    case BillingContact:
        return zvbrBillingContact(*m_opportunity);
    case ShippingContact:
        return zvbrShippingContact(*m_opportunity);
    }
    return nullptr;
}

bool ZVBRObjectiveDetailsContactDetailsViewController::setRoleOfSelectedContact(ContactType type)
{
    const auto contact = selectedContact();
    if (!contact || !m_opportunity)
        return false;
    switch (type) {
    case PrimaryContact:
        return setZvbrPrimaryContact(*m_opportunity, contact);
    case BillingContact:
        return setZvbrBillingContact(*m_opportunity, contact);
    case ShippingContact:
        return setZvbrShippingContact(*m_opportunity, contact);
    }
    return false;
}

void ZVBRObjectiveDetailsContactDetailsViewController::contactTypeControlAction(int segment)
{
    // Ids outside 0 to 2, no selected row or no opportunity do nothing.
    if (segment < PrimaryContact || segment > ShippingContact || !selectedContact() || !m_opportunity)
        return;
    const auto type = ContactType(segment);
    if (!setRoleOfSelectedContact(type)) {
        // Indexed by type, which the check above keeps in 0 to 2.
        static const char *const roleNames[] = {"primary", "billing", "shipping"};
        zvbrRunAlert(zvbrAlertWithMessage(RoleNotSavedMessage.arg(QLatin1String(roleNames[type]))));
    }
    // The role's holder as stored, whether or not this one was.
    roleDidChange(type);
}

// Ignores the role and redraws every row's marks from roleHolder, keeping the selection;
// m_linkedContacts is not reloaded.
void ZVBRObjectiveDetailsContactDetailsViewController::roleDidChange(ContactType)
{
    reloadTable(selectedContact());
}
