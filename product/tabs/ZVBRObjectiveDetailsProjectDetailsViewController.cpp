/*
 * Project pane of the Details tab, built on the shared record pane. It hands the base the
 * "statusCode" attribute, the six project statuses, the project category list and the
 * "dueDatePicker" outlet. On a rename it also keeps the linked opportunity's generated name in
 * step.
 */
#include "ZVBRObjectiveDetailsProjectDetailsViewController.h"

#include "GWOpportunity.h"
#include "GWProject.h"
#include "ViewController+ZVBR.h"

namespace {
// Titles and stored status codes in menu order; the shown status is found by matching
// statusString() against these titles.
ZVBRObjectiveDetailsRecordViewController::StatusItems projectStatuses()
{
    return {{QStringLiteral("New"), GWProject::New},
            {QStringLiteral("In Progress"), GWProject::InProgress},
            {QStringLiteral("Deferred"), GWProject::Deferred},
            {QStringLiteral("Cancelled"), GWProject::Cancelled},
            {QStringLiteral("Abandoned"), GWProject::Abandoned},
            {QStringLiteral("Done"), GWProject::Done}};
}
} // namespace

ZVBRObjectiveDetailsProjectDetailsViewController::ZVBRObjectiveDetailsProjectDetailsViewController(
    const std::shared_ptr<GWProject> &project)
    : ZVBRObjectiveDetailsRecordViewController(project, QStringLiteral("statusCode"), projectStatuses(),
                                               QStringLiteral("activeProjectCategories"),
                                               QStringLiteral("dueDatePicker"))
    , m_project(project)
{
    zvbrInitFromNIB(*this);
}

std::shared_ptr<ZVBRObjectiveDetailsProjectDetailsViewController>
ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(const std::shared_ptr<GWProject> &project)
{
    return project ? std::make_shared<ZVBRObjectiveDetailsProjectDetailsViewController>(project) : nullptr;
}

QString ZVBRObjectiveDetailsProjectDetailsViewController::statusString() const
{
    return m_project->statusString();
}

void ZVBRObjectiveDetailsProjectDetailsViewController::nameDidChange()
{
    // A project without an opportunity has no name to keep in step.
    const auto opportunity = m_project->opportunity();
    if (!opportunity)
        return;
    const QString prefix = QString::fromLatin1(OpportunityNamePrefix);
    const QString current = opportunity->name();
    // Example: renaming the project to "Roof" turns "Opportunity for Kitchen" into "Opportunity
    // for Roof", and an empty name also becomes "Opportunity for Roof", while "Big deal" stays
    // unchanged.
    if (current.isEmpty() || current.startsWith(prefix))
        opportunity->setName(prefix + m_project->name());
}
