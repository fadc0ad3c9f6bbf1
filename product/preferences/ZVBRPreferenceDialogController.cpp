/*
 * Drives the preference dialog. The constructor keeps the given items and a copy with the hidden
 * ones left out, and only that copy fills the tree. windowDidLoad binds the outlets, fills the
 * tree and connects selection and Close. Each selection change replaces the panel on the right and
 * saves the outgoing one. The outlet accessors go through window() first, so they can be called
 * before the dialog is shown.
 */
#include "ZVBRPreferenceDialogController.h"

#include "ZVBRContainerView.h"
#include "ZVBRPreferenceOutline.h"

#include <QPushButton>
#include <QTreeWidget>

ZVBRPreferenceDialogController::ZVBRPreferenceDialogController(const QList<ZVBRPreferenceItemPtr> &preferenceItems)
    : ZVBRDialogController(QString::fromLatin1(NibName))
    , m_preferenceItems(preferenceItems)
    , m_tableData(ZVBRPreferenceOutline::shownItems(preferenceItems))
{ }

ZVBRPreferenceDialogController::~ZVBRPreferenceDialogController() = default;

std::shared_ptr<ZVBRPreferenceDialogController>
ZVBRPreferenceDialogController::initForPreferenceItems(const QList<ZVBRPreferenceItemPtr> &preferenceItems)
{
    return std::make_shared<ZVBRPreferenceDialogController>(preferenceItems);
}

std::shared_ptr<ZVBRPreferenceDialogController>
ZVBRPreferenceDialogController::showPreferencesSheet(const QList<ZVBRPreferenceItemPtr> &preferenceItems)
{
    auto controller = initForPreferenceItems(preferenceItems);
    // There is no completion handler, so the close result is not acted on here. The controller is
    // returned for the caller to hold.
    controller->runSheetInWindow(nullptr, {});
    return controller;
}

void ZVBRPreferenceDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_outlineView = outlet<QTreeWidget>(QStringLiteral("outlineView"));
    m_detailsView = outlet<ZVBRContainerView>(QStringLiteral("detailsView"));
    m_closeButton = outlet<QPushButton>(QStringLiteral("closeButton"));
    windowIfLoaded()->setWindowTitle(QString::fromLatin1(WindowTitle));
    // The tree is filled before the selection signal is connected, so building the rows shows no
    // panel.
    ZVBRPreferenceOutline::fill(m_outlineView, m_tableData);
    connect(m_outlineView, &QTreeWidget::currentItemChanged, this, [this] { outlineViewSelectionDidChange(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeAction(); });
}

void ZVBRPreferenceDialogController::outlineViewSelectionDidChange()
{
    // saveOutgoing is true, so the panel being replaced writes its values first. A null current
    // row gives a null item, which empties the details view.
    ZVBRPreferenceOutline::showItem(m_detailsView, ZVBRPreferenceOutline::itemForRow(m_outlineView->currentItem()),
                                    true);
}

void ZVBRPreferenceDialogController::closeAction()
{
    closeWithResult(1);
}

QTreeWidget *ZVBRPreferenceDialogController::outlineView()
{
    // Called only to make sure the window, and with it the outlet fields set in windowDidLoad,
    // exists before the field is read.
    window();
    return m_outlineView;
}

ZVBRContainerView *ZVBRPreferenceDialogController::detailsView()
{
    window();
    return m_detailsView;
}

QPushButton *ZVBRPreferenceDialogController::closeButton()
{
    window();
    return m_closeButton;
}
