#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class DLPObjectContext;
class GWCategory;
class MCUserDefaults;
class ZVBRMCUserDefaultsCachedDictionary;

// Typed access to the timed-activity settings and the create-PDF template options, for the
// database signed in when it was made. The shared instance is dropped at sign-off.
class ZVBRDefaults
{
public:
    static constexpr const char *AllowTasksKey = "ZVBRTimedActivityAllowTasks";
    static constexpr const char *AllowTimeblocksKey = "ZVBRTimedActivityAllowTimeblocks";
    static constexpr const char *RoundingMinutesKey = "ZVBRTimedActivityRoundingMinutes";
    static constexpr const char *CategoryStatusesKey = "ZVBRTimedActivityCategoryStatuses";
    static constexpr const char *TemplateOptionsKey = "ZVBRDocumentTemplateOptionsData";
    static constexpr unsigned DefaultCategoryStatus = 3;

    // Made on first use after a sign-in; nullptr while signed off.
    static ZVBRDefaults *sharedDefaults();
    explicit ZVBRDefaults(DLPObjectContext *context);
    ~ZVBRDefaults();

    DLPObjectContext *objectContext() const { return m_context; }
    MCUserDefaults *mcDefs() const;

    // Each setter stores at once; false when it could not be stored (signed off, or the
    // database refused), and the value read stays the one stored before.
    bool allowTasksAsTimedActivities() const;
    [[nodiscard]] bool setAllowTasksAsTimedActivities(bool allow);
    bool allowTimeblocksAsTimedActivities() const;
    [[nodiscard]] bool setAllowTimeblocksAsTimedActivities(bool allow);
    // Minutes to round activity times to; 0 or nothing stored reads as 1.
    int timedActivityRoundingMinutes() const;
    [[nodiscard]] bool setTimedActivityRoundingMinutes(int minutes);

    // Host categories usable for timed activities (none without a fetch when neither
    // tasks nor appointments are allowed).
    QList<std::shared_ptr<GWCategory>> availableTimedActivityCategories() const;
    // The qualifier used for that fetch; empty when no fetch is made.
    QString availableTimedActivityCategoriesQualifier() const;
    unsigned timedActivityStatusForCategory(const GWCategory &category);
    [[nodiscard]] bool setTimedActivityStatusForCategory(unsigned status, const GWCategory &category);
    ZVBRMCUserDefaultsCachedDictionary &timedActivityCategoryStatuses() { return *m_categoryStatuses; }

    QVariant templateOptionDataForReportWrapperName(const QString &name) const;
    [[nodiscard]] bool setTemplateOptionDataForReportWrapperName(const QVariant &data, const QString &name);

private:
    DLPObjectContext *m_context = nullptr;
    std::shared_ptr<ZVBRMCUserDefaultsCachedDictionary> m_categoryStatuses;
};
