/*
 * Builds the plug-in's submenu in the host's plugins menu, along with the checks behind its
 * actions. Product import needs the user's edit right, and stocktakes need stock control switched
 * on. Each failed check shows its own alert and returns false, so a caller only has to skip its
 * action. Screens are created by class name and shown as dialogs only after their check passes.
 * The user-guide item appears only for a valid, non-empty URL, and opening the guide checks that
 * URL again.
 */
#include "ZVDayliteBidrell.h"

#include "Alert+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRProductService.h"

#include <QAction>
#include "Interaction.h"
#include <QMenu>

void ZVDayliteBidrell::addSubmenusForPluginsMenu(QMenu *menu)
{
    // With a null menu nothing is added.
    if (!menu)
        return;
    QMenu *submenu = menu->addMenu(QStringLiteral("Vendamo"));
    submenu->addAction(QStringLiteral("About %1...").arg(QStringLiteral("Vendamo")));
    if (urlForUserGuide().isValid() && !urlForUserGuide().isEmpty())
        connect(submenu->addAction(QStringLiteral("User Guide...")), &QAction::triggered, this,
                [this] { displayUserGuide(); });
    submenu->addSeparator();
    submenu->addAction(QStringLiteral("General settings..."));
    submenu->addSeparator();
    connect(submenu->addAction(QStringLiteral("Edit products...")), &QAction::triggered, this,
            [this] { checkProductEditPermission(); });
    // The screens are found by class name: the core names no screen header.
    connect(submenu->addAction(QStringLiteral("Import products from CSV...")), &QAction::triggered, this, [this] {
        // A refused user sees the permission alert from the check and gets no dialog.
        if (checkProductEditPermission())
            zvbrShowAsDialogWithCompletion(zvbrViewControllerNamed(QStringLiteral("ZVBRProductImportViewController"),
                                                                   QStringLiteral("Import products from CSV...")));
    });
    connect(submenu->addAction(QStringLiteral("Stocktakes...")), &QAction::triggered, this, [this] {
        // When stock control is off, the check shows its alert and no dialog is opened.
        if (checkStockControlEnabled())
            zvbrShowAsDialogWithCompletion(zvbrViewControllerNamed(QStringLiteral("ZVBRStocktakeSelectionViewController"),
                                                                   QStringLiteral("Stocktakes")));
    });
}

bool ZVDayliteBidrell::validateMenuItem(QAction *item)
{
    Q_UNUSED(item);
    // Every item is reported as enabled, whatever it is.
    return true;
}

void ZVDayliteBidrell::displayUserGuide()
{
    const QUrl url = urlForUserGuide();
    // Checked again here so that a call made other than through the menu item cannot open an
    // invalid or empty URL.
    if (url.isValid() && !url.isEmpty())
        Interaction::current().openUrl(url);
}

bool ZVDayliteBidrell::checkProductEditPermission() const
{
    if (currentUserCanEditProducts())
        return true;
    // The alert is shown before returning false, so callers need no alert of their own.
    ZVBRProductService::showPermissionAlert();
    return false;
}

bool ZVDayliteBidrell::checkStockControlEnabled() const
{
    if (stockControlEnabled())
        return true;
    // One OK button; the alert runs before false is returned.
    zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"), QStringLiteral("Stock control feature is not enabled."),
                                    {QStringLiteral("OK")}));
    return false;
}

void ZVDayliteBidrell::showComingSoonAlert()
{
    zvbrRunAlert(zvbrAlertWithTitle(
        QStringLiteral("Coming soon..."),
        QStringLiteral("This feature is not yet implemented and will be available in a future release."),
        {QStringLiteral("OK")}));
}
