/*
 * Checks how an opportunity's job settings are kept: one map per opportunity in the user defaults,
 * under ZVBROpportunityDataKey and keyed by the opportunity's primary key. The zvbr accessors
 * read, default and write that map. The fixture supplies the opportunity, person, organization and
 * project under test, and entry() reads the raw stored map so a test can check what was written,
 * not only what an accessor answers. The tests cover defaults stored on first read, a racing
 * writer, batch-stored currencies, keying an unsaved opportunity, party and address lookups,
 * project forwarding, linked-contact order and a context that cannot save.
 */
#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWGeoAddress.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "MCUserDefaults.h"
#include "SqlStore.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"

namespace {

class OpportunityCategoryTest : public PartiesFixture
{
protected:
    // Makes and saves an address for a party; the label ID is what the template-address lookup
    // matches against the labelled-billing preference, so tests give two addresses the same label
    // to see which one wins.
    std::shared_ptr<GWGeoAddress> address(const std::shared_ptr<GWContact> &person, const char *street, qint64 label)
    {
        auto made = context().create<GWGeoAddress>(QStringLiteral("GeoAddress"));
        made->setStreet(QString::fromLatin1(street));
        made->setLabelID(label);
        made->setContact(person);
        save();
        return made;
    }

    // Reads the fixture opportunity's raw entry straight from the defaults: the dictionary under
    // ZVBROpportunityDataKey, keyed by the primary key as decimal text. An opportunity with no
    // entry yields an empty map, so contains() tells a stored empty value from no value at all.
    QVariantMap entry() const
    {
        return defaults()
            .dictionaryForKey(QString::fromLatin1(ZVBROpportunityDataKey))
            .value(QString::number(db->opportunity->primaryKey()))
            .toMap();
    }
};

// Turns a missing address into a fixed word so a failed expectation prints something readable
// instead of comparing against a null pointer.
QString street(const std::shared_ptr<GWGeoAddress> &address)
{
    return address ? address->street() : QStringLiteral("(none)");
}

} // namespace

TEST_F(OpportunityCategoryTest, ClientOrderNumberIsStoredEmptyOnFirstRead)
{
    // The first read must both answer empty and store the key, which the next line checks in the
    // raw entry.
    EXPECT_EQ(zvbrClientOrderNumber(*db->opportunity), "");
    ASSERT_TRUE(entry().contains("clientOrderNumber"));
    EXPECT_EQ(entry().value("clientOrderNumber"), "");
    // An objective built for the opportunity reads the same stored empty value.
    EXPECT_EQ(ZVBRObjective::initForOpportunity(db->opportunity)->clientOrderNumber(), "");
    ASSERT_TRUE(setZvbrClientOrderNumber(*db->opportunity, QStringLiteral("A-1")));
    EXPECT_EQ(zvbrClientOrderNumber(*db->opportunity), "A-1");
}

// A job's default (no client order number yet, its currency, location or warehouse) is stored
// by the reader that found none. Another user may store a value between that reading and the
// write (here: while a screen's read snapshot still holds the job's settings as they were):
// theirs is kept and answered, never written over with the default.
TEST_F(OpportunityCategoryTest, ADefaultAReaderStoresNeverReplacesAValueAnotherUserStoredMeanwhile)
{
    // A second context on the same database stands in for the other user; it holds its own copy of
    // the fixture opportunity, found by the same primary key.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto theirs = std::dynamic_pointer_cast<GWOpportunity>(
        other->objectForEntityNamed(QStringLiteral("Opportunity"), db->opportunity->primaryKeyValue()));
    ASSERT_TRUE(theirs);
    {
        const MCUserDefaults::ReadSnapshot snapshot(defaults());
        // Inside the snapshot both keys still read as absent, so the reads below are the ones that
        // would store the defaults.
        EXPECT_FALSE(zvbrObjectData(*db->opportunity).contains("clientOrderNumber"));
        EXPECT_FALSE(zvbrObjectData(*db->opportunity).contains("salesCurrencyCode"));
        // The other user's writes land after the snapshot was taken and before this context's
        // first read.
        ASSERT_TRUE(setZvbrClientOrderNumber(*theirs, QStringLiteral("PO-5")));
        ASSERT_TRUE(setZvbrSalesCurrencyCode(*theirs, QStringLiteral("USD")));

        // The reader must answer the other user's values, not the empty default it would have
        // stored from its stale view.
        EXPECT_EQ(zvbrClientOrderNumber(*db->opportunity), "PO-5");
        EXPECT_EQ(zvbrSalesCurrencyCode(*db->opportunity), "USD");
    }
    // Once the snapshot is gone, the stored entry still holds the other user's values.
    EXPECT_EQ(entry().value("clientOrderNumber"), "PO-5");
    EXPECT_EQ(entry().value("salesCurrencyCode"), "USD");
    EXPECT_EQ(zvbrClientOrderNumber(*theirs), "PO-5");
}

TEST_F(OpportunityCategoryTest, EntriesOfOtherOpportunitiesAreKept)
{
    // A second saved opportunity, so the dictionary must end with two entries and neither write
    // may drop the other.
    auto other = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    save();
    ASSERT_TRUE(setZvbrSalesCurrencyCode(*other, QStringLiteral("USD")));
    ASSERT_TRUE(setZvbrClientOrderNumber(*db->opportunity, QStringLiteral("A-1")));
    EXPECT_EQ(zvbrSalesCurrencyCode(*other), "USD");
    // The fixture opportunity never had a currency set; reading it answers the default, here AUD.
    EXPECT_EQ(zvbrSalesCurrencyCode(*db->opportunity), "AUD");
    EXPECT_EQ(defaults().dictionaryForKey(QString::fromLatin1(ZVBROpportunityDataKey)).size(), 2);
}

// Many jobs' default currency stored at once: a job with a currency, or with other settings,
// keeps them; one never saved is left alone; nothing is written when each has its currency.
TEST_F(OpportunityCategoryTest, DefaultSalesCurrenciesAreStoredForManyJobsAtOnce)
{
    // Four saved or unsaved jobs plus a null pointer go into one batch: one with a currency, one
    // with another setting, one blank, one unsaved.
    auto chosen = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    auto blank = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    save();
    ASSERT_TRUE(setZvbrSalesCurrencyCode(*chosen, QStringLiteral("USD")));
    ASSERT_TRUE(setZvbrClientOrderNumber(*db->opportunity, QStringLiteral("A-1")));
    auto unsaved = context().create<GWOpportunity>(QStringLiteral("Opportunity"));

    // The null entry is skipped rather than failing the batch.
    ASSERT_TRUE(zvbrStoreDefaultSalesCurrencyCodes({db->opportunity, chosen, blank, unsaved, nullptr}));
    EXPECT_EQ(zvbrObjectData(*chosen).value("salesCurrencyCode"), "USD");
    EXPECT_EQ(zvbrObjectData(*blank).value("salesCurrencyCode"), "AUD");
    EXPECT_EQ(entry().value("salesCurrencyCode"), "AUD");
    // Storing the currency adds to the existing entry; the client order number set earlier
    // survives.
    EXPECT_EQ(entry().value("clientOrderNumber"), "A-1");
    EXPECT_FALSE(unsaved->hasPrimaryKey()) << "a job never saved is not saved to store its currency";

    SqlStore &store = context().store();
    // Counting statements proves the second batch costs one read and no write, because every job
    // already has its currency.
    store.setCountsStatements(true);
    ASSERT_TRUE(zvbrStoreDefaultSalesCurrencyCodes({db->opportunity, chosen, blank}));
    EXPECT_EQ(store.statementCount(), 1) << "the settings read once, nothing written";
    store.setCountsStatements(false);
}

TEST_F(OpportunityCategoryTest, NewOpportunityIsSavedToKeyItsEntry)
{
    auto fresh = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    // An opportunity without a primary key has no entry to read, so its data reads empty.
    EXPECT_TRUE(zvbrObjectData(*fresh).isEmpty()) << "no ID, no entry";
    // Setting a setting is what saves the opportunity, so that it gets a key for its entry.
    setZvbrPrimaryContact(*fresh, db->person);
    EXPECT_TRUE(fresh->hasPrimaryKey());
    EXPECT_EQ(zvbrPrimaryContact(*fresh), db->person);
}

TEST_F(OpportunityCategoryTest, PrimaryContactOrgIsTheOrganisationOfThePrimaryParty)
{
    auto loner = context().create<GWContact>(QStringLiteral("Contact"));
    loner->setFirstName(QStringLiteral("Lone"));
    save();
    // Each case sets the primary party and expects the organisation behind it: an organisation
    // stands for itself, a person gives their organisation, a person without one gives none, and
    // no party gives none.
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> primary;
        std::shared_ptr<DLPObject> expected;
    } cases[] = {
        {"organisation", db->organization, db->organization},
        {"person of an organisation", db->person, db->organization},
        {"person without organisation", loner, nullptr},
        {"no party", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        setZvbrPrimaryContact(*db->opportunity, c.primary);
        EXPECT_EQ(zvbrPrimaryContactOrg(*db->opportunity), c.expected) << c.name;
    }
}

TEST_F(OpportunityCategoryTest, TemplateAddressPrefersChosenThenLabelledThenDefault)
{
    // The billing party is the fixture person, whose default address is the fixture's street.
    setZvbrBillingContact(*db->opportunity, db->person);
    const auto first = address(db->person, "First labelled", 7);
    const auto second = address(db->person, "Second labelled", 7);
    // With no label preference set, the person's default address is used even though two labelled
    // ones exist.
    EXPECT_EQ(street(zvbrBillingGeoAddressForTemplate(*db->opportunity)), "12 Ocean Street") << "no label: default";

    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("geoAddressLabelBilling"), qint64(7)));
    // Both addresses carry label 7; the later-made one is expected to win.
    EXPECT_EQ(street(zvbrBillingGeoAddressForTemplate(*db->opportunity)), "Second labelled") << "the last labelled";
    // No primary party has been set, so the primary template address is none.
    EXPECT_EQ(street(zvbrPrimaryGeoAddressForTemplate(*db->opportunity)), "(none)") << "no primary party";

    setZvbrBillingGeoAddress(*db->opportunity, first);
    EXPECT_EQ(street(zvbrBillingGeoAddressForTemplate(*db->opportunity)), "First labelled") << "the chosen one";
    // A chosen address is stored in the entry by its primary key.
    EXPECT_EQ(entry().value("billingGeoAddressID").toLongLong(), first->primaryKey());

    // Label 99 matches no address, and clearing the choice removes its key, so the lookup falls
    // back to the default address.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("geoAddressLabelBilling"), qint64(99)));
    setZvbrBillingGeoAddress(*db->opportunity, nullptr);
    EXPECT_FALSE(entry().contains("billingGeoAddressID"));
    EXPECT_EQ(street(zvbrBillingGeoAddressForTemplate(*db->opportunity)), "12 Ocean Street") << "no address with that label";

    // A chosen address deleted since reads as none.
    setZvbrShippingGeoAddress(*db->opportunity, second);
    // Deleting a chosen address leaves its ID in the entry; the read must still answer none.
    context().deleteObject(second, true);
    save();
    EXPECT_FALSE(zvbrShippingGeoAddress(*db->opportunity));
}

TEST_F(OpportunityCategoryTest, ProjectForwardsPartiesToItsOpportunityOnly)
{
    // A project with an opportunity stores its parties under that opportunity, so both read the
    // same value.
    setZvbrPrimaryContact(*db->project, db->organization);
    EXPECT_EQ(zvbrPrimaryContact(*db->opportunity), db->organization);
    EXPECT_EQ(zvbrPrimaryContact(*db->project), db->organization);

    auto alone = context().create<GWProject>(QStringLiteral("Project"));
    save();
    // A project without an opportunity ignores these setters rather than making an opportunity to
    // hold them.
    setZvbrPrimaryContact(*alone, db->person);
    setZvbrBillingContact(*alone, db->person);
    EXPECT_FALSE(zvbrPrimaryContact(*alone));
    EXPECT_FALSE(alone->opportunity()) << "no opportunity is made";
    // Only the fixture's opportunity exists afterwards.
    EXPECT_EQ(context().objects<GWOpportunity>(QStringLiteral("Opportunity")).size(), 1);
}

TEST_F(OpportunityCategoryTest, StatusLinkedContactsAndCreatedProject)
{
    // Linking the organisation to the project, next to the person already linked, gives two linked
    // contacts, listed by name.
    context().linkObject(db->project, db->organization);
    save();
    EXPECT_EQ(zvbrStatusString(*db->opportunity), "Open");
    EXPECT_EQ(zvbrStatusString(*db->project), "In Progress");
    QStringList names;
    for (const auto &record : zvbrLinkedContacts(*db->project))
        names << record->valueForKey("name").toString();
    EXPECT_EQ(names, QStringList({"Grace Hopper", "Hopper Widgets Ltd"}));

    auto bare = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    bare->setName(QStringLiteral("Pergola"));
    save();
    // Making a project from an opportunity copies its name, links the two and marks the
    // opportunity won.
    const auto project = zvbrCreateProject(*bare);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->opportunity(), bare);
    EXPECT_EQ(project->name(), "Pergola");
    EXPECT_EQ(bare->opportunityStateType(), GWOpportunity::Won);
}

// The recipient pop-up and the Contacts pane list these: in the order of the language, as the
// product lists are, not by character codes ("adam" after "Zoë", "Émile" after both).
TEST_F(OpportunityCategoryTest, LinkedContactsInTheLanguagesOrder)
{
    auto opportunity = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    opportunity->setName(QStringLiteral("Kiosk"));
    QList<DLPObjectPtr> parties;
    // The names mix case, accents, a decomposed e with combining diaeresis and Greek, so a sort by
    // character codes would give a different order.
    for (const QString &name : {QStringLiteral("Zoë"), QStringLiteral("adam"), QStringLiteral("Émile"),
                                QStringLiteral("Ζωή"), QStringLiteral("Zoe\u0308 Ab")}) {
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setFirstName(name);
        parties << person;
    }
    auto organization = context().create<GWOrganization>(QStringLiteral("Organization"));
    organization->setName(QStringLiteral("Ölmez GmbH"));
    parties << organization;
    save();
    for (const auto &party : parties)
        ASSERT_TRUE(context().linkObject(party, opportunity));
    save();

    QStringList names;
    for (const auto &record : zvbrLinkedContacts(*opportunity))
        names << record->valueForKey("name").toString();
    // The decomposed form sorts right after its precomposed twin, and Greek after all Latin names.
    EXPECT_EQ(names, QStringList({QStringLiteral("adam"), QStringLiteral("Émile"), QStringLiteral("Ölmez GmbH"),
                                  QStringLiteral("Zoë"), QStringLiteral("Zoe\u0308 Ab"), QStringLiteral("Ζωή")}));
}

TEST_F(OpportunityCategoryTest, OpportunityThatCannotBeSavedGetsNoEntryAndLosesNothing)
{
    // Another user deletes the person this context still holds a change for, so every save
    // here fails until that change is dropped.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    auto theirs = other->objectForEntityNamed(QStringLiteral("Contact"), db->person->primaryKeyValue());
    ASSERT_TRUE(theirs);
    // The other context deletes the person and saves, so this context's pending title change
    // refers to a row that is gone.
    other->deleteObject(theirs, true);
    ASSERT_TRUE(other->saveChanges());
    db->person->setTitle(QStringLiteral("Dr"));

    auto fresh = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    fresh->setName(QStringLiteral("Unsaved"));
    // Setting data needs a saved key; the save fails, so the call reports failure and nothing is
    // stored.
    EXPECT_FALSE(setZvbrObjectData(*fresh, {{"clientOrderNumber", "X-1"}}));
    EXPECT_FALSE(fresh->hasPrimaryKey());
    // The failed save must not discard the new opportunity: it stays inserted for a later save.
    EXPECT_TRUE(fresh->isInserted()) << "still pending, not dropped";
    EXPECT_TRUE(defaults().dictionaryForKey(QString::fromLatin1(ZVBROpportunityDataKey)).isEmpty());

    // Dropping the pending changes lets the fixture save again after this test.
    context().revertChanges();
}
