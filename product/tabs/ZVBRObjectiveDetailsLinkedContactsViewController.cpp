/*
 * Lists the people and organisations linked to a project or an opportunity in a two-column table
 * (image, name), and shows who holds the primary, billing and shipping roles in labels below it.
 * viewDidLoad builds the header model and binds each role's label, image view and "set as" button.
 * refreshContacts pulls the linked contacts from the model, rebuilds the rows while keeping the
 * selection, then redraws each role display. Role values index both the outlet-name tables and the
 * three-entry per-role arrays, so their order must match. The "set as" buttons are enabled only
 * while a contact is selected and opportunity() returns one.
 */
#include "ZVBRObjectiveDetailsLinkedContactsViewController.h"

#include "DLPObjectContext.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "ZVBRListTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {
const char *const PersonImage = "DLSmallPerson";
const char *const CompanyImage = "DLSmallCompany";
// Shown in a role's label when nobody holds that role; the label is then disabled.
const QString NoContactText = QStringLiteral("No contact selected...");
// Item role for the image name on image cells, kept apart from Qt::UserRole, which the header
// items use for their column identifier.
const int ImageNameRole = Qt::UserRole + 1;

// Indexed by role value: primary, billing, shipping, in the same order as the role loop in
// viewDidLoad.
const char *const RoleOutletPrefixes[] = {"primary", "billing", "shipping"};
const char *const SetAsButtonNames[]
    = {"setAsPrimaryButton", "setAsBillingButton", "setAsShippingButton"};
} // namespace

// Made without a record, for hosts that create it by class name and hand it a record through
// setObjective() afterwards.
ZVBRObjectiveDetailsLinkedContactsViewController::ZVBRObjectiveDetailsLinkedContactsViewController()
    : ZVBRObjectiveDetailsLinkedContactsViewController(nullptr)
{ }

ZVBRObjectiveDetailsLinkedContactsViewController::ZVBRObjectiveDetailsLinkedContactsViewController(
    const std::shared_ptr<DLPObject> &objective)
    : ZVBRObjectiveDetailsContactDetailsViewController(objective)
    , m_columnIdentifiers(
          {QString::fromLatin1(ImageColumnIdentifier), QString::fromLatin1(NameColumnIdentifier)})
{ }

std::shared_ptr<ZVBRObjectiveDetailsLinkedContactsViewController>
ZVBRObjectiveDetailsLinkedContactsViewController::initForObjective(
    const std::shared_ptr<DLPObject> &objective)
{
    // A null objective gives no controller rather than one with an empty list.
    if (!objective)
        return nullptr;
    return std::make_shared<ZVBRObjectiveDetailsLinkedContactsViewController>(objective);
}

void ZVBRObjectiveDetailsLinkedContactsViewController::setObjective(
    const std::shared_ptr<DLPObject> &objective)
{
    setModel(objective);
    // Before the view is loaded there are no rows to redraw; viewDidAppear refreshes once it is
    // shown.
    if (isViewLoaded())
        refreshContacts();
}

void ZVBRObjectiveDetailsLinkedContactsViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    // Parented to this controller, so Qt deletes the model with it.
    m_rowsModel = new QStandardItemModel(0, int(m_columnIdentifiers.size()), this);
    for (int column = 0; column < m_columnIdentifiers.size(); ++column) {
        // The image column gets an empty header title, and every other column is titled "Name".
        const bool image = m_columnIdentifiers.at(column) == QLatin1String(ImageColumnIdentifier);
        auto *header = new QStandardItem(image ? QString() : QStringLiteral("Name"));
        header->setData(m_columnIdentifiers.at(column), Qt::UserRole);
        m_rowsModel->setHorizontalHeaderItem(column, header);
    }
    zvbrSetUpListTable(m_tableView, m_rowsModel, 1);
    // Any selection change re-evaluates all three "set as" buttons against the new selection.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        for (QPushButton *button : m_setAsButtons)
            button->setEnabled(selectedContact() && opportunity());
    });
    setUpTableControl();

    for (int role = PrimaryContact; role <= ShippingContact; ++role) {
        const QString prefix = QString::fromLatin1(RoleOutletPrefixes[role]);
        m_contactLabels[role] = outlet<QLabel>(prefix + QStringLiteral("ContactLabel"));
        m_contactImageViews[role] = outlet<QLabel>(prefix + QStringLiteral("ContactImageView"));
        m_setAsButtons[role] = outlet<QPushButton>(QString::fromLatin1(SetAsButtonNames[role]));
        // Off until a contact is selected, because the selection handler is what turns it on.
        m_setAsButtons[role]->setEnabled(false);
        // The role is captured by value, so each button acts for its own role.
        connect(m_setAsButtons[role], &QPushButton::clicked, this,
                [this, role] { contactTypeControlAction(role); });
    }
}

void ZVBRObjectiveDetailsLinkedContactsViewController::viewDidAppear()
{
    refreshContacts();
}

void ZVBRObjectiveDetailsLinkedContactsViewController::refreshContacts()
{
    // refreshContacts can be called before the view is shown, and the outlets and row model used
    // below exist only after loading.
    loadViewIfNeeded();
    // Taken before the list is cleared, because reloadRows empties the model and the selection
    // with it.
    const auto selected = selectedContact();
    m_linkedContacts.clear();
    // A project is tried first; a model that is neither a project nor an opportunity leaves the
    // list empty.
    if (auto project = std::dynamic_pointer_cast<GWProject>(model()))
        m_linkedContacts = zvbrLinkedContacts(*project);
    else if (auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(model()))
        m_linkedContacts = zvbrLinkedContacts(*opportunity);
    reloadRows(selected);
    for (int role = PrimaryContact; role <= ShippingContact; ++role)
        refreshRoleDisplay(ContactType(role));
}

void ZVBRObjectiveDetailsLinkedContactsViewController::reloadRows(
    const std::shared_ptr<DLPObject> &selected)
{
    // Drops every old row so that rows match m_linkedContacts one for one.
    m_rowsModel->setRowCount(0);
    for (int row = 0; row < m_linkedContacts.size(); ++row) {
        QList<QStandardItem *> items;
        for (const QString &identifier : std::as_const(m_columnIdentifiers)) {
            auto *item = new QStandardItem();
            const QVariant value = objectValueForColumn(identifier, row);
            if (identifier == QLatin1String(ImageColumnIdentifier)) {
                // The named image comes from the host, together with a standard style icon chosen
                // by the same organisation test: a home folder for a company, a file for a person.
                item->setIcon(hostIcon(value.toString().toLatin1().constData(),
                                       isOrganization(m_linkedContacts.at(row))
                                           ? QStyle::SP_DirHomeIcon
                                           : QStyle::SP_FileIcon));
                item->setData(value, ImageNameRole);
            } else {
                item->setText(value.toString());
            }
            items << item;
        }
        m_rowsModel->appendRow(items);
    }
    // Reselects the contact that was selected before the reload, so a refresh does not lose the
    // user's choice.
    selectContact(selected);
    // Reapplied here because resetting the rows may not raise selectionChanged.
    for (QPushButton *button : m_setAsButtons)
        button->setEnabled(selectedContact() && opportunity());
}

QVariant
ZVBRObjectiveDetailsLinkedContactsViewController::objectValueForColumn(const QString &identifier,
                                                                       int row) const
{
    // A row outside the list, for example row 3 of a three-contact list, yields an invalid
    // QVariant.
    if (row < 0 || row >= m_linkedContacts.size())
        return QVariant();
    const auto &record = m_linkedContacts.at(row);
    if (identifier == QLatin1String(ImageColumnIdentifier))
        return QString::fromLatin1(isOrganization(record) ? CompanyImage : PersonImage);
    // Any other identifier is read from the contact by that key; "name" gives its name.
    return record->valueForKey(identifier);
}

void ZVBRObjectiveDetailsLinkedContactsViewController::refreshRoleDisplay(ContactType type)
{
    // With no holder, the label shows NoContactText and is disabled, and the person image is used.
    const auto holder = roleHolder(type);
    const QString name
        = holder ? holder->valueForKey(QStringLiteral("name")).toString() : NoContactText;
    const bool company = holder && isOrganization(holder);
    // Stored so that contactImageName reports the image the display shows.
    m_contactImageNames[type] = QString::fromLatin1(company ? CompanyImage : PersonImage);
    m_contactLabels[type]->setText(name);
    m_contactLabels[type]->setToolTip(name);
    m_contactLabels[type]->setEnabled(holder != nullptr);
    const QIcon icon = hostIcon(company ? CompanyImage : PersonImage,
                                company ? QStyle::SP_DirHomeIcon : QStyle::SP_FileIcon);
    m_contactImageViews[type]->setPixmap(icon.pixmap(16, 16));
}

// Only the changed role is redrawn; the list itself is left as it is.
void ZVBRObjectiveDetailsLinkedContactsViewController::roleDidChange(ContactType type)
{
    refreshRoleDisplay(type);
}

void ZVBRObjectiveDetailsLinkedContactsViewController::setAsPrimaryAction()
{
    contactTypeControlAction(PrimaryContact);
}

void ZVBRObjectiveDetailsLinkedContactsViewController::setAsBillingAction()
{
    contactTypeControlAction(BillingContact);
}

void ZVBRObjectiveDetailsLinkedContactsViewController::setAsShippingAction()
{
    contactTypeControlAction(ShippingContact);
}

void ZVBRObjectiveDetailsLinkedContactsViewController::unlinkContact(
    DLPObjectContext &context, const std::shared_ptr<DLPObject> &contact)
{
    // Only the record this view was made for; a project's opportunity keeps its own links.
    if (model())
        context.unlinkObject(contact, model());
}

// The type must be one of the three roles, because each per-role array holds three entries.
QLabel *ZVBRObjectiveDetailsLinkedContactsViewController::contactLabel(ContactType type) const
{
    return m_contactLabels[type];
}

QLabel *ZVBRObjectiveDetailsLinkedContactsViewController::contactImageView(ContactType type) const
{
    return m_contactImageViews[type];
}

QPushButton *ZVBRObjectiveDetailsLinkedContactsViewController::setAsButton(ContactType type) const
{
    return m_setAsButtons[type];
}

QString ZVBRObjectiveDetailsLinkedContactsViewController::contactImageName(ContactType type) const
{
    return m_contactImageNames[type];
}
