#pragma once

#include <memory>

class GWOpportunity;
class GWProject;

// Making the missing half of a job: an opportunity for a project that has none, or a project
// for an opportunity. Both records are saved at once.
class ZVBRObjectiveRecords
{
public:
    // "Opportunity for <project name>", won, starting and ending now, probability 100,
    // assigned and visible as the project is. nullptr when it cannot be saved.
    static std::shared_ptr<GWOpportunity> createOpportunityForProject(const std::shared_ptr<GWProject> &project);
    // A project named, assigned and described as the opportunity, linked to everything the
    // opportunity is linked to; the opportunity is marked won. nullptr when it cannot be saved.
    static std::shared_ptr<GWProject> createProjectForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
};
