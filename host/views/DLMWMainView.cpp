#include "DLMWMainView.h"

#include "ClassRegistry.h"
#include "DLImageLibrary.h"
#include "DLMWContentView.h"
#include "DLSidebarRegistry.h"
#include "Logging.h"
#include "MCNibLoadingView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const int IdentifierRole = Qt::UserRole + 1;

struct HostSection
{
    const char *identifier;
    const char *title;
    const char *entity;
    const char *icon;
};

const HostSection HostSections[] = {
    {"com.vendamo.host.contacts", QT_TRANSLATE_NOOP("DLMWMainView", "Contacts"), "Contact", "contact"},
    {"com.vendamo.host.organizations", QT_TRANSLATE_NOOP("DLMWMainView", "Organizations"),
     "Organization", "organization"},
    {"com.vendamo.host.opportunities", QT_TRANSLATE_NOOP("DLMWMainView", "Opportunities"),
     "Opportunity", "opportunity"},
    {"com.vendamo.host.projects", QT_TRANSLATE_NOOP("DLMWMainView", "Projects"), "Project", "project"},
};

QIcon iconForDefinition(const DLSidebarItemDefinition &definition)
{
    return definition.icon.isNull() ? DLImageLibrary::iconNamed(definition.iconName) : definition.icon;
}

} // namespace

QList<DLSidebarItemDefinition> DLMWMainView::hostSectionDefinitions()
{
    QList<DLSidebarItemDefinition> result;
    for (const HostSection &section : HostSections) {
        DLSidebarItemDefinition definition;
        definition.identifier = QLatin1String(section.identifier);
        definition.title = QCoreApplication::translate("DLMWMainView", section.title);
        definition.iconName = QLatin1String(section.icon);
        definition.viewClassName = QStringLiteral("DLMWDualListContentView");
        definition.viewConfiguration.insert(QStringLiteral("Entity"), QLatin1String(section.entity));
        result << definition;
    }
    return result;
}

QString DLMWMainView::sectionIdentifierForEntityName(const QString &entityName)
{
    for (const HostSection &section : HostSections) {
        if (entityName == QLatin1String(section.entity))
            return QLatin1String(section.identifier);
    }
    return QString();
}

DLMWMainView::DLMWMainView(DLDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_sidebar(new QTreeWidget())
    , m_stack(new QStackedWidget())
{
    m_sidebar->setHeaderHidden(true);
    m_sidebar->setRootIsDecorated(false);
    m_sidebar->setIndentation(14);
    m_sidebar->setUniformRowHeights(true);
    m_sidebar->setMinimumWidth(170);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_stack);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 900});
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    rebuildSidebar();
    connect(&DLSidebarRegistry::sharedRegistry(), &DLSidebarRegistry::itemsChanged, this,
            &DLMWMainView::rebuildSidebar);
    connect(m_sidebar, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentItemChanged(current); });
    if (m_sidebar->topLevelItemCount() > 0)
        m_sidebar->setCurrentItem(m_sidebar->topLevelItem(0));
}

DLMWMainView::~DLMWMainView() = default;

void DLMWMainView::rebuildSidebar()
{
    const QString selected = selectedSidebarItemIdentifier();
    const QSignalBlocker blocker(m_sidebar);
    m_sidebar->clear();
    m_definitions = hostSectionDefinitions();

    QHash<QString, QTreeWidgetItem *> items;
    auto makeItem = [&](const DLSidebarItemDefinition &definition) {
        auto *item = new QTreeWidgetItem();
        item->setText(0, definition.title);
        item->setIcon(0, iconForDefinition(definition));
        item->setData(0, IdentifierRole, definition.identifier);
        items.insert(definition.identifier, item);
        return item;
    };
    for (const DLSidebarItemDefinition &definition : std::as_const(m_definitions))
        m_sidebar->addTopLevelItem(makeItem(definition));
    // Registration order keeps parents before their children.
    for (const DLSidebarRegistry::Entry &entry : DLSidebarRegistry::sharedRegistry().entries()) {
        m_definitions << entry.definition;
        QTreeWidgetItem *item = makeItem(entry.definition);
        if (QTreeWidgetItem *parent = items.value(entry.parentItemIdentifier))
            parent->addChild(item);
        else
            m_sidebar->addTopLevelItem(item);
    }
    m_sidebar->expandAll();
    if (!selected.isEmpty() && items.contains(selected))
        m_sidebar->setCurrentItem(items.value(selected));
    else if (!selected.isEmpty() && m_sidebar->topLevelItemCount() > 0)
        m_sidebar->setCurrentItem(m_sidebar->topLevelItem(0));
    if (m_sidebar->currentItem())
        onCurrentItemChanged(m_sidebar->currentItem());
}

QStringList DLMWMainView::sidebarItemIdentifiers() const
{
    QStringList result;
    for (QTreeWidgetItemIterator it(m_sidebar); *it; ++it)
        result << (*it)->data(0, IdentifierRole).toString();
    return result;
}

QString DLMWMainView::selectedSidebarItemIdentifier() const
{
    QTreeWidgetItem *item = m_sidebar->currentItem();
    return item ? item->data(0, IdentifierRole).toString() : QString();
}

QString DLMWMainView::titleOfSidebarItem(const QString &identifier) const
{
    const DLSidebarItemDefinition *definition = definitionForIdentifier(identifier);
    return definition ? definition->title : QString();
}

bool DLMWMainView::selectSidebarItemWithIdentifier(const QString &identifier)
{
    for (QTreeWidgetItemIterator it(m_sidebar); *it; ++it) {
        if ((*it)->data(0, IdentifierRole).toString() == identifier) {
            m_sidebar->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

QWidget *DLMWMainView::currentContentView() const
{
    const QString identifier = selectedSidebarItemIdentifier();
    return identifier.isEmpty() ? nullptr : m_views.value(identifier).data();
}

const DLSidebarItemDefinition *DLMWMainView::definitionForIdentifier(const QString &identifier) const
{
    for (const DLSidebarItemDefinition &definition : m_definitions) {
        if (definition.identifier == identifier)
            return &definition;
    }
    return nullptr;
}

QWidget *DLMWMainView::contentViewForIdentifier(const QString &identifier)
{
    if (QWidget *view = m_views.value(identifier))
        return view;
    const DLSidebarItemDefinition *definition = definitionForIdentifier(identifier);
    if (!definition)
        return nullptr;
    QObject *object = ClassRegistry::shared().createInstance(definition->viewClassName);
    auto *view = qobject_cast<QWidget *>(object);
    if (!view) {
        delete object;
        HLOG(QStringLiteral("side-bar item \"%1\": no view of class \"%2\"")
                 .arg(identifier, definition->viewClassName));
        auto *label = new QLabel(tr("“%1” could not be shown.").arg(definition->title));
        label->setAlignment(Qt::AlignCenter);
        view = label;
    } else {
        MCNibLoadingView::awakeIfNeeded(view);
        if (auto *content = dynamic_cast<DLMWContentView *>(view))
            content->setupWithDocument(m_document, definition->viewConfiguration);
    }
    m_stack->addWidget(view);
    m_views.insert(identifier, view);
    return view;
}

bool DLMWMainView::isPluginItem(const QString &identifier) const
{
    for (const DLSidebarRegistry::Entry &entry : DLSidebarRegistry::sharedRegistry().entries()) {
        if (entry.definition.identifier == identifier)
            return true;
    }
    return false;
}

void DLMWMainView::onCurrentItemChanged(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString identifier = item->data(0, IdentifierRole).toString();
    // A plug-in's view is made afresh each time its item is chosen again: what it read when
    // it was made (a catalogue, whether a feature is on) is read again. The host's own
    // sections keep their lists and selections.
    if (identifier != m_shownIdentifier && isPluginItem(identifier)) {
        if (QWidget *old = m_views.take(identifier)) {
            m_stack->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    m_shownIdentifier = identifier;
    if (QWidget *view = contentViewForIdentifier(identifier))
        m_stack->setCurrentWidget(view);
    emit selectedSidebarItemChanged(identifier);
}
