/*
 * Keeps one process-wide list of tab registrations, keyed by tab view identifier plus tab
 * identifier, and builds a tab bar over a stacked widget whose pages line up index for index with
 * m_items. Host tabs are inserted at the front with their widget ready. Each registered tab gets
 * an empty placeholder page, and its view is created by class name only when the tab is chosen or
 * its view is asked for. A tab's content view gets the record only while it is current, and only
 * when the record differs from the one it last got. Saves in the record's context are followed so
 * that a saved deletion clears the record.
 */
#include "DLObjectTabView.h"

#include "ClassRegistry.h"
#include "DLImageLibrary.h"
#include "DLObjectTabItemContentView.h"
#include "DLPObject.h"
#include "DLRecordSaving.h"
#include "Logging.h"
#include "MCNibLoadingView.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Built on first call, so a registration made from another file's static initializer never reaches
// an unconstructed list.
QList<DLObjectTabView::TabRegistration> &registrations()
{
    static QList<DLObjectTabView::TabRegistration> list;
    return list;
}
} // namespace

// For every item, its position in m_items is its tab bar index and its stack page index; the three
// must move together.
struct DLObjectTabView::Item
{
    QString identifier;
    QString title;
    QString viewClassName; // empty for a host tab
    QWidget *view = nullptr;
    // The view cast to the record-taking interface. It is null for host tabs and for views that do
    // not implement it, and such tabs never get a record.
    DLObjectTabItemContentView *content = nullptr;
    // The record last handed to the view; it gets the current one when it next shows.
    std::shared_ptr<DLPObject> appliedModel;
    // Tells "never applied" apart from "applied nullptr". Without it, a new view created while
    // there is no record would never get setModel(nullptr), because appliedModel and m_model would
    // both be null.
    bool modelApplied = false;
};

void DLObjectTabView::registerTabForTabViewIdentifier(const QString &tabViewIdentifier,
                                                      const QString &tabIdentifer,
                                                      const QString &title,
                                                      const QString &viewClassName)
{
    // Forwards with an empty image name, which is what DLImageLibrary::iconNamed then receives for
    // the icon.
    registerTabForTabViewIdentifier(tabViewIdentifier, tabIdentifer, title, QString(), viewClassName);
}

void DLObjectTabView::registerTabForTabViewIdentifier(const QString &tabViewIdentifier,
                                                      const QString &tabIdentifer,
                                                      const QString &title,
                                                      const QString &imageName,
                                                      const QString &viewClassName)
{
    const TabRegistration registration{tabViewIdentifier, tabIdentifer, title, imageName, viewClassName};
    // A tab view reads the registrations only in its constructor. Changes here affect only tab
    // views built afterwards.
    for (TabRegistration &existing : registrations()) {
        if (existing.tabViewIdentifier == tabViewIdentifier && existing.tabIdentifer == tabIdentifer) {
            existing = registration;
            return;
        }
    }
    registrations().append(registration);
}

QList<DLObjectTabView::TabRegistration> DLObjectTabView::registeredTabs()
{
    return registrations();
}

QList<DLObjectTabView::TabRegistration>
DLObjectTabView::registeredTabsForTabViewIdentifier(const QString &tabViewIdentifier)
{
    QList<TabRegistration> result;
    for (const TabRegistration &registration : std::as_const(registrations())) {
        if (registration.tabViewIdentifier == tabViewIdentifier)
            result << registration;
    }
    return result;
}

void DLObjectTabView::unregisterTab(const QString &tabViewIdentifier, const QString &tabIdentifer)
{
    // Removes every matching registration. Tab views already built keep their tab.
    registrations().removeIf([&](const TabRegistration &registration) {
        return registration.tabViewIdentifier == tabViewIdentifier
               && registration.tabIdentifer == tabIdentifer;
    });
}

void DLObjectTabView::unregisterAllTabs()
{
    registrations().clear();
}

DLObjectTabView::DLObjectTabView(const QString &tabViewIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_tabViewIdentifier(tabViewIdentifier)
    , m_tabBar(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
{
    m_tabBar->setDocumentMode(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    layout->addWidget(m_stack, 1);

    // Registered tabs get their place now; their views come when they are first chosen.
    for (const TabRegistration &registration : registeredTabsForTabViewIdentifier(tabViewIdentifier)) {
        auto item = std::make_unique<Item>();
        item->identifier = registration.tabIdentifer;
        item->title = registration.title;
        item->viewClassName = registration.viewClassName;
        m_tabBar->addTab(DLImageLibrary::iconNamed(registration.imageName), registration.title);
        // The placeholder keeps the stack page count equal to the tab count until ensureView swaps
        // in the real view.
        m_stack->addWidget(new QWidget()); // stands in until the view is created
        m_items.push_back(std::move(item));
    }
    // Connected only after the tabs are added, so the first tab becoming current while tabs are
    // added creates no view yet.
    connect(m_tabBar, &QTabBar::currentChanged, this, &DLObjectTabView::onCurrentChanged);
}

DLObjectTabView::~DLObjectTabView() = default;

void DLObjectTabView::addHostTabItem(const QString &identifier, const QString &title, QWidget *view,
                                     const QIcon &icon)
{
    auto item = std::make_unique<Item>();
    item->identifier = identifier;
    item->title = title;
    item->view = view;
    // Host tabs go at m_hostItemCount, so they keep their call order ahead of every registered
    // tab. Example: with two registered tabs, two host calls give host tabs at 0 and 1 and
    // registered tabs at 2 and 3.
    const int index = m_hostItemCount++;
    // Inserting before the current tab shifts the current index. Blocking keeps onCurrentChanged
    // from running for that shift.
    const QSignalBlocker blocker(m_tabBar);
    m_tabBar->insertTab(index, icon, title);
    m_stack->insertWidget(index, view);
    m_items.insert(m_items.begin() + index, std::move(item));
    // Since the signal is blocked, the first host tab is made current by hand on both the bar and
    // the stack.
    if (index == 0) {
        m_tabBar->setCurrentIndex(0);
        m_stack->setCurrentIndex(0);
    }
}

void DLObjectTabView::setModel(const std::shared_ptr<DLPObject> &model)
{
    // A deleted record is no record: no tab may work on it.
    m_model = model && !model->isDeleted() ? model : nullptr;
    // Follows the saves of the new record's context. With no record, nothing is followed.
    followSavesOf(m_model ? m_model->objectContext() : nullptr);
    // Only the current tab gets the record now; other tabs get it in onCurrentChanged when chosen.
    const int current = m_tabBar->currentIndex();
    if (current >= 0 && current < int(m_items.size())) {
        ensureView(*m_items[size_t(current)]);
        applyModel(*m_items[size_t(current)]);
    }
}

void DLObjectTabView::followSavesOf(DLPObjectContext *context)
{
    // The record deleted and saved (here or in any other window): the tabs show nothing.
    DLRecordSaving::followSaves(this, m_context, context, [this](const QStringList &) {
        // Runs after every save in the followed context, but acts only when the shown record is
        // now deleted. setModel(nullptr) also stops following, since the context becomes nullptr.
        if (m_model && m_model->isDeleted()) {
            setModel(nullptr);
            emit modelDeleted();
        }
    });
}

QStringList DLObjectTabView::tabItemIdentifiers() const
{
    QStringList result;
    for (const auto &item : m_items)
        result << item->identifier;
    return result;
}

QString DLObjectTabView::selectedTabIdentifier() const
{
    const int current = m_tabBar->currentIndex();
    return current >= 0 && current < int(m_items.size()) ? m_items[size_t(current)]->identifier
                                                         : QString();
}

bool DLObjectTabView::selectTabItemWithIdentifier(const QString &identifier)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->identifier == identifier) {
            // Setting the index that is already current emits nothing, so reselecting the shown
            // tab does not call onCurrentChanged.
            m_tabBar->setCurrentIndex(int(i));
            return true;
        }
    }
    return false;
}

QWidget *DLObjectTabView::viewForTabIdentifier(const QString &identifier)
{
    for (auto &item : m_items) {
        if (item->identifier == identifier) {
            // Creates a registered tab's view even when it is not shown, but the record reaches it
            // only when the tab becomes current.
            ensureView(*item);
            return item->view;
        }
    }
    return nullptr;
}

void DLObjectTabView::onCurrentChanged(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    Item &item = *m_items[size_t(index)];
    ensureView(item);
    applyModel(item);
    // The view is created and given the record before its page is shown, so it never appears
    // without its record.
    m_stack->setCurrentIndex(index);
    emit selectedTabChanged(item.identifier);
}

void DLObjectTabView::ensureView(Item &item)
{
    if (item.view)
        return;
    // Finds the item's position by address; it stays -1 if the item is not in m_items, and then no
    // page is swapped.
    int index = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == &item)
            index = int(i);
    }
    QObject *object = ClassRegistry::shared().createInstance(item.viewClassName);
    auto *view = qobject_cast<QWidget *>(object);
    // Falls back to a label. content stays null, so this tab never gets a record. The label is
    // stored in item.view, so creation is not retried.
    if (!view) {
        HLOG(QStringLiteral("tab \"%1\" of %2: no view of class \"%3\"")
                 .arg(item.identifier, m_tabViewIdentifier, item.viewClassName));
        delete object;
        auto *label = new QLabel(tr("This tab could not be shown."));
        label->setAlignment(Qt::AlignCenter);
        view = label;
    } else {
        MCNibLoadingView::awakeIfNeeded(view);
        item.content = dynamic_cast<DLObjectTabItemContentView *>(view);
        // Pushed at creation so a view created after setNarrowMode still matches the current mode.
        if (item.content)
            item.content->setNarrowMode(m_narrowMode);
        else
            HLOG(QStringLiteral("tab view class \"%1\" does not take a record").arg(item.viewClassName));
    }
    item.view = view;
    if (index >= 0) {
        QWidget *placeholder = m_stack->widget(index);
        // Inserting at the index moves the placeholder to index+1, and removing it brings the
        // count back, so the view takes exactly the placeholder's place.
        m_stack->insertWidget(index, view);
        m_stack->removeWidget(placeholder);
        delete placeholder;
        // A non-blank secondary title becomes the tab's tooltip.
        if (item.content && !item.content->tabSecondaryTitle().trimmed().isEmpty())
            m_tabBar->setTabToolTip(index, item.content->tabSecondaryTitle());
    }
}

void DLObjectTabView::applyModel(Item &item)
{
    // shared_ptr equality compares the pointed-to record, so handing the same record again is
    // skipped, while a different one, or nullptr after a record, goes through.
    if (!item.content || (item.modelApplied && item.appliedModel == m_model))
        return;
    item.appliedModel = m_model;
    item.modelApplied = true;
    item.content->setModel(m_model);
}

void DLObjectTabView::setNarrowMode(bool narrow)
{
    // Stored so views created later get it in ensureView.
    m_narrowMode = narrow;
    for (const auto &item : m_items) {
        if (item->content)
            item->content->setNarrowMode(narrow);
    }
}
