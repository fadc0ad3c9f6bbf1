/*
 * Tests the stored settings records for window quoting: installation systems and contract
 * exclusions. Each kind is kept as one dictionary in the user defaults, keyed by its numeric ID
 * written as a string. The helpers do three jobs: save a system in one call, reduce a listing to
 * its names so order and duplicates can be compared, and read the raw stored dictionary so a test
 * can see what reached the store. The first tests expect an empty store whose next ID is 0, so
 * each test needs a fresh store from ProductFixture.
 */
#include "ProductFixture.h"

#include "MCUserDefaults.h"
#include "ZVBRHelper.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRProductGrouping.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

using LumafenRecordsTest = ProductFixture;

// Builds, saves and returns a system; a failed save is reported but the system is still returned,
// so callers that depend on the save check its ID or the listing afterwards.
std::shared_ptr<ZVBRLumafenInstallationSystem> addSystem(const QString &name, const char *typeCode,
                                                         bool active = true)
{
    auto system = std::make_shared<ZVBRLumafenInstallationSystem>();
    system->setName(name);
    system->setTypeCode(QString::fromLatin1(typeCode));
    system->setActive(active);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(system->saveChanges());
    return system;
}

// Works on any list of records with name() and keeps the order the listing returned, so tests
// compare sort order and duplicates; two saved "Timber" systems give two entries.
QStringList names(const auto &records)
{
    QStringList result;
    for (const auto &record : records)
        result << record->name();
    return result;
}

// Reads the whole dictionary under key straight from user defaults, past the record classes, so a
// test sees the stored form: its keys are IDs as strings, such as "0" and "1".
QVariantMap storedDictionary(const char *key)
{
    return ZVBRHelper::mcUserDefaults()->dictionaryForKey(QString::fromLatin1(key));
}

} // namespace

// IDs are given out in save order from 0, and saving an existing record again keeps its ID rather
// than taking a new one.
TEST_F(LumafenRecordsTest, InstallationSystemsGetDenseIDsAndKeepThemWhenSavedAgain)
{
    EXPECT_EQ(ZVBRLumafenInstallationSystem::nextInstallationSystemID(), 0);
    EXPECT_TRUE(ZVBRLumafenInstallationSystem::allInstallationSystems().isEmpty());
    auto first = addSystem(QStringLiteral("Series 400"), "framing");
    auto second = addSystem(QStringLiteral("Low-E"), "glazing");
    EXPECT_EQ(first->installationSystemID(), 0);
    EXPECT_EQ(second->installationSystemID(), 1);

    // Renaming and resaving must overwrite entry "0" rather than add a third entry, so the store
    // still holds only the keys "0" and "1" and the next ID stays 2.
    first->setName(QStringLiteral("Series 450"));
    ASSERT_TRUE(first->saveChanges());
    EXPECT_EQ(first->installationSystemID(), 0);
    EXPECT_EQ(storedDictionary(ZVBRLumafenInstallationSystem::InstallationSystemDataKey).keys(),
              (QStringList {"0", "1"}));
    EXPECT_EQ(ZVBRLumafenInstallationSystem::nextInstallationSystemID(), 2);

    // Looked up afresh by ID, so the checks cover what was stored rather than the object in
    // memory.
    auto read = ZVBRLumafenInstallationSystem::installationSystemWithID(QStringLiteral("0"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name(), "Series 450");
    EXPECT_EQ(read->typeCode(), "framing");
    EXPECT_TRUE(read->active());
    // An ID never given out and an invalid QVariant both yield nullptr, not an empty record.
    EXPECT_EQ(ZVBRLumafenInstallationSystem::initForID(7), nullptr);
    EXPECT_EQ(ZVBRLumafenInstallationSystem::initForID(QVariant()), nullptr);
}

// The full listing sorts by name, so Aluminium comes first though saved third, and it keeps both
// same-name records; the active listing drops the inactive Aluminium, the type filter then keeps
// only framing, and an unused type code gives an empty list.
TEST_F(LumafenRecordsTest, InstallationSystemListsByNameAndFiltersActiveAndType)
{
    addSystem(QStringLiteral("Timber"), "framing");
    addSystem(QStringLiteral("BAL-29"), "bushfire");
    addSystem(QStringLiteral("Aluminium"), "framing", false);
    addSystem(QStringLiteral("Timber"), "framing"); // a second of the same name
    addSystem(QStringLiteral("Double"), "glazing");

    EXPECT_EQ(names(ZVBRLumafenInstallationSystem::allInstallationSystems()),
              (QStringList {"Aluminium", "BAL-29", "Double", "Timber", "Timber"}));
    EXPECT_EQ(names(ZVBRLumafenInstallationSystem::activeInstallationSystems()),
              (QStringList {"BAL-29", "Double", "Timber", "Timber"}));
    EXPECT_EQ(
        names(ZVBRLumafenInstallationSystem::activeInstallationSystemsWithTypeCode("framing")),
        (QStringList {"Timber", "Timber"}));
    EXPECT_TRUE(
        ZVBRLumafenInstallationSystem::activeInstallationSystemsWithTypeCode("energy").isEmpty());
}

TEST_F(LumafenRecordsTest, MissingActiveFlagReadsInactiveAndNilStringsRemoveTheirKeys)
{
    // A record built from a raw dictionary with no active key reads as inactive.
    ZVBRLumafenInstallationSystem system(QVariantMap {{"name", "Legacy"}});
    EXPECT_FALSE(system.active());
    system.setEnergyRatingNotes(QStringLiteral("6 stars"));
    system.setBushfireAttackLevelNotes(QStringLiteral("BAL-40 tested"));
    EXPECT_EQ(system.energyRatingNotes(), "6 stars");
    // Setting a null string removes that key from objectData instead of storing an empty value,
    // and clearing one notes field leaves the other as it was.
    system.setEnergyRatingNotes(QString());
    system.setName(QString());
    EXPECT_FALSE(system.objectData().contains("energyRatingNotes"));
    EXPECT_FALSE(system.objectData().contains("name"));
    EXPECT_EQ(system.bushfireAttackLevelNotes(), "BAL-40 tested");
}

// Known type codes map to fixed titles; an unknown code such as "acoustic" comes back unchanged as
// its own title, and an empty code gives an empty title.
TEST_F(LumafenRecordsTest, TypeCodesHaveTitles)
{
    const struct
    {
        const char *code;
        const char *title;
    } cases[] = {
        {"framing", "Framing"},      {"glazing", "Glazing"},
        {"energy", "Energy Rating"}, {"bushfire", "Bushfire Attack Level"},
        {"acoustic", "acoustic"},    {"", ""},
    };
    for (const auto &c : cases) {
        ZVBRLumafenInstallationSystem system;
        system.setTypeCode(QString::fromLatin1(c.code));
        EXPECT_EQ(system.typeDisplayString(), QString::fromLatin1(c.title)) << c.code;
    }
}

// A name the stored dictionary cannot carry (text XML has no form for) is refused: saved, it
// would either come back changed or leave the whole store unreadable, and the next record
// saved would then be written over every other one.
TEST_F(LumafenRecordsTest, ANameTheStoreCannotHoldIsRefusedAndTheOtherRecordsStay)
{
    // One saved record first, so each refusal can be checked against a listing that must still
    // hold exactly that one.
    addSystem(QStringLiteral("Series 400"), "framing");
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"half an emoji", QStringLiteral("Series ") + QChar(0xD83D)},
        {"vertical tab pasted from a word processor", QStringLiteral("Series\u000B500")},
        {"control character", QStringLiteral("Series\u0001600")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto refused = std::make_shared<ZVBRLumafenInstallationSystem>();
        refused->setName(c.text);
        refused->setTypeCode(QStringLiteral("framing"));
        refused->setActive(true);
        // The refusal shows as saveChanges returning false, and the unchanged listing shows
        // nothing partial was written.
        EXPECT_FALSE(refused->saveChanges());
        EXPECT_EQ(names(ZVBRLumafenInstallationSystem::allInstallationSystems()),
                  QStringList {"Series 400"});
    }
    // The refused saves used up no ID: the next good save gets 1, right after the one existing
    // record, and both records list.
    auto later = addSystem(QStringLiteral("Series 700"), "framing");
    EXPECT_EQ(later->installationSystemID(), 1);
    EXPECT_EQ(names(ZVBRLumafenInstallationSystem::allInstallationSystems()),
              (QStringList {"Series 400", "Series 700"}));
}

// General notes are kept as HTML; a fragment with a bold run and a non-ASCII dash must read back
// with the same plain text and keep the bold as a font-weight style.
TEST_F(LumafenRecordsTest, GeneralNotesRoundTripAsHTML)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Thermally broken "), bold);
    cursor.insertText(QStringLiteral("frames — 5 mm glass"), QTextCharFormat());

    auto system = addSystem(QStringLiteral("Series 400"), "framing");
    // generalNotes is optional, so a new system has no fragment at all rather than an empty one.
    EXPECT_FALSE(system->generalNotes());
    system->setGeneralNotes(QTextDocumentFragment(&document));
    ASSERT_TRUE(system->saveChanges());

    auto read
        = ZVBRLumafenInstallationSystem::installationSystemWithID(*system->installationSystemID());
    ASSERT_TRUE(read->generalNotes());
    QTextDocument back;
    QTextCursor(&back).insertFragment(*read->generalNotes());
    EXPECT_EQ(back.toPlainText(), "Thermally broken frames — 5 mm glass");
    EXPECT_TRUE(read->generalNotesHTMLString().contains("font-weight")) << "bold survives as HTML";

    // Passing nullopt removes the HTML key from objectData, as the null-string setters do.
    read->setGeneralNotes(std::nullopt);
    EXPECT_FALSE(read->objectData().contains("generalNotesHTMLString"));
}

// Exclusions follow the same scheme as systems: IDs from 0 in save order, listings sorted by name,
// and an active flag that is false unless set, so "Asbestos removal" lists only among all
// exclusions.
TEST_F(LumafenRecordsTest, ContractExclusionsStoreAndListLikeInstallationSystems)
{
    EXPECT_EQ(ZVBRLumafenContractExclusion::nextExclusionID(), 0);
    ZVBRLumafenContractExclusion scaffolding;
    scaffolding.setName(QStringLiteral("Scaffolding"));
    scaffolding.setActive(true);
    ASSERT_TRUE(scaffolding.saveChanges());
    ZVBRLumafenContractExclusion blinds;
    blinds.setName(QStringLiteral("Blinds"));
    blinds.setActive(true);
    ASSERT_TRUE(blinds.saveChanges());
    ZVBRLumafenContractExclusion retired;
    retired.setName(QStringLiteral("Asbestos removal"));
    ASSERT_TRUE(retired.saveChanges());

    EXPECT_EQ(scaffolding.exclusionID(), 0);
    EXPECT_EQ(blinds.exclusionID(), 1);
    EXPECT_EQ(retired.exclusionID(), 2);
    EXPECT_EQ(names(ZVBRLumafenContractExclusion::allExclusions()),
              (QStringList {"Asbestos removal", "Blinds", "Scaffolding"}));
    EXPECT_EQ(names(ZVBRLumafenContractExclusion::activeExclusions()),
              (QStringList {"Blinds", "Scaffolding"}));

    // Deactivating and resaving replaces entry 1 in place: the stored dictionary still has 3
    // entries, the active listing loses Blinds, and ID 1 reads back inactive.
    blinds.setActive(false);
    ASSERT_TRUE(blinds.saveChanges());
    EXPECT_EQ(storedDictionary(ZVBRLumafenContractExclusion::ContractExclusionDataKey).size(), 3);
    EXPECT_EQ(names(ZVBRLumafenContractExclusion::activeExclusions()),
              (QStringList {"Scaffolding"}));
    EXPECT_FALSE(ZVBRLumafenContractExclusion::exclusionWithID(1)->active());
    // ID 3 was never given out, so it reads nullptr.
    EXPECT_EQ(ZVBRLumafenContractExclusion::exclusionWithID(3), nullptr);
}

// An exclusion links to a product grouping by ID; productGrouping resolves that ID only while the
// grouping is active, and the stored ID does not depend on it.
TEST_F(LumafenRecordsTest, ExclusionGroupingOnlyWhileTheGroupingIsActive)
{
    auto grouping = std::make_shared<ZVBRProductGrouping>();
    grouping->setName(QStringLiteral("Blinds"));
    ZVBRLumafenContractExclusion exclusion;
    EXPECT_EQ(exclusion.productGrouping(), nullptr);

    // Linking an unsaved grouping saves it first, so that there is an ID to store.
    exclusion.setProductGrouping(grouping);
    ASSERT_TRUE(grouping->groupingID()) << "an unsaved grouping is saved first";
    EXPECT_EQ(exclusion.productGroupingID(), grouping->groupingID());
    ASSERT_NE(exclusion.productGrouping(), nullptr);
    EXPECT_EQ(exclusion.productGrouping()->name(), "Blinds");

    // Once the grouping is saved as inactive, the link reads nullptr while productGroupingID keeps
    // its value.
    grouping->setActive(false);
    ASSERT_TRUE(grouping->saveChanges());
    EXPECT_EQ(exclusion.productGrouping(), nullptr);
    EXPECT_EQ(exclusion.productGroupingID(), grouping->groupingID());

    // An ID with no grouping behind it also reads nullptr, and linking nullptr removes the ID key
    // from the data.
    exclusion.setProductGroupingID(41);
    EXPECT_EQ(exclusion.productGrouping(), nullptr) << "no such grouping";
    exclusion.setProductGrouping(nullptr);
    EXPECT_FALSE(exclusion.objectData().contains("productGroupingID"));
}
