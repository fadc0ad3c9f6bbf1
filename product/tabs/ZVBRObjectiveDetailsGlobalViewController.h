#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRContainerView;
class ZVBRDayliteBridgingObject;
class ZVBRObjective;

// The "Details" tab of an opportunity or project: the project's or the opportunity's own
// fields, the plug-in's job settings of the opportunity, and its linked contacts, each pane
// in a container of its own.
class ZVBRObjectiveDetailsGlobalViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Details";

    explicit ZVBRObjectiveDetailsGlobalViewController(const std::shared_ptr<ZVBRObjective> &objective);
    // nullptr unless the object is an objective.
    static std::shared_ptr<ZVBRObjectiveDetailsGlobalViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);

    std::shared_ptr<ZVBRObjective> objective() const { return m_objective; }
    ZVBRContainerView *projectDetailsContainerView() const { return m_projectDetailsContainerView; }
    ZVBRContainerView *opportunityDetailsContainerView() const { return m_opportunityDetailsContainerView; }
    ZVBRContainerView *generalDetailsContainerView() const { return m_generalDetailsContainerView; }
    ZVBRContainerView *contactDetailsContainerView() const { return m_contactDetailsContainerView; }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRObjective> m_objective;
    ZVBRContainerView *m_projectDetailsContainerView = nullptr;
    ZVBRContainerView *m_opportunityDetailsContainerView = nullptr;
    ZVBRContainerView *m_generalDetailsContainerView = nullptr;
    ZVBRContainerView *m_contactDetailsContainerView = nullptr;
};
