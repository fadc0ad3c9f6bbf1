#pragma once

#include "IOTBRozaverConnectorV2.h"
#include "ZVBRPreferenceItem.h"

#include <QObject>
#include <optional>

class GWConnectorMap;
class ZVBRProductService;

// This program's invoicing connector, handed to the Time & Budget plug-in at launch: it
// answers the plug-in's protocol calls, opens the invoicing sheet, marks activities as
// invoiced and finds the service an activity is billed as from the service mappings.
//
// The Time & Budget plug-in is found by its class name in the class registry; the object the
// registry makes for that name is its shared object, which takes the connector through its
// invokable setRozaverConnector(QObject *).
class ZVBRTimeAndBudgetAdapter : public QObject, public IOTBRozaverConnectorV2
{
    Q_OBJECT
public:
    static constexpr const char *MarkerAppName = "Vendamo";
    static constexpr const char *MarkerEntityType = "IOTBLineItem";
    static constexpr const char *UserMappingKey = "ZVBRTimeAndBudgetUserServiceMappingData";
    static constexpr const char *TaskMappingKey = "ZVBRTimeAndBudgetTaskServiceMappingData";
    static constexpr const char *TimeblockMappingKey = "ZVBRTimeAndBudgetTimeblockServiceMappingData";
    static constexpr const char *ProceedsModeKey = "IOTBProceedsMode";

    // nullptr when the Time & Budget plug-in is not there. When its shared object takes a
    // connector, the adapter is handed to it and the adapter's defaults are registered.
    static std::unique_ptr<ZVBRTimeAndBudgetAdapter> create();

    QString invoiceActivitiesButtonTitle() const override;
    bool isActivityInvoiced(const std::shared_ptr<DLPObject> &activity) const override;
    bool supportsInvoicingForActivitiesRelatedToObjectWithEntityNamed(const QString &entityName) const override;
    void invoiceActivities(const ActivityList &activities, const std::shared_ptr<DLPObject> &relatedObject,
                           std::function<void(const ActivityList &invoiced)> completion) override;
    // Not saved: the caller saves the object context.
    void invoiceActivitiy(const std::shared_ptr<DLPObject> &activity, const std::shared_ptr<DLPObject> &relatedObject,
                          std::function<void(bool invoiced)> completion) override;
    void removeInvoiceFromActivitiy(const std::shared_ptr<DLPObject> &activity, const std::shared_ptr<DLPObject> &relatedObject,
                                    std::function<void(bool removed)> completion) override;

    // Inside an action of the activity's context (performAsOneTransaction): holds the
    // activity's invoicing for this user until the action ends and reads its invoiced markers
    // as stored, so that a marker another user saved meanwhile counts. Whether it is invoiced;
    // nullopt with an error when the lock cannot be taken. Users lock activities in the order
    // of their reference identifiers.
    static std::optional<bool> lockInvoicing(const std::shared_ptr<DLPObject> &activity, QString *error = nullptr);

    // The activity's invoiced marker; made on it (not saved) when missing and `create`.
    static std::shared_ptr<GWConnectorMap> connectorMapForActivity(const std::shared_ptr<DLPObject> &activity,
                                                                   bool createIfNeccessary);
    // The service mapped for the activity's owner ("IOTBProceedsMode" other than 1) or for
    // its category (1); nullptr for expense notes and unmapped activities.
    static std::shared_ptr<ZVBRProductService> productServiceForActivity(const std::shared_ptr<DLPObject> &activity);
    static QString accountCodeForActivity(const std::shared_ptr<DLPObject> &) { return {}; }
    static QString itemCodeForActivity(const std::shared_ptr<DLPObject> &) { return {}; }
    static QString errorDomain() { return QStringLiteral("ZVBRTimeAndBudgetAdapter"); }

    // A new list of one group "ZVBR_TimeAndBudgetGroup", "Time&Budget Integration Settings",
    // with the panel "Service Mappings".
    static QList<ZVBRPreferenceItemPtr> preferenceItems();
    static constexpr const char *ServiceMappingPanelClass = "ZVBRTimeAndBudgetServiceMappingPreferenceViewController";

    // The invoicing sheet, installed by the screens: it runs for the activities and calls back
    // with its result (1 invoiced, 0 cancelled) and the activities it invoiced.
    using InvoicingSheetPresenter =
        std::function<void(const ActivityList &activities, const std::shared_ptr<DLPObject> &relatedObject,
                           IOTBRozaverConnectorV2 &connector,
                           std::function<void(qint64 result, const ActivityList &invoiced)> completion)>;
    static void setInvoicingSheetPresenter(InvoicingSheetPresenter presenter);

private:
    // Finds or makes the activity's marker under its lock; whether it has one, nullopt with
    // the error when the database refused.
    [[nodiscard]] static std::optional<bool> markInvoiced(const std::shared_ptr<DLPObject> &activity, QString *error);
    // Deletes every marker of the activity, stored ones read under its lock; false with the
    // error when the database refused (nothing is taken away then).
    [[nodiscard]] static bool removeMarkers(const std::shared_ptr<DLPObject> &activity, QString *error);
};
