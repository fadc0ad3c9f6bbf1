/*
 * Builds the Preferences window once, in the constructor: a tree of group headings with pane items
 * under them, beside a stack that holds each pane inside a scroll area. Every registered pane
 * class is instantiated up front. m_panes keeps their order, and the hashes map each pane to its
 * page and to its registered class name. selectPane is the one path by which the shown pane
 * changes, whether from a click in the tree, from showPaneWithIdentifier or at build time. It
 * tells the pane being left that it goes out and the new pane that it came in, and closing the
 * window tells the selected pane it goes out.
 */
#include "DLPreferences.h"

#include "ClassRegistry.h"
#include "DLDocument.h"
#include "DLImageLibrary.h"
#include "DLPreferencePane.h"
#include "Logging.h"
#include "MCPreferencePaneRegistry.h"
#include "WindowClosing.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Leaf items carry their pane here. Headings carry nothing, so the cast in the click handler gives
// null for them.
const int PaneRole = Qt::UserRole + 1;
}

DLPreferences::DLPreferences(QObject *parent)
    : MCWindowController(parent)
{
    buildWindow();
}

DLPreferences::~DLPreferences() = default;

DLPreferences *DLPreferences::preferencesForDocument(DLDocument *document)
{
    // QPointer becomes null if the process-wide window is deleted, so a later call makes a new
    // one.
    static QPointer<DLPreferences> processWide;
    if (document) {
        // At most one per document: an existing controller of this class is reused.
        if (auto *existing = qobject_cast<DLPreferences *>(
                document->firstWindowControllerOfClass("DLPreferences")))
            return existing;
        auto *preferences = new DLPreferences();
        document->addWindowController(preferences);
        return preferences;
    }
    if (!processWide) {
        // Not a child of the application: its window would then be deleted after the
        // application is gone. It goes when the application quits.
        processWide = new DLPreferences();
        // Without an application object nothing deletes the window at quit.
        if (qApp)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, processWide.data(), &QObject::deleteLater);
    }
    return processWide;
}

void DLPreferences::buildWindow()
{
    // A parentless top-level window; it is handed to the controller with setWindow at the end.
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(tr("Preferences"));
    window->setObjectName(QStringLiteral("DLPreferencesWindow"));
    m_list = new QTreeWidget();
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setMinimumWidth(150);
    m_list->setMaximumWidth(220);
    m_stack = new QStackedWidget();
    m_empty = new QLabel(tr("No settings to show."));
    m_empty->setAlignment(Qt::AlignCenter);
    // The empty label is page 0 and stays shown while no pane is selected, for example when no
    // registered class gave a pane.
    m_stack->addWidget(m_empty);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_list);
    splitter->addWidget(m_stack);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(splitter);
    // Closes as the title bar's button does: the pane in view is told it goes.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setObjectName(QStringLiteral("preferencesButtons"));
    connect(buttons, &QDialogButtonBox::rejected, window, &QWidget::close);
    layout->addWidget(buttons);
    closeFromKeyboard(window, true);

    // Panes come in registration order, under the group they name; a pane naming no
    // registered group is listed under "Other" at the end.
    auto &registry = MCPreferencePaneRegistry::sharedRegistry();
    QHash<QString, QTreeWidgetItem *> groupItems;
    for (const QVariant &value : registry.groupNames()) {
        const QVariantMap group = value.toMap();
        // The group name keys the lookup, and the localized title is only for display. A second
        // group with the same name adds a second heading, and its panes go under the later one
        // because insert replaces the hash entry.
        const QString name = group.value(QLatin1String(MCPreferencePaneRegistry::GroupNameKey)).toString();
        QString title = group.value(QLatin1String(MCPreferencePaneRegistry::LocalizedGroupNameKey)).toString();
        if (title.isEmpty())
            title = name;
        auto *item = new QTreeWidgetItem(m_list, {title});
        // Enabled but not selectable, so only pane items can become current.
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        groupItems.insert(name, item);
    }
    QTreeWidgetItem *otherItem = nullptr;
    for (const QString &className : registry.paneClassNames()) {
        QObject *object = ClassRegistry::shared().createInstance(className);
        auto *pane = qobject_cast<DLPreferencePane *>(object);
        // The class is unknown or not a pane: the object, possibly null, is deleted and the pane
        // is skipped.
        if (!pane) {
            delete object;
            HLOG(QStringLiteral("preference pane \"%1\" skipped: not a preference pane").arg(className));
            continue;
        }
        pane->awakeFromNibIfNeeded();
        pane->setMinimumSize(pane->minWidth(), pane->minHeight());
        // An empty or unregistered group name gives nullptr here.
        QTreeWidgetItem *groupItem = groupItems.value(pane->group());
        if (!groupItem) {
            // Created once, on first need, so it always follows every registered group.
            if (!otherItem) {
                otherItem = new QTreeWidgetItem(m_list, {tr("Other")});
                otherItem->setFlags(Qt::ItemIsEnabled);
            }
            groupItem = otherItem;
        }
        auto *item = new QTreeWidgetItem(groupItem, {pane->label()});
        item->setIcon(0, DLImageLibrary::iconNamed(pane->iconName()));
        item->setToolTip(0, pane->toolTip());
        item->setData(0, PaneRole, QVariant::fromValue<QObject *>(pane));
        auto *scroll = new QScrollArea();
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the pane.
        scroll->setWidget(pane);
        m_stack->addWidget(scroll);
        m_pages.insert(pane, scroll);
        m_identifiers.insert(pane, className);
        m_panes << pane;
    }
    m_list->expandAll();
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Ignores the current-item changes that selectPane makes itself, so it does not re-enter.
        if (m_selecting || !item)
            return;
        if (auto *pane = qobject_cast<DLPreferencePane *>(item->data(0, PaneRole).value<QObject *>()))
            selectPane(pane, QString());
    });
    // Closing is a way of leaving the pane, so it gets the chance to write what was edited.
    connect(this, &MCWindowController::windowWillClose, this, [this] {
        if (m_selected)
            m_selected->paneWillAnimateOut();
    });
    // Wide enough for a pane that carries a tree of its own beside its settings.
    setInitialWindowSize(window, QSize(1120, 640));
    // 170 plus 950 makes the 1120 of the initial width.
    splitter->setSizes({170, 950});
    setWindow(window);
    // Opens on the first pane in registration order; with no panes, the empty label stays.
    if (!m_panes.isEmpty())
        selectPane(m_panes.constFirst(), QString());
}

QStringList DLPreferences::paneIdentifiers() const
{
    QStringList result;
    // Same order as shown: registration order without the skipped classes.
    for (DLPreferencePane *pane : m_panes)
        result << m_identifiers.value(pane);
    return result;
}

QStringList DLPreferences::groupTitles() const
{
    QStringList result;
    // Top-level items are the headings, including "Other" when it was made.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        result << m_list->topLevelItem(i)->text(0);
    return result;
}

DLPreferencePane *DLPreferences::paneWithIdentifier(const QString &identifier) const
{
    for (DLPreferencePane *pane : m_panes) {
        if (m_identifiers.value(pane) == identifier)
            return pane;
    }
    return nullptr;
}

DLPreferencePane *DLPreferences::selectedPane() const
{
    return m_selected;
}

bool DLPreferences::showPaneWithIdentifier(const QString &identifier, const QString &subIdentifier)
{
    DLPreferencePane *pane = paneWithIdentifier(identifier);
    if (!pane)
        return false;
    // The window is shown before the pane is selected.
    showWindow();
    selectPane(pane, subIdentifier);
    return true;
}

void DLPreferences::selectPane(DLPreferencePane *pane, const QString &subIdentifier)
{
    // Reselecting the shown pane sends no out/in calls; only the sub-identifier is passed on.
    if (pane != m_selected) {
        if (m_selected)
            m_selected->paneWillAnimateOut();
        m_selected = pane;
        m_stack->setCurrentWidget(m_pages.value(pane));
        m_selecting = true;
        // Walks every item so the tree marks the pane, with m_selecting set so the click handler
        // stays out.
        for (QTreeWidgetItemIterator it(m_list); *it; ++it) {
            if ((*it)->data(0, PaneRole).value<QObject *>() == pane)
                m_list->setCurrentItem(*it);
        }
        m_selecting = false;
        window()->setWindowTitle(tr("Preferences — %1").arg(pane->label()));
        pane->paneDidAnimateIn();
    }
    // Sent after paneDidAnimateIn, and also when the pane was already shown.
    if (!subIdentifier.isEmpty())
        pane->showSubIdentifier(subIdentifier);
}
