#pragma once

#include "ZVBRConfigurationRecord.h"

#include <QTextDocumentFragment>

// A framing system, glazing system, energy rating or bushfire attack level that a window job
// picks one of each, with notes. Kept in "ZVBRLumafenInstallationSystemData", keyed by the
// ID as decimal text; IDs run 0, 1, 2 …; never removed, only made inactive. Each record
// works on its own copy of the stored dictionary.
class ZVBRLumafenInstallationSystem : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *InstallationSystemDataKey = "ZVBRLumafenInstallationSystemData";

    static constexpr const char *FramingTypeCode = "framing";
    static constexpr const char *GlazingTypeCode = "glazing";
    static constexpr const char *EnergyTypeCode = "energy";
    static constexpr const char *BushfireTypeCode = "bushfire";

    ZVBRLumafenInstallationSystem();
    explicit ZVBRLumafenInstallationSystem(const QVariantMap &objectData);

    // The stored record under the ID (a number or its decimal text); nullptr when there is
    // none.
    static std::shared_ptr<ZVBRLumafenInstallationSystem> initForID(const QVariant &id);
    static std::shared_ptr<ZVBRLumafenInstallationSystem>
    installationSystemWithID(const QVariant &id);
    static qint64 nextInstallationSystemID();
    // Every stored record by name (inactive ones too); empty for an empty store.
    static QList<std::shared_ptr<ZVBRLumafenInstallationSystem>> allInstallationSystems();
    static QList<std::shared_ptr<ZVBRLumafenInstallationSystem>> activeInstallationSystems();
    static QList<std::shared_ptr<ZVBRLumafenInstallationSystem>>
    activeInstallationSystemsWithTypeCode(const QString &typeCode);

    std::optional<qint64> installationSystemID() const { return recordID(); }
    void setInstallationSystemID(std::optional<qint64> id) { setRecordID(id); }
    // A missing flag reads as inactive.
    bool active() const;
    void setActive(bool active);
    QString name() const;
    void setName(const QString &name);
    QString typeCode() const;
    void setTypeCode(const QString &typeCode);
    // "Framing", "Glazing", "Energy Rating", "Bushfire Attack Level"; any other code as it is.
    QString typeDisplayString() const;
    static QString typeDisplayStringForTypeCode(const QString &typeCode);

    // Kept as HTML: styling HTML cannot carry is lost. nullopt when none is stored; setting
    // nullopt removes it.
    std::optional<QTextDocumentFragment> generalNotes() const;
    void setGeneralNotes(const std::optional<QTextDocumentFragment> &notes);
    QString generalNotesHTMLString() const;
    QString energyRatingNotes() const;
    void setEnergyRatingNotes(const QString &notes);
    QString bushfireAttackLevelNotes() const;
    void setBushfireAttackLevelNotes(const QString &notes);

    // Gives the record the next ID when it has none and writes it into the store.
    [[nodiscard]] bool saveChanges();
};
