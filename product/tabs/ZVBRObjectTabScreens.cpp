/*
 * Registers the object-tab screens with the stack view and the class registry under string names.
 * Seven navigation classes are registered with a factory that receives a bridging object and
 * passes it to that class's initWithBridgingObject. Three side-bar and host-made controllers are
 * registered by name only. Each name string spells its class's name exactly, so a class rename
 * needs its string changed too.
 */
#include "ZVBRObjectTabScreens.h"

#include "ClassRegistry.h"
#include "ZVBRActivitySummaryViewController.h"
#include "ZVBRBidrellStackView.h"
#include "ZVBRContactObjectiveListViewController.h"
#include "ZVBRGlobalSummaryViewController.h"
#include "ZVBRObjectiveActivitiesViewController.h"
#include "ZVBRObjectiveDetailsGlobalViewController.h"
#include "ZVBRObjectiveDetailsLinkedContactsViewController.h"
#include "ZVBRObjectiveDocumentsViewController.h"
#include "ZVBRPaymentSummaryViewController.h"
#include "ZVBRRetainerPaymentSummaryViewController.h"
#include "ZVBRUnbilledActivitiesViewController.h"

void zvbrInstallObjectTabScreens()
{
    // Each factory upcasts its class's result to ViewController. For
    // ZVBRObjectiveActivitiesViewController, a bridging object that is not a ZVBRObjective gives
    // an empty pointer.
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRObjectiveDetailsGlobalViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(object);
        });
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRContactObjectiveListViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRContactObjectiveListViewController::initWithBridgingObject(object);
        });
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRObjectiveActivitiesViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRObjectiveActivitiesViewController::initWithBridgingObject(object);
        });
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRObjectiveDocumentsViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRObjectiveDocumentsViewController::initWithBridgingObject(object);
        });
    // The incoming and outgoing payment summaries are separate classes that come from the same
    // header, each registered under its own name.
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRIncomingPaymentSummaryViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(object);
        });
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBROutgoingPaymentSummaryViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBROutgoingPaymentSummaryViewController::initWithBridgingObject(object);
        });
    // The retainer payment summary is the last of the seven navigation registrations; the
    // remaining classes below are registered by name only.
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRRetainerPaymentSummaryViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRRetainerPaymentSummaryViewController::initWithBridgingObject(object);
        });
    // The side bar makes its contents by class name.
    REGISTER_CLASS_NAMED(ZVBRActivitySummaryViewController, "ZVBRActivitySummaryViewController");
    REGISTER_CLASS_NAMED(ZVBRUnbilledActivitiesViewController, "ZVBRUnbilledActivitiesViewController");
    REGISTER_CLASS_NAMED(ZVBRGlobalSummaryViewController, "ZVBRGlobalSummaryViewController");
    // No screen of its own shows it; a host makes it by name and hands it its record.
    REGISTER_CLASS_NAMED(ZVBRObjectiveDetailsLinkedContactsViewController,
                         "ZVBRObjectiveDetailsLinkedContactsViewController");
}
