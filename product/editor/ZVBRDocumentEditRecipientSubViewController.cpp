/*
 * Edits one party of a document (primary, billing or shipping): its contact, a stored address or
 * typed address lines, an attention-to person when the contact is an organisation, and a delivery
 * reference for shipping. A static table maps the recipient-type string to the document's getters
 * and setters through member pointers, so the same code serves all three roles; an unmatched type
 * reads null and writes nothing. viewDidLoad wires the controls, then fills the recipient pop-up
 * (or shows a search button), the address pop-up and the attention-to pop-up, in that order,
 * because the later two read the contact. Each pop-up has a parallel item list indexed like its
 * rows, with nullptr for placeholder, separator and "Custom..." rows. m_filling is set while
 * controls are refilled, so text set by code is not written back to the document.
 */
#include "ZVBRDocumentEditRecipientSubViewController.h"

#include "GWContact.h"
#include "GWGeoAddress.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPopover.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using Role = ZVBRDocument::AddressRole;
using Field = ZVBRDocument::AddressField;

// What each role reads and writes on the document.
struct PartyRole
{
    // The keys are copied onto the pane by the constructor; recipientType is compared with the
    // pane's role constants.
    const char *recipientType, *contactKey, *addressKey, *attentionToKey;
    Role addressRole;
    // Member pointers called on the document through ->*; the contact getter is non-const, unlike
    // the attention-to getter.
    std::shared_ptr<DLPObject> (ZVBRDocument::*contact)();
    void (ZVBRDocument::*setContact)(const std::shared_ptr<DLPObject> &);
    std::shared_ptr<GWContact> (ZVBRDocument::*attentionTo)() const;
    void (ZVBRDocument::*setAttentionTo)(const std::shared_ptr<GWContact> &);
};

// Linear search of the three-entry table; returns a pointer into static storage, or nullptr when
// no role matches.
const PartyRole *partyRole(const QString &recipientType)
{
    using Pane = ZVBRDocumentEditRecipientSubViewController;
    // Static, so the table is built once and the returned pointers stay valid for the program's
    // lifetime.
    static const PartyRole roles[] = {
        {Pane::PrimaryRecipient, "primaryContact", "recipientAddress", "primaryAttentionToPerson",
         Role::Recipient, &ZVBRDocument::primaryContact, &ZVBRDocument::setPrimaryContact,
         &ZVBRDocument::primaryAttentionToPerson, &ZVBRDocument::setPrimaryAttentionToPerson},
        {Pane::BillingRecipient, "billingContact", "billingAddress", "billingAttentionToPerson",
         Role::Billing, &ZVBRDocument::billingContact, &ZVBRDocument::setBillingContact,
         &ZVBRDocument::billingAttentionToPerson, &ZVBRDocument::setBillingAttentionToPerson},
        {Pane::ShippingRecipient, "shippingContact", "shippingAddress", "shippingAttentionToPerson",
         Role::Shipping, &ZVBRDocument::shippingContact, &ZVBRDocument::setShippingContact,
         &ZVBRDocument::shippingAttentionToPerson, &ZVBRDocument::setShippingAttentionToPerson},
    };
    for (const PartyRole &role : roles) {
        if (recipientType == QLatin1String(role.recipientType))
            return &role;
    }
    return nullptr;
}

// An unknown role writes nothing (see customLineDidChange); it shows the primary lines.
Role addressRoleOf(const QString &recipientType)
{
    const PartyRole *role = partyRole(recipientType);
    return role ? role->addressRole : Role::Recipient;
}

QString nameOf(const std::shared_ptr<DLPObject> &record)
{
    // A null record gives an empty name; otherwise the name is read by key.
    return record ? record->valueForKey(QStringLiteral("name")).toString() : QString();
}

bool sameRecord(const std::shared_ptr<DLPObject> &a, const std::shared_ptr<DLPObject> &b)
{
    // Two nulls never count as the same record, so a null current value matches no candidate.
    // Records are compared by reference identifier, not by pointer, so two shared_ptrs to copies
    // of one record match.
    return a && b && a->stringReferenceIdentifier() == b->stringReferenceIdentifier();
}

QList<std::shared_ptr<GWGeoAddress>>
addressesWithContentOf(const std::shared_ptr<DLPObject> &contact)
{
    // Only people and organisations have addresses; any other record gives an empty list, leaving
    // the pop-up with only the separator and "Custom...".
    if (const auto person = std::dynamic_pointer_cast<GWContact>(contact))
        return person->geoAddressesWithContent();
    if (const auto organization = std::dynamic_pointer_cast<GWOrganization>(contact))
        return organization->geoAddressesWithContent();
    return {};
}

// For any other record, or for null, this is nullptr, so choosing such a contact clears the stored
// address.
std::shared_ptr<GWGeoAddress> defaultAddressOf(const std::shared_ptr<DLPObject> &contact)
{
    if (const auto person = std::dynamic_pointer_cast<GWContact>(contact))
        return person->defaultGeoAddress();
    if (const auto organization = std::dynamic_pointer_cast<GWOrganization>(contact))
        return organization->defaultGeoAddress();
    return nullptr;
}

// Addresses carry no label name in the host, so an address is named by its first street
// line and its city, which tell a person's addresses apart.
QString titleOf(const GWGeoAddress &address)
{
    // Example: street "12 Main St\nUnit 4" and city " Leeds " give "12 Main St, Leeds"; the
    // country is used only when both are blank, and all blank gives an empty title.
    QStringList parts;
    const QString street = address.street().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!street.isEmpty())
        parts << street;
    if (!address.city().trimmed().isEmpty())
        parts << address.city().trimmed();
    if (parts.isEmpty() && !address.country().trimmed().isEmpty())
        parts << address.country().trimmed();
    return parts.join(QStringLiteral(", "));
}

} // namespace

ZVBRDocumentEditRecipientSubViewController::ZVBRDocumentEditRecipientSubViewController(
    std::shared_ptr<ZVBRDocument> document, QString recipientType)
    : m_document(std::move(document))
    , m_recipientType(std::move(recipientType))
{
    zvbrInitFromNIB(*this);
    // For an unmatched type the three keys stay empty; customLineDidChange checks the address key
    // and writes nothing when it is empty.
    if (const PartyRole *role = partyRole(m_recipientType)) {
        m_contactEstimateKey = QString::fromLatin1(role->contactKey);
        m_addressEstimateKey = QString::fromLatin1(role->addressKey);
        m_attentionToEstimateKey = QString::fromLatin1(role->attentionToKey);
    }
}

ZVBRDocumentEditRecipientSubViewController::~ZVBRDocumentEditRecipientSubViewController()
{
    // Removes a search popover that is still open when the pane goes away.
    if (m_popover)
        m_popover->deleteLater();
}

bool ZVBRDocumentEditRecipientSubViewController::usesSearch() const
{
    // Search replaces the pop-up only for the billing and shipping roles of a supplier order; the
    // primary recipient of a supplier order picks from the supplier list.
    return m_document && m_document->isSupplierOrder() && !isRole(PrimaryRecipient);
}

// ---- The role's document properties

std::shared_ptr<DLPObject> ZVBRDocumentEditRecipientSubViewController::contact() const
{
    const PartyRole *role = partyRole(m_recipientType);
    // Null without a document or for an unmatched role; otherwise the role's getter is called on
    // the document.
    return m_document && role ? (m_document.get()->*role->contact)() : nullptr;
}

void ZVBRDocumentEditRecipientSubViewController::setContact(
    const std::shared_ptr<DLPObject> &contact)
{
    if (const PartyRole *role = partyRole(m_recipientType); m_document && role)
        (m_document.get()->*role->setContact)(contact);
}

std::shared_ptr<GWGeoAddress> ZVBRDocumentEditRecipientSubViewController::address() const
{
    const PartyRole *role = partyRole(m_recipientType);
    return m_document && role ? m_document->address(role->addressRole) : nullptr;
}

void ZVBRDocumentEditRecipientSubViewController::setAddress(
    const std::shared_ptr<GWGeoAddress> &address)
{
    if (const PartyRole *role = partyRole(m_recipientType); m_document && role)
        m_document->setAddress(role->addressRole, address);
}

std::shared_ptr<GWContact> ZVBRDocumentEditRecipientSubViewController::attentionToPerson() const
{
    const PartyRole *role = partyRole(m_recipientType);
    return m_document && role ? (m_document.get()->*role->attentionTo)() : nullptr;
}

void ZVBRDocumentEditRecipientSubViewController::setAttentionToPerson(
    const std::shared_ptr<GWContact> &person)
{
    if (const PartyRole *role = partyRole(m_recipientType); m_document && role)
        (m_document.get()->*role->setAttentionTo)(person);
}

// ---- View

void ZVBRDocumentEditRecipientSubViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Outlets are looked up by object name; several are dereferenced later without a check.
    m_headerLabel = outlet<QLabel>(QStringLiteral("headerLabel"));
    m_recipientPopUp = outlet<QComboBox>(QStringLiteral("recipientPopUp"));
    m_recipientNameLabel = outlet<QLabel>(QStringLiteral("recipientNameLabel"));
    m_recipientSelectionButton = outlet<QPushButton>(QStringLiteral("recipientSelectionButton"));
    m_attentionToLabel = outlet<QLabel>(QStringLiteral("attentionToLabel"));
    m_attentionToPopUp = outlet<QComboBox>(QStringLiteral("attentionToPopUp"));
    m_addressLabelPopUp = outlet<QComboBox>(QStringLiteral("addressLabelPopUp"));
    m_streetTextField = outlet<QPlainTextEdit>(QStringLiteral("streetTextField"));
    m_cityTextField = outlet<QLineEdit>(QStringLiteral("cityTextField"));
    m_stateTextField = outlet<QLineEdit>(QStringLiteral("stateTextField"));
    m_postcodeTextField = outlet<QLineEdit>(QStringLiteral("postcodeTextField"));
    m_countryTextField = outlet<QLineEdit>(QStringLiteral("countryTextField"));
    m_deliveryReferenceLabel = outlet<QLabel>(QStringLiteral("deliveryReferenceLabel"));
    m_deliveryReferenceTextField = outlet<QLineEdit>(QStringLiteral("deliveryReferenceTextField"));

    // The street takes several lines; Tab goes on to the city.
    m_streetTextField->setTabChangesFocus(true);
    // activated fires only on a user's choice, not on setCurrentIndex, so refilling the pop-ups
    // does not write to the document.
    connect(m_recipientPopUp, &QComboBox::activated, this, [this] { recipientDidChange(); });
    connect(m_addressLabelPopUp, &QComboBox::activated, this, [this] { addressDidChange(); });
    connect(m_attentionToPopUp, &QComboBox::activated, this,
            [this] { attentionToPopUpDidChange(); });
    connect(m_recipientSelectionButton, &QPushButton::clicked, this,
            [this] { recipientSelectionAction(); });
    // textChanged also fires on setPlainText, which is why customLineDidChange checks m_filling;
    // the line edits use textEdited, which fires only on typing.
    connect(m_streetTextField, &QPlainTextEdit::textChanged, this,
            [this] { customLineDidChange(m_streetTextField); });
    for (QLineEdit *field :
         {m_cityTextField.data(), m_stateTextField.data(), m_postcodeTextField.data(),
          m_countryTextField.data(), m_deliveryReferenceTextField.data()})
        connect(field, &QLineEdit::textEdited, this, [this, field] { customLineDidChange(field); });

    // The primary role keeps the header text from the form.
    if (isRole(BillingRecipient))
        m_headerLabel->setText(tr("Billing Contact Details"));
    else if (isRole(ShippingRecipient))
        m_headerLabel->setText(tr("Shipping Contact Details"));
    // Without a document only the header is set and the pop-ups stay empty.
    if (!m_document)
        return;

    const bool search = usesSearch();
    m_recipientNameLabel->setVisible(search);
    m_recipientSelectionButton->setVisible(search);
    m_recipientPopUp->setVisible(!search);
    if (search) {
        m_recipientNameLabel->setText(nameOf(contact()));
    } else if (m_document->isSupplierOrder()) {
        // A missing supplier list counts as no suppliers; organisations are widened to DLPObject
        // to share the fill code.
        QList<std::shared_ptr<DLPObject>> suppliers;
        for (const auto &organization :
             ZVBRLocalHelper::supplierOrgs().value_or(QList<std::shared_ptr<GWOrganization>>()))
            suppliers << organization;
        fillRecipientPopUp(suppliers);
    } else {
        const auto opportunity = m_document->opportunity();
        // Other documents offer the contacts linked to their opportunity, or none when there is no
        // opportunity.
        fillRecipientPopUp(opportunity ? zvbrLinkedContacts(*opportunity)
                                       : QList<std::shared_ptr<DLPObject>>());
    }
    refreshAddressLabelPopUpOptions();
    reloadAttentionToPopUpOptions();
}

void ZVBRDocumentEditRecipientSubViewController::fillRecipientPopUp(
    const QList<std::shared_ptr<DLPObject>> &contacts)
{
    m_filling = true;
    m_recipientPopUp->clear();
    m_recipientItems.clear();
    const auto current = contact();
    // With no contact, a placeholder and a separator take rows 0 and 1 as null items, and the
    // placeholder shows as the first row.
    if (!current) {
        zvbrAddPopUpItem(m_recipientPopUp, tr("No recipient selected..."));
        zvbrAddPopUpSeparator(m_recipientPopUp);
        m_recipientItems << nullptr << nullptr;
    }
    const bool listed = std::any_of(contacts.cbegin(), contacts.cend(),
                                    [&](const auto &candidate) { return sameRecord(candidate, current); });
    // Example: a contact missing from three candidates gives items [current, null, c1, c2, c3]
    // with row 0 selected.
    if (current && !listed) {
        // The document's own contact, no longer linked to the job (or no longer a supplier):
        // shown as it is, never another one in its place.
        zvbrAddPopUpItem(m_recipientPopUp, nameOf(current));
        zvbrAddPopUpSeparator(m_recipientPopUp);
        m_recipientItems << current << nullptr;
        m_recipientPopUp->setCurrentIndex(0);
    }
    for (const auto &candidate : contacts) {
        zvbrAddPopUpItem(m_recipientPopUp, nameOf(candidate));
        m_recipientItems << candidate;
        // The item list grows with the combo, so size minus one is the row just added.
        if (sameRecord(candidate, current))
            m_recipientPopUp->setCurrentIndex(int(m_recipientItems.size()) - 1);
    }
    m_filling = false;
}

void ZVBRDocumentEditRecipientSubViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    if (!m_document)
        return;
    // Re-evaluated on each appearance, so a document locked meanwhile (for example, by creating
    // its PDF) shows read-only.
    const bool editable = !m_document->isLocked();
    for (QWidget *control : std::initializer_list<QWidget *> {
             m_recipientPopUp, m_recipientSelectionButton, m_addressLabelPopUp, m_attentionToPopUp,
             m_streetTextField, m_cityTextField, m_stateTextField, m_postcodeTextField,
             m_countryTextField, m_deliveryReferenceTextField})
        control->setEnabled(editable);
}

void ZVBRDocumentEditRecipientSubViewController::refreshAddressLabelPopUpOptions()
{
    if (!m_addressLabelPopUp)
        return;
    m_filling = true;
    m_addressLabelPopUp->clear();
    m_addressItems.clear();
    const auto stored = address();
    // Stays -1 when nothing is stored or the stored address is not among the contact's addresses.
    int selected = -1;
    for (const auto &candidate : addressesWithContentOf(contact())) {
        zvbrAddPopUpItem(m_addressLabelPopUp, titleOf(*candidate));
        m_addressItems << candidate;
        if (sameRecord(candidate, stored))
            selected = int(m_addressItems.size()) - 1;
    }
    // The separator and "Custom..." take the last two slots as null. Example: two addresses and no
    // match give items [a1, a2, null, null] and select row 3, "Custom...".
    zvbrAddPopUpSeparator(m_addressLabelPopUp);
    zvbrAddPopUpItem(m_addressLabelPopUp, tr("Custom..."));
    m_addressItems << nullptr << nullptr;
    // An address that is no longer the contact's shows as typed lines.
    m_addressLabelPopUp->setCurrentIndex(selected >= 0 ? selected
                                                       : m_addressLabelPopUp->count() - 1);
    m_filling = false;
    // Called after m_filling is cleared; the callee sets and clears the flag itself.
    refreshAddressEditViews();
}

void ZVBRDocumentEditRecipientSubViewController::refreshAddressEditViews()
{
    if (!m_addressLabelPopUp || !m_document)
        return;
    const int index = m_addressLabelPopUp->currentIndex();
    // The separator, "Custom..." or an out-of-range row give null, which means typed-lines mode.
    const auto chosen
        = index >= 0 && index < m_addressItems.size() ? m_addressItems.at(index) : nullptr;
    const Role role = addressRoleOf(m_recipientType);
    m_filling = true;
    // "Custom..." shows the lines the document prints: its typed lines, or those of a stored
    // address the pop-up cannot offer (no longer the contact's).
    m_streetTextField->setPlainText(chosen ? chosen->street()
                                           : m_document->addressLine(role, Field::Street));
    m_cityTextField->setText(chosen ? chosen->city()
                                    : m_document->addressLine(role, Field::City));
    m_stateTextField->setText(chosen ? chosen->state()
                                     : m_document->addressLine(role, Field::State));
    m_postcodeTextField->setText(chosen ? chosen->postcode()
                                        : m_document->addressLine(role, Field::Postcode));
    m_countryTextField->setText(chosen ? chosen->country()
                                       : m_document->addressLine(role, Field::Country));
    // A chosen address is shown read-only, so edits never reach the stored address record; only
    // typed lines can be edited.
    m_streetTextField->setReadOnly(chosen != nullptr);
    for (QLineEdit *field : {m_cityTextField.data(), m_stateTextField.data(),
                             m_postcodeTextField.data(), m_countryTextField.data()})
        field->setReadOnly(chosen != nullptr);
    // The delivery reference belongs to the shipping role only.
    const bool shipping = isRole(ShippingRecipient);
    m_deliveryReferenceLabel->setVisible(shipping);
    m_deliveryReferenceTextField->setVisible(shipping);
    if (shipping)
        m_deliveryReferenceTextField->setText(m_document->deliveryReference());
    m_filling = false;
}

void ZVBRDocumentEditRecipientSubViewController::reloadAttentionToPopUpOptions()
{
    if (!m_attentionToPopUp)
        return;
    m_filling = true;
    m_attentionToPopUp->clear();
    m_attentionToItems.clear();
    // The placeholder is always row 0, so a null attention-to person shows it.
    zvbrAddPopUpItem(m_attentionToPopUp, tr("No recipient selected..."));
    zvbrAddPopUpSeparator(m_attentionToPopUp);
    m_attentionToItems << nullptr << nullptr;
    // Only organisations have people to address; for a person or no contact the row is hidden.
    const auto organization = std::dynamic_pointer_cast<GWOrganization>(contact());
    m_attentionToLabel->setVisible(organization != nullptr);
    m_attentionToPopUp->setVisible(organization != nullptr);
    if (organization) {
        auto people = organization->contacts();
        // Locale-aware order by name; stable, so equal names keep the organisation's order.
        std::stable_sort(people.begin(), people.end(), [](const auto &a, const auto &b) {
            return QString::localeAwareCompare(a->name(), b->name()) < 0;
        });
        const auto current = attentionToPerson();
        const bool listed = std::any_of(people.cbegin(), people.cend(),
                                        [&](const auto &person) { return sameRecord(person, current); });
        // Example: a stored person absent from [Ann, Bob] gives items [null, null, stored, Ann,
        // Bob] with row 2 selected.
        if (current && !listed) {
            // Someone who has left the organisation since: shown as the document holds them.
            zvbrAddPopUpItem(m_attentionToPopUp, current->name());
            m_attentionToItems << current;
            m_attentionToPopUp->setCurrentIndex(int(m_attentionToItems.size()) - 1);
        }
        for (const auto &person : people) {
            zvbrAddPopUpItem(m_attentionToPopUp, person->name());
            m_attentionToItems << person;
            if (sameRecord(person, current))
                m_attentionToPopUp->setCurrentIndex(int(m_attentionToItems.size()) - 1);
        }
    }
    m_filling = false;
}

// ---- Actions

void ZVBRDocumentEditRecipientSubViewController::contactChosen(
    const std::shared_ptr<DLPObject> &chosen)
{
    // The contact is set first because the address refill reads contact() and address(); the
    // attention-to person is cleared because it belonged to the previous contact.
    setContact(chosen);
    // Null when the new contact has no default address or is itself null, which selects
    // "Custom...".
    setAddress(defaultAddressOf(chosen));
    refreshAddressLabelPopUpOptions();
    setAttentionToPerson(nullptr);
    reloadAttentionToPopUpOptions();
}

void ZVBRDocumentEditRecipientSubViewController::recipientDidChange()
{
    const int index = m_recipientPopUp ? m_recipientPopUp->currentIndex() : -1;
    // The placeholder and separator rows pass nullptr and so clear the contact, address and
    // attention-to person.
    contactChosen(index >= 0 && index < m_recipientItems.size() ? m_recipientItems.at(index)
                                                                : nullptr);
}

void ZVBRDocumentEditRecipientSubViewController::addressDidChange()
{
    const int index = m_addressLabelPopUp ? m_addressLabelPopUp->currentIndex() : -1;
    // "Custom..." stores null, so the document falls back to its typed lines, which the edit views
    // then show.
    setAddress(index >= 0 && index < m_addressItems.size() ? m_addressItems.at(index) : nullptr);
    refreshAddressEditViews();
}

void ZVBRDocumentEditRecipientSubViewController::attentionToPopUpDidChange()
{
    const int index = m_attentionToPopUp ? m_attentionToPopUp->currentIndex() : -1;
    setAttentionToPerson(
        index >= 0 && index < m_attentionToItems.size() ? m_attentionToItems.at(index) : nullptr);
}

void ZVBRDocumentEditRecipientSubViewController::recipientSelectionAction()
{
    // Only one search popover exists at a time; a previous one is discarded.
    if (m_popover)
        m_popover->deleteLater();
    m_popover = new ZVBRPopover(view());
    m_popover->setTransient(true);
    m_popover->setContentViewController(
        ZVBRContactSearchPopoverViewController::initForPopover(m_popover));
    // The pick is read when the popover closes, not while it is open.
    connect(m_popover, &ZVBRPopover::popoverDidClose, this, [this] { popoverDidClose(); });
    m_popover->showRelativeToView(m_recipientSelectionButton, ZVBRPopover::BelowEdge);
}

void ZVBRDocumentEditRecipientSubViewController::popoverDidClose()
{
    if (!m_popover)
        return;
    const auto search = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
        m_popover->contentViewController());
    const auto picked = search ? search->selectedObject() : nullptr;
    m_popover->deleteLater();
    // Cleared before contactChosen so that a later close signal finds no popover and returns at
    // once.
    m_popover.clear();
    // Closing without a pick leaves the contact as it was.
    if (!picked)
        return;
    // In search mode there is no pop-up to refill, so the name label is set directly.
    m_recipientNameLabel->setText(nameOf(picked));
    contactChosen(picked);
}

void ZVBRDocumentEditRecipientSubViewController::customLineDidChange(QObject *field)
{
    // Skips text set by refills and roles with no matching table entry.
    if (m_filling || !m_document || m_addressEstimateKey.isEmpty())
        return;
    // The delivery reference is written even while a stored address is shown, since its field is
    // never made read-only.
    if (field == m_deliveryReferenceTextField) {
        m_document->setDeliveryReference(m_deliveryReferenceTextField->text());
        return;
    }
    // Lines of a stored address are shown read-only and never written.
    if (m_streetTextField->isReadOnly())
        return;
    const Role role = addressRoleOf(m_recipientType);
    if (address()) {
        // The document still holds an address the pop-up cannot offer (blank, emptied or no
        // longer the contact's): the lines as shown, with what was typed, take its place, so
        // that what the pane shows is what is stored and printed.
        const QString lines[] = {m_streetTextField->toPlainText(), m_cityTextField->text(),
                                 m_stateTextField->text(), m_postcodeTextField->text(),
                                 m_countryTextField->text()};
        const Field fields[]
            = {Field::Street, Field::City, Field::State, Field::Postcode, Field::Country};
        // The address is cleared first, then all five lines are written, so the typed address is
        // complete and not just the field that was edited.
        setAddress(nullptr);
        for (int i = 0; i < 5; ++i)
            m_document->setCustomAddress(role, fields[i], lines[i]);
        return;
    }
    // In typed mode only the edited field is written.
    if (field == m_streetTextField)
        m_document->setCustomAddress(role, Field::Street, m_streetTextField->toPlainText());
    else if (field == m_cityTextField)
        m_document->setCustomAddress(role, Field::City, m_cityTextField->text());
    else if (field == m_stateTextField)
        m_document->setCustomAddress(role, Field::State, m_stateTextField->text());
    else if (field == m_postcodeTextField)
        m_document->setCustomAddress(role, Field::Postcode, m_postcodeTextField->text());
    else if (field == m_countryTextField)
        m_document->setCustomAddress(role, Field::Country, m_countryTextField->text());
}
