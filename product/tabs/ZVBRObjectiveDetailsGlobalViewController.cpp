/*
 * Builds the Details tab by putting up to four panes into containers from the outlets. For a
 * project, these are the project's fields, the general settings of the project's opportunity and
 * the contacts pane for the project. For an opportunity alone, they are its own fields, its
 * general settings and its contacts pane. Any factory may return nullptr, and a container left
 * empty is hidden.
 */
#include "ZVBRObjectiveDetailsGlobalViewController.h"

#include "GWOpportunity.h"
#include "GWProject.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDetailsContactDetailsViewController.h"
#include "ZVBRObjectiveDetailsGeneralDetailsViewController.h"
#include "ZVBRObjectiveDetailsOpportunityDetailsViewController.h"
#include "ZVBRObjectiveDetailsProjectDetailsViewController.h"

ZVBRObjectiveDetailsGlobalViewController::ZVBRObjectiveDetailsGlobalViewController(
    const std::shared_ptr<ZVBRObjective> &objective)
    : m_objective(objective)
{
    zvbrInitFromNIB(*this);
    // The title is the class's Title constant, "Details".
    setTitle(QString::fromLatin1(Title));
}

std::shared_ptr<ZVBRObjectiveDetailsGlobalViewController>
ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(
    const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    // Any bridging object that is not an objective gets no tab.
    auto objective = std::dynamic_pointer_cast<ZVBRObjective>(object);
    return objective ? std::make_shared<ZVBRObjectiveDetailsGlobalViewController>(objective) : nullptr;
}

void ZVBRObjectiveDetailsGlobalViewController::viewDidLoad()
{
    m_projectDetailsContainerView = outlet<ZVBRContainerView>(QStringLiteral("projectDetailsContainerView"));
    m_opportunityDetailsContainerView = outlet<ZVBRContainerView>(QStringLiteral("opportunityDetailsContainerView"));
    m_generalDetailsContainerView = outlet<ZVBRContainerView>(QStringLiteral("generalDetailsContainerView"));
    m_contactDetailsContainerView = outlet<ZVBRContainerView>(QStringLiteral("contactDetailsContainerView"));

    // A project wins over an opportunity, and its opportunity-details container stays empty.
    if (const auto project = m_objective->project()) {
        m_projectDetailsContainerView->setContentViewController(
            ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(project));
        m_opportunityDetailsContainerView->setContentViewController(nullptr);
        m_generalDetailsContainerView->setContentViewController(
            ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(project->opportunity()));
        // The contacts pane gets the project, so new links land on the project and refreshContacts
        // copies them onto the opportunity.
        m_contactDetailsContainerView->setContentViewController(
            ZVBRObjectiveDetailsContactDetailsViewController::initForModel(project));
    } else {
        // The general and contact factories return nullptr for a null opportunity, so their
        // containers are then hidden.
        const auto opportunity = m_objective->opportunity();
        m_projectDetailsContainerView->setContentViewController(nullptr);
        m_opportunityDetailsContainerView->setContentViewController(
            ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(opportunity));
        m_generalDetailsContainerView->setContentViewController(
            ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(opportunity));
        m_contactDetailsContainerView->setContentViewController(
            ZVBRObjectiveDetailsContactDetailsViewController::initForModel(opportunity));
    }
    // Empty containers take no room.
    for (ZVBRContainerView *container : {m_projectDetailsContainerView, m_opportunityDetailsContainerView,
                                         m_generalDetailsContainerView, m_contactDetailsContainerView})
        container->setVisible(container->contentViewController() != nullptr);
}
