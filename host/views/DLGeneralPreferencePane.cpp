/*
 * Shows, in a three-row form, the open document's location, the signed-in user's name and the
 * plug-in names registered through setLoadedPluginNames. mcAwakeFromNib builds the labels and
 * fills them at once. paneDidAnimateIn refills them each time the pane is shown, and does nothing
 * before the labels exist.
 */
#include "DLGeneralPreferencePane.h"

#include "DLDocument.h"
#include "DLPObjectContext.h"
#include "DLRecordFormatting.h"
#include "GWUser.h"

#include <QFormLayout>
#include <QLabel>

namespace {
QStringList &pluginNames()
{
    // Static, so the names can be set before any pane exists and are shared by all panes.
    static QStringList names;
    return names;
}
} // namespace

DLGeneralPreferencePane::DLGeneralPreferencePane(QWidget *parent)
    : DLPreferencePane(parent)
{}

void DLGeneralPreferencePane::setLoadedPluginNames(const QStringList &names)
{
    pluginNames() = names;
}

void DLGeneralPreferencePane::mcAwakeFromNib()
{
    auto *form = new QFormLayout(this);
    m_database = new QLabel();
    m_database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_database->setWordWrap(true);
    m_user = new QLabel();
    m_plugins = new QLabel();
    m_plugins->setWordWrap(true);
    form->addRow(tr("Database:"), m_database);
    form->addRow(tr("Signed in as:"), m_user);
    form->addRow(tr("Plug-ins:"), m_plugins);
    paneDidAnimateIn();
}

void DLGeneralPreferencePane::paneDidAnimateIn()
{
    if (!m_database)
        return;
    DLDocument *document = DLDocument::dlDocument();
    m_database->setText(document ? document->location() : tr("None open"));
    DLPObjectContext *context = document ? document->objectContext() : nullptr;
    // Empty when no document is open or when its context has no user.
    m_user->setText(context && context->user() ? DLRecordFormatting::displayName(context->user()) : QString());
    m_plugins->setText(pluginNames().isEmpty() ? tr("None") : pluginNames().join(QStringLiteral(", ")));
}
