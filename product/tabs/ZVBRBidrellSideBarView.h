#pragma once

#include "ZVBRSideBarView.h"

#include <QList>
#include <QString>

// Base of the plug-in's nine side-bar views: each shows one screen, chosen at set-up by the
// switched-on features and the user's rights from one table, keyed by the view's class.
class ZVBRBidrellSideBarView : public ZVBRSideBarView
{
    Q_OBJECT
public:
    static constexpr const char *NoReportsPermissionMessage
        = "This user does not have permission to view reports.";

    enum class Condition {
        Always,
        ViewReports,
        StockControl,
        StockControlAndViewCosts,
        Activities
    };
    struct Content
    {
        QString hostClassName;
        QString title; // the side-bar item's title
        QString contentClassName; // the screen shown when the condition holds
        Condition condition;
    };
    static QList<Content> contentTable();

    // The screen for the side-bar view of that class; the inactive-feature view when its
    // feature is off, the permission message when the user may not view reports; a
    // placeholder under the item's title while the screen is not built. nullptr for a
    // class outside the table.
    static std::shared_ptr<ViewController>
    contentViewControllerForHostClass(const QString &hostClassName);

    explicit ZVBRBidrellSideBarView(QWidget *parent = nullptr);

protected:
    std::shared_ptr<ViewController> makeContentViewController() override;
};
