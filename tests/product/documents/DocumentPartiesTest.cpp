/*
 * Tests how a document wrapped around an estimate keeps its parties (primary, billing and shipping
 * contacts, and attention persons) and the address of each role. Each case builds a saved estimate
 * with the fixture helper, optionally tied to the fixture opportunity, wraps it as a document of a
 * chosen type, then drives setters and checks both the getters and the raw objectData dictionary.
 * Several cases also check the estimate's send-to, which moves only with the party that the
 * document type names. Parties missing from the document are read from the job without writing
 * anything.
 */
#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "ZVBRDocument.h"

namespace {

using Role = ZVBRDocument::AddressRole;
using Field = ZVBRDocument::AddressField;

class DocumentPartiesTest : public PartiesFixture
{
protected:
    // Creates and saves a host estimate, tied to the fixture opportunity unless told otherwise so
    // that job parties can be read, then wraps it. The type code is set on the wrapper before any
    // party setter runs, because which party moves the send-to depends on the type.
    std::shared_ptr<ZVBRDocument> document(unsigned type, bool onOpportunity = true)
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        if (onOpportunity)
            estimate->setOpportunity(db->opportunity);
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(type);
        return made;
    }

    // Default addresses of the fixture organization and person: the values a party setter is
    // expected to copy into the matching address role.
    std::shared_ptr<GWGeoAddress> orgAddress() const { return db->organization->defaultGeoAddress(); }
    std::shared_ptr<GWGeoAddress> homeAddress() const { return db->person->defaultGeoAddress(); }
};

} // namespace

TEST_F(DocumentPartiesTest, StoredAddressReplacesTypedInValuesAndWinsTheLines)
{
    auto d = document(ZVBRDocument::Invoice);
    d->setCustomAddress(Role::Billing, Field::Street, QStringLiteral("9 Typed Lane"));
    d->setCustomAddress(Role::Billing, Field::City, QStringLiteral("Perth"));
    EXPECT_EQ(d->addressLine(Role::Billing, Field::Street), "9 Typed Lane");

    // Setting a stored address drops every typed-in field of the role, not only the street: the
    // city key typed above is gone from objectData as well.
    d->setBillingAddress(orgAddress());
    EXPECT_EQ(d->billingAddress(), orgAddress());
    EXPECT_EQ(d->customAddress(Role::Billing, Field::Street), "") << "typed-in values removed";
    EXPECT_FALSE(d->objectData().contains("billingCustomAddressCity"));

    // With a stored address in place, typing still stores the value under the custom key, but the
    // printed line and the plain billingCity key come from the stored address (Sydney), while
    // billingCustomAddressCity reads back the typed Darwin.
    d->setCustomAddress(Role::Billing, Field::City, QStringLiteral("Darwin"));
    EXPECT_EQ(d->billingAddress(), orgAddress()) << "typing keeps the stored address";
    EXPECT_EQ(d->addressLine(Role::Billing, Field::City), "Sydney") << "and the stored address is printed";
    EXPECT_EQ(d->valueForKey("billingCity"), "Sydney");
    EXPECT_EQ(d->valueForKey("billingCustomAddressCity"), "Darwin");

    // Clearing with nullptr removes the address ID key and the typed-in values together, so the
    // line prints empty.
    d->setBillingAddress(nullptr);
    EXPECT_FALSE(d->billingAddress());
    EXPECT_FALSE(d->objectData().contains("billingAddressID"));
    EXPECT_FALSE(d->objectData().contains("billingCustomAddressCity")) << "nothing also clears the typed-in values";
    EXPECT_EQ(d->addressLine(Role::Billing, Field::City), "");

    // The other roles are untouched.
    d->setCustomAddress(Role::Shipping, Field::Postcode, QStringLiteral("2000"));
    // Each role keeps its own keys: a recipient address leaves the shipping postcode alone, and
    // the value keys carry the role as a prefix.
    d->setRecipientAddress(homeAddress());
    EXPECT_EQ(d->customAddress(Role::Shipping, Field::Postcode), "2000");
    EXPECT_EQ(d->valueForKey("recipientStreet"), "12 Ocean Street");
    EXPECT_EQ(d->valueForKey("shippingPostcode"), "2000");
}

TEST_F(DocumentPartiesTest, SendToFollowsThePartyOfTheType)
{
    // Each case names the one setter whose party should become the estimate's send-to for that
    // type code; the other two setters must leave it empty.
    const struct
    {
        unsigned type;
        const char *followed; // which setter moves the send-to
    } cases[] = {{1, "primary"}, {2, "billing"}, {3, "billing"}, {4, "primary"},
                 {5, "primary"}, {6, "shipping"}, {7, "primary"}};
    for (const auto &c : cases) {
        auto d = document(c.type);
        // The three party setters are run in turn on the same document, each with the
        // organization.
        const auto setters = std::vector<std::pair<std::string, std::function<void(const std::shared_ptr<DLPObject> &)>>>{
            {"primary", [&](const auto &p) { d->setPrimaryContact(p); }},
            {"billing", [&](const auto &p) { d->setBillingContact(p); }},
            {"shipping", [&](const auto &p) { d->setShippingContact(p); }},
        };
        for (const auto &[name, set] : setters) {
            // The send-to is cleared before each setter, so a move made by an earlier setter is
            // not mistaken for this one's.
            d->nativeEstimate()->setSendTo(nullptr);
            set(db->organization);
            // A setter counts as moving the send-to only if the send-to now holds exactly the
            // party it was given.
            const bool moved = d->nativeEstimate()->sendTo() == db->organization;
            EXPECT_EQ(moved, name == c.followed) << "type " << c.type << ", " << name << " party";
        }
    }
}

TEST_F(DocumentPartiesTest, SettingAPartyTakesItsDefaultAddress)
{
    auto d = document(ZVBRDocument::Quote);
    // A typed-in recipient street that must be wiped when the primary party brings its default
    // address.
    d->setCustomAddress(Role::Recipient, Field::Street, QStringLiteral("typed"));
    d->setPrimaryContact(db->person);
    EXPECT_EQ(d->primaryContact(), db->person);
    EXPECT_EQ(d->recipientAddress(), homeAddress());
    EXPECT_EQ(d->customAddress(Role::Recipient, Field::Street), "");
    // The shipping party likewise brings its own default address into the shipping role.
    d->setShippingContact(db->organization);
    EXPECT_EQ(d->shippingAddress(), orgAddress());

    // Clearing the primary party removes its string ID and the recipient address, and leaves the
    // send-to empty.
    d->setPrimaryContact(nullptr);
    EXPECT_FALSE(d->objectData().contains("primaryContactStringID"));
    EXPECT_FALSE(d->recipientAddress());
    EXPECT_FALSE(d->nativeEstimate()->sendTo());
}

// Parties the document lacks are read from its job; they are stored with the document's next
// write, never by the reading.
TEST_F(DocumentPartiesTest, MissingPartiesComeFromTheJobOnReadAndAreStoredWithTheDocumentsNextWrite)
{
    // The job carries all three parties; the document has none of its own yet.
    setZvbrPrimaryContact(*db->opportunity, db->organization);
    setZvbrBillingContact(*db->opportunity, db->person);
    setZvbrShippingContact(*db->opportunity, db->organization);
    auto d = document(ZVBRDocument::Invoice);
    // Saving here leaves the context clean, so the hasChanges check below sees only what reading
    // did.
    save();

    // Reads fall back to the job's parties and their default addresses. objectData already shows
    // the primary ID in memory, yet the context has no changes and the send-to is still empty.
    EXPECT_EQ(d->primaryContact(), db->organization);
    EXPECT_EQ(d->objectData().value("primaryContactStringID"), db->organization->stringReferenceIdentifier());
    EXPECT_EQ(d->recipientAddress(), orgAddress());
    EXPECT_EQ(d->billingContact(), db->person);
    EXPECT_EQ(d->billingAddress(), homeAddress());
    EXPECT_EQ(d->shippingContact(), db->organization);
    EXPECT_FALSE(context().hasChanges()) << "reading writes nothing";
    EXPECT_FALSE(d->nativeEstimate()->sendTo());

    // Any write, here an unrelated reference number, stores the parties that were read in. After
    // the save, the send-to is the billing person.
    d->setRecipientReferenceNumber(QStringLiteral("PO-12"));
    save();
    EXPECT_EQ(d->nativeEstimate()->sendTo(), db->person) << "the billing party of an invoice";

    // Once stored, the document's own parties stand whatever the job says later.
    setZvbrBillingContact(*db->opportunity, db->organization);
    // A fresh wrapper reads the stored billing person, not the organization the job now names.
    EXPECT_EQ(ZVBRDocument::initWithEstimate(d->nativeEstimate())->billingContact(), db->person);
}

TEST_F(DocumentPartiesTest, PrimaryPartyPrefersTheEstimatesSendTo)
{
    setZvbrPrimaryContact(*db->opportunity, db->organization);
    // The fixture's sample estimate has the person as its send-to, and that wins over the
    // organization that the job names as primary.
    auto quote = ZVBRDocument::initWithEstimate(db->estimate);
    EXPECT_EQ(quote->primaryContact(), db->person) << "the sample quote is sent to the person";

    // With no opportunity there is no job to fall back on, so every party reads empty and nothing
    // is put into objectData.
    auto loose = document(ZVBRDocument::Quote, false);
    EXPECT_FALSE(loose->primaryContact());
    EXPECT_FALSE(loose->objectData().contains("primaryContactStringID"));
    EXPECT_FALSE(loose->billingContact());
}

TEST_F(DocumentPartiesTest, ReadingThePartyKeepsATypedInRecipientAddress)
{
    setZvbrPrimaryContact(*db->opportunity, db->person);
    auto d = document(ZVBRDocument::Quote);
    // A typed-in recipient street keeps the job's primary party from bringing its default address
    // on read, while the party itself is still read.
    d->setCustomAddress(Role::Recipient, Field::Street, QStringLiteral("1 Site Road"));
    EXPECT_EQ(d->primaryContact(), db->person);
    EXPECT_EQ(d->customAddress(Role::Recipient, Field::Street), "1 Site Road");
    EXPECT_FALSE(d->recipientAddress());
}

TEST_F(DocumentPartiesTest, AttentionPersonsAndTheAccountingParty)
{
    auto order = document(ZVBRDocument::SupplierOrder);
    // For a supplier order, the accounting party is the primary contact (the supplier), not the
    // billing user contact, and the accounting attention person follows the primary attention
    // person.
    order->setPrimaryContact(db->organization);
    order->setBillingContact(db->userContact);
    order->setPrimaryAttentionToPerson(db->person);
    EXPECT_EQ(order->primaryAttentionToPerson(), db->person);
    EXPECT_EQ(order->accountingContact(), db->organization) << "the supplier";
    EXPECT_EQ(order->accountingAttentionToPerson(), db->person);

    auto invoice = document(ZVBRDocument::Invoice);
    // For an invoice, the accounting party and its attention person are the billing ones.
    invoice->setBillingContact(db->organization);
    invoice->setBillingAttentionToPerson(db->person);
    EXPECT_EQ(invoice->accountingContact(), db->organization);
    EXPECT_EQ(invoice->accountingAttentionToPerson(), db->person);
    // Clearing an attention person removes its key. The shipping attention person was never set
    // and reads empty.
    invoice->setBillingAttentionToPerson(nullptr);
    EXPECT_FALSE(invoice->objectData().contains("billingAttentionToPersonStringID"));
    EXPECT_FALSE(invoice->shippingAttentionToPerson());
}

TEST_F(DocumentPartiesTest, PartiesByKeyForTemplatesAndEditors)
{
    auto d = document(ZVBRDocument::PackingSlip);
    // Setting by key goes through the same party logic as the setter, so the packing slip's
    // send-to moves as well.
    EXPECT_TRUE(d->setValueForKey(KVC::wrap(db->organization), "shippingContact"));
    EXPECT_EQ(KVC::unwrap<DLPObject>(d->valueForKey("shippingContact")), db->organization);
    EXPECT_EQ(d->nativeEstimate()->sendTo(), db->organization);
    // The typed city is accepted and stored, but the printed shippingCity still comes from the
    // stored address that the party brought.
    EXPECT_TRUE(d->setValueForKey(QStringLiteral("Hobart"), "shippingCustomAddressCity"));
    EXPECT_EQ(d->valueForKey("shippingCity"), "Sydney") << "the stored address is printed";
    // setValueForKey returns false for a value of the wrong kind: an opportunity as a party, or an
    // organization as an attention person.
    EXPECT_FALSE(d->setValueForKey(KVC::wrap(db->opportunity), "shippingContact")) << "not a party";
    EXPECT_FALSE(d->setValueForKey(KVC::wrap(db->organization), "shippingAttentionToPerson")) << "not a person";
    EXPECT_EQ(d->valueForKey("emailRecipientString"), "") << "no e-mail address known";
}

// updateEstimateSendToValues resets each document's send-to to the party of its type.
TEST_F(DocumentPartiesTest, RepairPointsEverySendToAtItsParty)
{
    auto invoice = document(ZVBRDocument::Invoice);
    invoice->setBillingContact(db->organization);
    auto slip = document(ZVBRDocument::PackingSlip);
    slip->setShippingContact(db->person);
    // The send-to values are spoiled after the parties are set: the invoice points at the other
    // contact and the slip at none.
    invoice->nativeEstimate()->setSendTo(db->person);
    slip->nativeEstimate()->setSendTo(nullptr);
    auto odd = document(ZVBRDocument::Quote);
    // A type code outside the cases above, whose send-to must survive the repair unchanged.
    odd->setDocumentTypeCode(9);
    odd->nativeEstimate()->setSendTo(db->organization);
    save();

    ZVBRDocument::updateEstimateSendToValues();
    EXPECT_EQ(invoice->nativeEstimate()->sendTo(), db->organization);
    EXPECT_EQ(slip->nativeEstimate()->sendTo(), db->person);
    EXPECT_EQ(odd->nativeEstimate()->sendTo(), db->organization) << "unknown types are skipped";
    // The fixture's sample estimate keeps the person as its send-to.
    EXPECT_EQ(db->estimate->sendTo(), db->person);
}
