#pragma once

#include "ZVBRObjectiveDetailsRecordViewController.h"

class GWProject;

// The project pane of the Details tab: the host project's own fields.
class ZVBRObjectiveDetailsProjectDetailsViewController : public ZVBRObjectiveDetailsRecordViewController
{
    Q_OBJECT
public:
    static constexpr const char *OpportunityNamePrefix = "Opportunity for ";

    explicit ZVBRObjectiveDetailsProjectDetailsViewController(const std::shared_ptr<GWProject> &project);
    // nullptr without a project.
    static std::shared_ptr<ZVBRObjectiveDetailsProjectDetailsViewController>
    initForProject(const std::shared_ptr<GWProject> &project);

    std::shared_ptr<GWProject> project() const { return m_project; }

protected:
    QString statusString() const override;
    // The project's opportunity follows the new name while it still carries the name made
    // for it ("Opportunity for ..."); a name the user gave it stays.
    void nameDidChange() override;

private:
    std::shared_ptr<GWProject> m_project;
};
