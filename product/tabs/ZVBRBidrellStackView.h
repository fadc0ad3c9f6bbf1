#pragma once

#include "ZVBRContainerView.h"
#include "ZVBRCustomTabView.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class ViewController;
class ZVBRDayliteBridgingObject;
class ZVBRNavigationViewController;

// The plug-in's tab on people, organisations, opportunities and projects: the record wrapped
// as a financial party or objective, and a segmented navigation over the plug-in's views of
// it, chosen by the record's kind, the switched-on features and the user's rights.
class ZVBRBidrellStackView : public ZVBRCustomTabView
{
    Q_OBJECT
public:
    using ItemFactory = std::function<std::shared_ptr<ViewController>(
        const std::shared_ptr<ZVBRDayliteBridgingObject> &)>;

    static constexpr const char *UnsavedSubject = "Cannot extend unsaved object!";
    static constexpr const char *UnsavedMessage = "Please save this object before proceeding.";

    explicit ZVBRBidrellStackView(QWidget *parent = nullptr);
    ~ZVBRBidrellStackView() override;

    // The screens register how they are made from the bridging object; a class that has not
    // registered shows as a placeholder under its own title.
    static void registerNavigationItemClass(const QString &className, ItemFactory factory);
    static void unregisterNavigationItemClass(const QString &className);
    // The tab's title of each item class.
    static QString titleForNavigationItemClass(const QString &className);

    void setModel(const std::shared_ptr<DLPObject> &model) override;
    std::shared_ptr<DLPObject> model() const { return m_model; }
    std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject() const { return m_bridgingObject; }
    ZVBRContainerView *mainView() const { return m_mainView; }
    QString descriptionForTab() const { return QStringLiteral(" "); }

    // The class names of the items the current record gets, in order.
    QStringList navItemClassNames() const;
    // New view controllers for those items, on every call.
    QList<std::shared_ptr<ViewController>> navItems() const;
    // The navigation shown for the current record; nullptr for an unsaved one.
    std::shared_ptr<ZVBRNavigationViewController> navigationViewController() const
    {
        return m_navigation;
    }

protected:
    void mcAwakeFromNib() override;

private:
    bool isSupplier() const;

    std::shared_ptr<DLPObject> m_model;
    std::shared_ptr<ZVBRDayliteBridgingObject> m_bridgingObject;
    std::shared_ptr<ZVBRNavigationViewController> m_navigation;
    QPointer<ZVBRContainerView> m_mainView;
};
