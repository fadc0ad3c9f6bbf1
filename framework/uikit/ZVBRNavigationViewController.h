#pragma once

#include "ViewController.h"
#include "ZVBRContainerView.h"

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

class QTreeWidgetItem;

// Lets the user switch among child view controllers sharing one content area, in one of
// four styles, each a form of its own: tabs, a source list, a pop-up or a segmented control.
//
// An item is any QObject; it is shown when it is a ViewController, labelled with its title
// (the "title" property for other objects), with the icon and children of
// ZVKFNavigationItemViewController when it adopts that.
class ZVBRNavigationViewController : public ViewController
{
    Q_OBJECT
public:
    using Item = std::shared_ptr<QObject>;

    enum Style { TabStyle = 1, TableStyle = 2, PopUpStyle = 3, SegmentedControlStyle = 4 };

    // nullptr for a style outside 1 to 4.
    static std::shared_ptr<ZVBRNavigationViewController> initWithItems(const QList<Item> &items,
                                                                       int style);
    // The form of the style ("ZVKFNavigationTabStyleView", ...); empty for another style.
    static QString nibNameForStyle(int style);

    ZVBRNavigationViewController(const QList<Item> &items, int style);
    ~ZVBRNavigationViewController() override;

    int style() const { return m_style; }
    QList<Item> navigationItems() const { return m_navigationItems; }
    void setNavigationItems(const QList<Item> &items) { m_navigationItems = items; }

    // Outlets: only the one of the style's form is set, plus the content area.
    QTabWidget *tabView() const { return m_tabView; }
    QTreeWidget *outlineView() const { return m_outlineView; }
    QComboBox *viewSelectionPopUp() const { return m_viewSelectionPopUp; }
    QTabBar *segmentedControl() const { return m_segmentedControl; }
    ZVBRContainerView *containerView() const { return m_containerView; }

    // A view controller becomes the content; anything else empties the content area.
    void refreshContentForItem(const Item &item);
    // The item whose view is shown; nullptr when none.
    std::shared_ptr<ViewController> shownViewController() const;

    void viewSelectionPopUpDidChange();
    void segmentedControlAction();
    void outlineViewSelectionDidChange();

    static QString titleOfItem(const Item &item);
    static QIcon imageOfItem(const Item &item);
    static QList<Item> childrenOfItem(const Item &item);

protected:
    void viewDidLoad() override;

private:
    void setUpTabView();
    void setUpOutlineView();
    void setUpPopUp();
    void setUpSegmentedControl();
    void addOutlineItem(QTreeWidgetItem *parent, const Item &item);

    int m_style = 0;
    QList<Item> m_navigationItems;
    QPointer<QTabWidget> m_tabView;
    QPointer<QTreeWidget> m_outlineView;
    QPointer<QComboBox> m_viewSelectionPopUp;
    QPointer<QTabBar> m_segmentedControl;
    QPointer<ZVBRContainerView> m_containerView;
    QList<std::shared_ptr<ViewController>> m_tabControllers; // keep the tab style's views alive
};
