/*
 * Gives the host's Preferences window this pane's group, label, icon and search keywords, and
 * links its outline tree to its details view. Once the form is loaded, the tree is filled with the
 * plug-in's shown preference items, and each change of the current row shows that row's panel in
 * the details view. When the pane animates in with nothing chosen, a first row is picked; when it
 * animates out, the panel shown is told the pane is closing. Both views are guarded pointers, so
 * the animation hooks check that they were found.
 */
#include "ZVBRGeneralPreference.h"

#include "Logging.h"
#include "ZVBRAbstractPreferencePanel.h"
#include "ZVBRContainerView.h"
#include "ZVBRPlugin.h"
#include "ZVBRPreferenceOutline.h"

#include <QTreeWidget>

ZVBRGeneralPreference::ZVBRGeneralPreference(QWidget *parent)
    : DLPreferencePane(parent)
{ }

ZVBRGeneralPreference::~ZVBRGeneralPreference() = default;

QString ZVBRGeneralPreference::group() const
{
    return QString::fromLatin1(GroupName);
}

QString ZVBRGeneralPreference::label() const
{
    return QString::fromLatin1(Label);
}

QString ZVBRGeneralPreference::paletteLabel() const
{
    return label();
}

QString ZVBRGeneralPreference::toolTip() const
{
    return label();
}

QString ZVBRGeneralPreference::unlocalizedLabel() const
{
    return label();
}

QString ZVBRGeneralPreference::iconName() const
{
    return QString::fromLatin1(IconName);
}

QStringList ZVBRGeneralPreference::keywords() const
{
    // The label is the only keyword offered for searching.
    return {QString::fromLatin1(Label)};
}

void ZVBRGeneralPreference::mcAwakeFromNib()
{
    m_outlineView = findChild<QTreeWidget *>(QStringLiteral("outlineView"));
    m_detailsView = findChild<ZVBRContainerView *>(QStringLiteral("detailsView"));
    // Without both views, nothing is loaded or connected, so the item list stays empty and the
    // animation hooks return early.
    if (!m_outlineView || !m_detailsView) {
        HLOG(QStringLiteral("The Vendamo preference pane's form lacks its outline or details view."));
        return;
    }
    // With no shared plug-in the item list stays empty, and the tree is still filled from that
    // empty list.
    if (const ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
        m_preferenceItems = ZVBRPreferenceOutline::shownItems(plugin->preferenceItems());
    ZVBRPreferenceOutline::fill(m_outlineView, m_preferenceItems);
    connect(m_outlineView, &QTreeWidget::currentItemChanged, this,
            [this] { outlineViewSelectionDidChange(); });
}

void ZVBRGeneralPreference::outlineViewSelectionDidChange()
{
    ZVBRPreferenceOutline::showItem(m_detailsView, ZVBRPreferenceOutline::itemForRow(m_outlineView->currentItem()),
                                    true);
}

void ZVBRGeneralPreference::paneDidAnimateIn()
{
    // A selection the user already made is kept, and an empty item list selects nothing.
    if (!m_outlineView || m_outlineView->currentItem() || m_preferenceItems.isEmpty())
        return;
    const int row = m_preferenceItems.constFirst()->childItems().isEmpty() ? 0 : 1;
    // When the tree has no row at that index, rowAt gives null and nothing is selected.
    if (QTreeWidgetItem *item = ZVBRPreferenceOutline::rowAt(m_outlineView, row))
        m_outlineView->setCurrentItem(item);
}

void ZVBRGeneralPreference::paneWillAnimateOut()
{
    if (!m_detailsView)
        return;
    // Only a shown controller that is a ZVBRAbstractPreferencePanel is told; any other controller,
    // or none, is left alone.
    if (auto panel = std::dynamic_pointer_cast<ZVBRAbstractPreferencePanel>(m_detailsView->contentViewController()))
        panel->paneWillClose();
}

QTreeWidget *ZVBRGeneralPreference::outlineView() const
{
    return m_outlineView;
}

ZVBRContainerView *ZVBRGeneralPreference::detailsView() const
{
    return m_detailsView;
}
