/*
 * Implements the fake sibling plug-ins and the entry point that registers one of them for each
 * bundle. DLPluginRegisterClasses reads the bundle's file name and registers only the factory that
 * matches it with ClassRegistry, so every bundle built from this one library brings a single
 * class. The Time & Budget fake is one shared object. Its pluginDidLoad registers the tab class
 * and attaches the tab to projects and opportunities, and its destructor removes both. Each tab
 * lists the record's activities that the connector held by the shared plug-in has not invoiced,
 * and its button passes them to that connector, refreshing when the connector calls back.
 */
#include "FakeSiblingPlugins.h"

#include "ClassRegistry.h"
#include "DLObjectTabView.h"
#include "Decimal.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
// The protocol Time & Budget publishes for its invoicing connectors.
#include "IOTBRozaverConnectorV1.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QIcon FakeFullConnector::accountingSystemIcon() const
{
    // A 16×16 pixmap filled with one colour makes a non-null icon for the host to show.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

// Records the call and the estimate first, so a test can see that the host asked, then answers a
// fixed total of 12.5 as a Decimal wrapped in a QVariant.
QVariant FakeRightsUsagePlugin::baseUsageRateTotalForEstimate(KeyValueCodingPtr estimate)
{
    record("baseUsageRateTotalForEstimate", estimate);
    return QVariant::fromValue(*Decimal::fromString(u"12.5"));
}

namespace {

// The entities whose tab views get the Time & Budget tab. The same list drives registration in
// pluginDidLoad and removal in the destructor, so the two stay in step.
const QStringList TimeAndBudgetTabEntities = {QStringLiteral("Project"), QStringLiteral("Opportunity")};

// Gives the object handed to the shared plug-in through setRozaverConnector, seen through the
// invoicing protocol. It is null when there is no shared plug-in, when no connector has been set,
// or when the object does not implement IOTBRozaverConnectorV1.
IOTBRozaverConnectorV1 *invoicingConnector()
{
    FakeTimeAndBudgetPlugin *plugin = FakeTimeAndBudgetPlugin::shared();
    return plugin ? dynamic_cast<IOTBRozaverConnectorV1 *>(plugin->connector) : nullptr;
}

// The job's tasks, appointments and expense notes, as Time & Budget keeps them.
template<class Job>
QList<std::shared_ptr<DLPObject>> activitiesOf(Job &job)
{
    // Tasks come first, then timeblocks, then expense notes, and the tab's list keeps this order.
    QList<std::shared_ptr<DLPObject>> activities;
    for (const auto &task : job.tasks())
        activities << task;
    for (const auto &appointment : job.timeblocks())
        activities << appointment;
    // A note counts as an activity only when it carries an iotbExpense custom value, so ordinary
    // notes on the job are left out.
    for (const auto &note : job.notes()) {
        if (note->customValueForKey(QStringLiteral("iotbExpense")).isValid())
            activities << note;
    }
    return activities;
}

} // namespace

FakeTimeAndBudgetPlugin::~FakeTimeAndBudgetPlugin()
{
    // The tab's class lives in this library: it goes with the plug-in.
    for (const QString &entity : TimeAndBudgetTabEntities)
        DLObjectTabView::unregisterTab(entity, QLatin1String(TabClassName));
    // The tabs are removed before the class they name, which is the reverse of the order used in
    // pluginDidLoad.
    ClassRegistry::shared().unregisterClass(QLatin1String(TabClassName));
}

// Makes the one instance lazily. The QPointer goes null when the host deletes the object, which it
// owns as the principal registered in DLPluginRegisterClasses. A later call then makes a fresh
// instance instead of returning a dangling pointer.
FakeTimeAndBudgetPlugin *FakeTimeAndBudgetPlugin::shared()
{
    static QPointer<FakeTimeAndBudgetPlugin> shared;
    if (!shared)
        shared = new FakeTimeAndBudgetPlugin();
    return shared.data();
}

void FakeTimeAndBudgetPlugin::pluginDidLoad()
{
    // The factory is registered before the tab is attached to each entity, so the class name given
    // to the tab views can already be made.
    ClassRegistry::shared().registerClass(QLatin1String(TabClassName),
                                          [] { return new FakeTimeAndBudgetTab(); });
    for (const QString &entity : TimeAndBudgetTabEntities)
        DLObjectTabView::registerTabForTabViewIdentifier(entity, QLatin1String(TabClassName),
                                                         QStringLiteral("Time & Budget"),
                                                         QLatin1String(TabClassName));
}

// Builds a label, the activity list and a right-aligned invoice button, each named so tests can
// find it by objectName. The button's text, visibility and enabled state are left for refresh to
// set once a model arrives.
FakeTimeAndBudgetTab::FakeTimeAndBudgetTab()
{
    setObjectName(QLatin1String(FakeTimeAndBudgetPlugin::TabClassName));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Activities not yet invoiced:")));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("activityList"));
    layout->addWidget(m_list);
    m_invoiceButton = new QPushButton;
    m_invoiceButton->setObjectName(QStringLiteral("invoiceActivitiesButton"));
    layout->addWidget(m_invoiceButton, 0, Qt::AlignRight);
    connect(m_invoiceButton, &QPushButton::clicked, this, &FakeTimeAndBudgetTab::invoice);
}

// Every new record rebuilds the list at once.
void FakeTimeAndBudgetTab::setModel(const std::shared_ptr<DLPObject> &model)
{
    m_record = model;
    refresh();
}

// Rebuilds m_activities and the list widget together, row for row, so the button invoices exactly
// the rows shown. A record that is neither a project nor an opportunity gives an empty list.
void FakeTimeAndBudgetTab::refresh()
{
    m_activities.clear();
    m_list->clear();
    IOTBRozaverConnectorV1 *connector = invoicingConnector();
    QList<std::shared_ptr<DLPObject>> all;
    if (const auto project = std::dynamic_pointer_cast<GWProject>(m_record))
        all = activitiesOf(*project);
    else if (const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(m_record))
        all = activitiesOf(*opportunity);
    for (const auto &activity : all) {
        // Without a connector nothing counts as invoiced, so every activity is listed.
        if (connector && connector->isActivityInvoiced(activity))
            continue;
        m_activities << activity;
        m_list->addItem(activity->valueForKey(QStringLiteral("name")).toString());
    }
    // With no connector the button is hidden and has no text.
    m_invoiceButton->setVisible(connector);
    m_invoiceButton->setText(connector ? connector->invoiceActivitiesButtonTitle() : QString());
    // The button is enabled only when all four hold: there is a connector, there is a record, at
    // least one activity is uninvoiced, and the connector accepts invoicing for this record's
    // entity name. A project with two open tasks whose entity the connector declines shows both
    // rows but a disabled button.
    m_invoiceButton->setEnabled(
        connector && m_record && !m_activities.isEmpty()
        && connector->supportsInvoicingForActivitiesRelatedToObjectWithEntityNamed(m_record->entityName()));
}

// Passes the listed activities to the connector along with a completion callback. The callback can
// run after the tab has been destroyed, so the tab is held by a QPointer and refreshed only if it
// still exists. The callback also logs the count on the shared plug-in's calls, for example
// "invoiced 2".
void FakeTimeAndBudgetTab::invoice()
{
    IOTBRozaverConnectorV1 *connector = invoicingConnector();
    if (!connector)
        return;
    QPointer<FakeTimeAndBudgetTab> self(this);
    connector->invoiceActivities(m_activities, m_record, [self](const QList<std::shared_ptr<DLPObject>> &invoiced) {
        if (FakeTimeAndBudgetPlugin *plugin = FakeTimeAndBudgetPlugin::shared())
            plugin->calls << QStringLiteral("invoiced %1").arg(invoiced.size());
        if (self)
            self->refresh();
    });
}

// Each bundle is named after the one class it brings ("ZVSaasuConnector.daylite-plugin"), so
// a test installs exactly the siblings it wants from this one library.
extern "C" __attribute__((visibility("default"))) void DLPluginRegisterClasses(const char *bundlePath)
{
    // completeBaseName cuts at the last dot, so ".../ZVSaasuConnector.daylite-plugin" gives
    // "ZVSaasuConnector".
    const QString name = QFileInfo(QString::fromUtf8(bundlePath)).completeBaseName();
    ClassRegistry &registry = ClassRegistry::shared();
    // Two bundle names share the full connector class. A name not matched here registers nothing.
    if (name == QLatin1String("ZVXeroConnector") || name == QLatin1String("ZVMoneyWorksConnector"))
        registry.registerClass(name, [] { return new FakeFullConnector(); });
    else if (name == QLatin1String("ZVSaasuConnector"))
        registry.registerClass(name, [] { return new FakePlainConnector(); });
    else if (name == QLatin1String("ZVRightsUsagePlugin"))
        registry.registerClass(name, [] { return new FakeRightsUsagePlugin(); });
    else if (name == QLatin1String("ZAVadiZerAdoduv"))
        // The class answers its one shared object, as the real plug-in's does: the host makes it
        // as the principal (and deletes it with the loader); the adapter asks for it again.
        registry.registerClass(name, [] { return FakeTimeAndBudgetPlugin::shared(); });
}
