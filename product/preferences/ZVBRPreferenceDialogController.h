#pragma once

#include "ZVBRDialogController.h"
#include "ZVBRPreferenceItem.h"

#include <QPointer>

class QPushButton;
class QTreeWidget;
class ZVBRContainerView;

// The plug-in's own preference dialog: the preference tree on the left, the chosen panel on
// the right, "Close" to finish. Every panel writes its values before it is replaced and
// when the dialog closes.
class ZVBRPreferenceDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *NibName = "ZVKFPreferenceDialogController";
    static constexpr const char *WindowTitle = "Vendamo";

    // The top-level items of the tree; hidden ones are not shown.
    explicit ZVBRPreferenceDialogController(const QList<ZVBRPreferenceItemPtr> &preferenceItems);
    ~ZVBRPreferenceDialogController() override;
    static std::shared_ptr<ZVBRPreferenceDialogController>
    initForPreferenceItems(const QList<ZVBRPreferenceItemPtr> &preferenceItems);

    // A new dialog over the items, as a sheet on the key window.
    static std::shared_ptr<ZVBRPreferenceDialogController>
    showPreferencesSheet(const QList<ZVBRPreferenceItemPtr> &preferenceItems);

    QList<ZVBRPreferenceItemPtr> preferenceItems() const { return m_preferenceItems; }
    QList<ZVBRPreferenceItemPtr> tableData() const { return m_tableData; }
    QTreeWidget *outlineView();
    ZVBRContainerView *detailsView();
    QPushButton *closeButton();

    // Closes with result 1.
    void closeAction();

protected:
    void windowDidLoad() override;

private:
    void outlineViewSelectionDidChange();

    QList<ZVBRPreferenceItemPtr> m_preferenceItems;
    QList<ZVBRPreferenceItemPtr> m_tableData;
    QPointer<QTreeWidget> m_outlineView;
    QPointer<ZVBRContainerView> m_detailsView;
    QPointer<QPushButton> m_closeButton;
};
