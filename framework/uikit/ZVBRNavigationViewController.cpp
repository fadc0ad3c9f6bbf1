#include "ZVBRNavigationViewController.h"

#include "ZVBRContainerView.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"
#include "ZVKFNavigationItemViewController.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// Where the tree and pop-up items keep the index of their item in m_flatItems.
constexpr int ItemIndexRole = Qt::UserRole + 1;

QList<ZVBRNavigationViewController::Item>
flattened(const QList<ZVBRNavigationViewController::Item> &items)
{
    QList<ZVBRNavigationViewController::Item> flat;
    for (const auto &item : items) {
        flat.append(item);
        flat.append(ZVBRNavigationViewController::childrenOfItem(item));
    }
    return flat;
}
} // namespace

QString ZVBRNavigationViewController::nibNameForStyle(int style)
{
    switch (style) {
    case TabStyle:
        return QStringLiteral("ZVKFNavigationTabStyleView");
    case TableStyle:
        return QStringLiteral("ZVKFNavigationTableStyleView");
    case PopUpStyle:
        return QStringLiteral("ZVKFNavigationPopUpStyleView");
    case SegmentedControlStyle:
        return QStringLiteral("ZVKFNavigationSegmentedControlStyleView");
    default:
        return QString();
    }
}

std::shared_ptr<ZVBRNavigationViewController>
ZVBRNavigationViewController::initWithItems(const QList<Item> &items, int style)
{
    if (nibNameForStyle(style).isEmpty())
        return nullptr;
    return std::make_shared<ZVBRNavigationViewController>(items, style);
}

ZVBRNavigationViewController::ZVBRNavigationViewController(const QList<Item> &items, int style)
    : m_style(style)
    , m_navigationItems(items)
{
    zvbrRegisterInterfaceKitWidgets();
    setNibName(nibNameForStyle(style), zvbrPluginBundle());
}

ZVBRNavigationViewController::~ZVBRNavigationViewController()
{
    // The tabs' views belong to their controllers: hand them back before the tab view goes.
    if (m_tabView) {
        while (m_tabView->count() > 0) {
            QWidget *page = m_tabView->widget(0);
            m_tabView->removeTab(0);
            if (ViewController::controllerForView(page))
                page->setParent(nullptr);
        }
    }
}

QString ZVBRNavigationViewController::titleOfItem(const Item &item)
{
    if (!item)
        return QString();
    if (auto controller = std::dynamic_pointer_cast<ViewController>(item))
        return controller->title();
    return item->property("title").toString();
}

QIcon ZVBRNavigationViewController::imageOfItem(const Item &item)
{
    if (auto navigationItem = std::dynamic_pointer_cast<ZVKFNavigationItemViewController>(item))
        return navigationItem->image();
    return item ? item->property("image").value<QIcon>() : QIcon();
}

QList<ZVBRNavigationViewController::Item>
ZVBRNavigationViewController::childrenOfItem(const Item &item)
{
    if (auto navigationItem = std::dynamic_pointer_cast<ZVKFNavigationItemViewController>(item))
        return navigationItem->children();
    return {};
}

void ZVBRNavigationViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_tabView = optionalOutlet<QTabWidget>(QStringLiteral("tabView"));
    m_outlineView = optionalOutlet<QTreeWidget>(QStringLiteral("outlineView"));
    m_viewSelectionPopUp = optionalOutlet<QComboBox>(QStringLiteral("viewSelectionPopUp"));
    m_segmentedControl = optionalOutlet<QTabBar>(QStringLiteral("segmentedControl"));
    m_containerView = optionalOutlet<ZVBRContainerView>(QStringLiteral("containerView"));
    if (m_tabView)
        setUpTabView();
    if (m_outlineView)
        setUpOutlineView();
    if (m_viewSelectionPopUp)
        setUpPopUp();
    if (m_segmentedControl)
        setUpSegmentedControl();
}

void ZVBRNavigationViewController::refreshContentForItem(const Item &item)
{
    if (!m_containerView)
        return;
    auto controller = std::dynamic_pointer_cast<ViewController>(item);
    m_containerView->setContentViewController(controller);
}

std::shared_ptr<ViewController> ZVBRNavigationViewController::shownViewController() const
{
    if (m_tabView) {
        const int index = m_tabView->currentIndex();
        return index >= 0 && index < m_tabControllers.size() ? m_tabControllers.at(index) : nullptr;
    }
    return m_containerView ? m_containerView->contentViewController() : nullptr;
}

void ZVBRNavigationViewController::setUpTabView()
{
    m_navigationItems = flattened(m_navigationItems);
    while (m_tabView->count() > 0) {
        QWidget *page = m_tabView->widget(0);
        m_tabView->removeTab(0);
        if (!ViewController::controllerForView(page))
            delete page;
    }
    m_tabControllers.clear();
    for (const auto &item : std::as_const(m_navigationItems)) {
        auto controller = std::dynamic_pointer_cast<ViewController>(item);
        if (!controller)
            continue;
        m_tabControllers.append(controller);
        m_tabView->addTab(controller->view(), imageOfItem(item), controller->title());
    }
    // A single view needs no tab strip and no frame around it.
    const bool plain = m_tabView->count() < 2;
    m_tabView->tabBar()->setVisible(!plain);
    m_tabView->setDocumentMode(plain);
}

void ZVBRNavigationViewController::addOutlineItem(QTreeWidgetItem *parent, const Item &item)
{
    const QList<Item> children = childrenOfItem(item);
    auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_outlineView);
    row->setText(0, titleOfItem(item));
    row->setData(0, ItemIndexRole,
                 QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(item.get())));
    if (children.isEmpty()) {
        row->setIcon(0, imageOfItem(item));
    } else {
        // A group heading: title only, set apart from the rows under it.
        QFont font = row->font(0);
        font.setBold(true);
        row->setFont(0, font);
        for (const auto &child : children)
            addOutlineItem(row, child);
    }
}

void ZVBRNavigationViewController::setUpOutlineView()
{
    m_outlineView->clear();
    m_outlineView->setHeaderHidden(true);
    for (const auto &item : std::as_const(m_navigationItems))
        addOutlineItem(nullptr, item);
    m_outlineView->expandAll();
    connect(m_outlineView, &QTreeWidget::itemSelectionChanged, this,
            &ZVBRNavigationViewController::outlineViewSelectionDidChange);
    if (QTreeWidgetItem *first = m_outlineView->topLevelItem(0))
        m_outlineView->setCurrentItem(first);
    refreshContentForItem(m_navigationItems.value(0));
}

void ZVBRNavigationViewController::outlineViewSelectionDidChange()
{
    const QList<QTreeWidgetItem *> selected = m_outlineView->selectedItems();
    if (selected.isEmpty())
        return;
    const quintptr key = selected.first()->data(0, ItemIndexRole).value<quintptr>();
    for (const auto &item : flattened(m_navigationItems)) {
        if (reinterpret_cast<quintptr>(item.get()) == key) {
            refreshContentForItem(item);
            return;
        }
    }
    refreshContentForItem(nullptr);
}

void ZVBRNavigationViewController::setUpPopUp()
{
    m_viewSelectionPopUp->clear();
    const QList<Item> flat = flattened(m_navigationItems);
    for (int i = 0; i < flat.size(); ++i) {
        const Item &item = flat.at(i);
        m_viewSelectionPopUp->addItem(imageOfItem(item), titleOfItem(item), i);
        if (!item) {
            // An entry that represents nothing cannot be chosen.
            m_viewSelectionPopUp->setItemData(i, 0, Qt::UserRole - 1);
        }
    }
    connect(m_viewSelectionPopUp, &QComboBox::currentIndexChanged, this,
            &ZVBRNavigationViewController::viewSelectionPopUpDidChange);
    viewSelectionPopUpDidChange();
}

void ZVBRNavigationViewController::viewSelectionPopUpDidChange()
{
    const QList<Item> flat = flattened(m_navigationItems);
    const QVariant data = m_viewSelectionPopUp->currentData();
    refreshContentForItem(data.isValid() ? flat.value(data.toInt()) : nullptr);
}

void ZVBRNavigationViewController::setUpSegmentedControl()
{
    QList<Item> controllers;
    for (const auto &item : std::as_const(m_navigationItems)) {
        if (std::dynamic_pointer_cast<ViewController>(item))
            controllers.append(item);
        for (const auto &child : childrenOfItem(item)) {
            if (std::dynamic_pointer_cast<ViewController>(child))
                controllers.append(child);
        }
    }
    m_navigationItems = controllers;
    m_segmentedControl->setExpanding(false);
    m_segmentedControl->setDrawBase(false);
    const QSignalBlocker blocker(m_segmentedControl);
    while (m_segmentedControl->count() > 0)
        m_segmentedControl->removeTab(0);
    for (const auto &item : std::as_const(m_navigationItems))
        m_segmentedControl->addTab(titleOfItem(item));
    connect(m_segmentedControl, &QTabBar::currentChanged, this,
            &ZVBRNavigationViewController::segmentedControlAction, Qt::UniqueConnection);
    if (!m_navigationItems.isEmpty())
        m_segmentedControl->setCurrentIndex(0);
    segmentedControlAction();
}

void ZVBRNavigationViewController::segmentedControlAction()
{
    if (m_navigationItems.isEmpty())
        return;
    refreshContentForItem(m_navigationItems.value(m_segmentedControl->currentIndex()));
}
