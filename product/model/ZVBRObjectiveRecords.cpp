/*
 * Builds the counterpart record for a project or an opportunity in the source record's own object
 * context, falling back to the signed-in helper context when the record has none. Each function
 * creates the new record, copies assignment, visibility and naming across, then saves the whole
 * context through the local save helper, which logs the error text. A failed save is tried once
 * more before the function gives up with nullptr.
 */
#include "ZVBRObjectiveRecords.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWUser.h"
#include "Logging.h"
#include "ZVBRHelper.h"

namespace {

// Saves every pending change in the context, not only the new record; on failure it logs the error
// text and answers false.
bool save(DLPObjectContext &context)
{
    QString error;
    if (context.saveChanges(&error))
        return true;
    HLOG(QStringLiteral("error: %1").arg(error));
    return false;
}

} // namespace

std::shared_ptr<GWOpportunity>
ZVBRObjectiveRecords::createOpportunityForProject(const std::shared_ptr<GWProject> &project)
{
    // The source's own context is preferred, so the new record and its link to the source live in
    // one context and go out in one save.
    DLPObjectContext *context = project && project->objectContext() ? project->objectContext()
                                                                     : ZVBRHelper::objectContext();
    if (!context || !project)
        return nullptr;
    auto opportunity = context->create<GWOpportunity>(QStringLiteral("Opportunity"));
    if (!opportunity)
        return nullptr;
    opportunity->addToProjects(project);
    opportunity->setAssignedTo(project->assignedTo());
    opportunity->setVisibilityPreset(project->visibilityPreset());
    opportunity->setName(QStringLiteral("Opportunity for %1").arg(project->name()));
    const QDateTime now = Clock::current().now();
    opportunity->setStartDate(now);
    opportunity->setDueDate(now);
    opportunity->setCompleteDate(now);
    opportunity->setOpportunityStateType(GWOpportunity::Won);
    opportunity->setProbability(Decimal(100));
    // Two tries in all; if both fail, each error is logged and the caller gets nullptr.
    if (!save(*context) && !save(*context))
        return nullptr;
    return opportunity;
}

std::shared_ptr<GWProject>
ZVBRObjectiveRecords::createProjectForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    DLPObjectContext *context = opportunity && opportunity->objectContext() ? opportunity->objectContext()
                                                                             : ZVBRHelper::objectContext();
    if (!context || !opportunity)
        return nullptr;
    auto project = context->create<GWProject>(QStringLiteral("Project"));
    if (!project)
        return nullptr;
    // The opportunity is marked won before the save, so that change is saved with the new project.
    opportunity->setOpportunityStateType(GWOpportunity::Won);
    project->setOpportunity(opportunity);
    project->setAssignedTo(opportunity->assignedTo());
    project->setVisibilityPreset(opportunity->visibilityPreset());
    project->setDetails(opportunity->details());
    project->setName(opportunity->name());
    // Every object linked to the opportunity is linked to the project too, within the same context
    // and the same save.
    for (const auto &linked : opportunity->linkedObjects())
        context->linkObject(project, linked);
    if (!save(*context) && !save(*context))
        return nullptr;
    return project;
}
