#include "ZVBRObjectTabScreens.h"

#include "ZVBRBidrellStackView.h"
#include "ZVBRContactObjectiveListViewController.h"
#include "ZVBRObjectiveDetailsGlobalViewController.h"

void zvbrInstallObjectTabScreens()
{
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
}
