#pragma once

#include "DLPreferencePane.h"
#include "ZVBRPreferenceItem.h"

#include <QPointer>

class QTreeWidget;
class ZVBRContainerView;

// The plug-in's pane in the host's Preferences window: the preference tree of the signed-in
// user on the left, the chosen panel on the right.
class ZVBRGeneralPreference : public DLPreferencePane
{
    Q_OBJECT
public:
    static constexpr const char *GroupName = "Zenvika";
    static constexpr const char *Label = "Vendamo";
    static constexpr const char *IconName = "VendamoTabViewIcon";

    explicit ZVBRGeneralPreference(QWidget *parent = nullptr);
    ~ZVBRGeneralPreference() override;

    QString group() const override;
    QString label() const override;
    QString paletteLabel() const override;
    QString toolTip() const override;
    QString unlocalizedLabel() const override;
    QString iconName() const override;
    QStringList keywords() const override;
    int minWidth() const override { return 0; }
    int minHeight() const override { return 0; }

    // With nothing chosen yet, the first panel (the row under the first heading), or the
    // first row when the tree starts with a panel.
    void paneDidAnimateIn() override;
    // The panel shown writes its values.
    void paneWillAnimateOut() override;

    QList<ZVBRPreferenceItemPtr> preferenceItems() const { return m_preferenceItems; }
    QTreeWidget *outlineView() const;
    ZVBRContainerView *detailsView() const;

protected:
    void mcAwakeFromNib() override;

private:
    void outlineViewSelectionDidChange();

    QList<ZVBRPreferenceItemPtr> m_preferenceItems;
    QPointer<QTreeWidget> m_outlineView;
    QPointer<ZVBRContainerView> m_detailsView;
};
