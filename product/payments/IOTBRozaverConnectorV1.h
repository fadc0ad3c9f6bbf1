#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DLPObject;

// What the Time & Budget plug-in asks of an invoicing connector (first version of its
// protocol): the button title, whether an activity is invoiced, and invoicing several
// activities of a project or opportunity at once.
class IOTBRozaverConnectorV1
{
public:
    using ActivityList = QList<std::shared_ptr<DLPObject>>;

    virtual ~IOTBRozaverConnectorV1() = default;
    virtual QString invoiceActivitiesButtonTitle() const = 0;
    virtual bool isActivityInvoiced(const std::shared_ptr<DLPObject> &activity) const = 0;
    virtual bool supportsInvoicingForActivitiesRelatedToObjectWithEntityNamed(
        const QString &entityName) const = 0;
    // The completion gets the activities that were invoiced; it is not called on cancel.
    virtual void invoiceActivities(const ActivityList &activities,
                                   const std::shared_ptr<DLPObject> &relatedObject,
                                   std::function<void(const ActivityList &invoiced)> completion)
        = 0;
};
