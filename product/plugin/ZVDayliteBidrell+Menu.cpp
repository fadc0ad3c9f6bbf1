/*
 * Builds the plug-in's "Vendamo" submenu and carries out its entries, each a lambda run on this
 * plug-in. Product editing, CSV import and stocktakes first pass a check that shows an alert and
 * returns false when the user may not go on. Editing products opens a chooser with this plug-in as
 * its handler, kept in m_activeProductSelector and tagged with a generation number so that only
 * the latest chooser's closing clears it. A chosen product opens in the editor, which refreshes
 * the chooser through a weak pointer when it closes.
 */
#include "ZVDayliteBidrell.h"

#include "Alert+ZVBR.h"
#include "DLPreferences.h"
#include "ZVBRAboutDialogController.h"
#include "ZVBRHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelector.h"
#include "ViewController+ZVBR.h"

#include <QAction>
#include "Interaction.h"
#include <QMenu>

void ZVDayliteBidrell::addSubmenusForPluginsMenu(QMenu *menu)
{
    if (!menu)
        return;
    QMenu *submenu = menu->addMenu(QStringLiteral("Vendamo"));
    connect(submenu->addAction(QStringLiteral("About %1...").arg(QStringLiteral("Vendamo"))), &QAction::triggered,
            this, [this] { displayAboutDialog(); });
    // The User Guide entry is added only when the guide address is a valid, non-empty URL;
    // displayUserGuide tests the same again when it is chosen.
    if (urlForUserGuide().isValid() && !urlForUserGuide().isEmpty())
        connect(submenu->addAction(QStringLiteral("User Guide...")), &QAction::triggered, this,
                [this] { displayUserGuide(); });
    submenu->addSeparator();
    connect(submenu->addAction(QStringLiteral("General settings...")), &QAction::triggered, this,
            [this] { showGeneralPreferences(); });
    submenu->addSeparator();
    connect(submenu->addAction(QStringLiteral("Edit products...")), &QAction::triggered, this,
            [this] { editProducts(); });
    // The screens are found by class name: the core names no screen header.
    connect(submenu->addAction(QStringLiteral("Import products from CSV...")), &QAction::triggered, this, [this] {
        // A user without product-edit rights gets the permission alert from the check here instead
        // of a disabled entry.
        if (checkProductEditPermission())
            zvbrShowAsDialogWithCompletion(zvbrViewControllerNamed(QStringLiteral("ZVBRProductImportViewController"),
                                                                   QStringLiteral("Import products from CSV...")));
    });
    connect(submenu->addAction(QStringLiteral("Stocktakes...")), &QAction::triggered, this, [this] {
        if (checkStockControlEnabled())
            zvbrShowAsDialogWithCompletion(zvbrViewControllerNamed(QStringLiteral("ZVBRStocktakeSelectionViewController"),
                                                                   QStringLiteral("Stocktakes")));
    });
    // validateMenuItem rejects only null, so every non-separator entry ends up enabled; refusals
    // come from the checks when an entry is chosen.
    for (QAction *action : submenu->actions()) {
        if (!action->isSeparator())
            action->setEnabled(validateMenuItem(action));
    }
}

bool ZVDayliteBidrell::validateMenuItem(QAction *item)
{
    return item != nullptr;
}

void ZVDayliteBidrell::displayAboutDialog()
{
    ZVBRAboutDialogController::showAboutSheet();
}

void ZVDayliteBidrell::displayUserGuide()
{
    const QUrl url = urlForUserGuide();
    if (url.isValid() && !url.isEmpty())
        Interaction::current().openUrlOrTell(url, QStringLiteral("The user guide"));
}

void ZVDayliteBidrell::showGeneralPreferences()
{
    if (DLPreferences *preferences = DLPreferences::preferencesForDocument(ZVBRHelper::mainDocument()))
        preferences->showPaneWithIdentifier(QString::fromLatin1(GeneralPreferencePaneClass));
}

void ZVDayliteBidrell::editProducts()
{
    if (!checkProductEditPermission())
        return;
    // Example: a second run sets the generation to 2; when the first chooser closes later, its
    // handler holds 1 and leaves the new chooser in place.
    const quint64 generation = ++m_productSelectorGeneration;
    // The chooser of an earlier run is replaced; its closing later must not clear this one.
    m_activeProductSelector = ZVBRProductService::showProductSelectionDialogWithHandler(this, [this, generation](qint64) {
        if (generation == m_productSelectorGeneration)
            m_activeProductSelector.reset();
    });
}

QString ZVDayliteBidrell::zvbrProductServiceSelectionHandlerActionName() const
{
    return QStringLiteral("Edit product...");
}

void ZVDayliteBidrell::zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products)
{
    // Only the first chosen product is edited, though the handler allows multiple selections; an
    // empty list or a null first entry does nothing.
    if (products.isEmpty() || !products.first())
        return;
    // The editor reloads the chooser it was opened from, never the plug-in: the editor may
    // still be open when the plug-in goes.
    std::weak_ptr<ZVBRProductServiceSelector> selector = m_activeProductSelector;
    products.first()->showEditDialogWithTabViewIdentifier(QString(), [selector](qint64) {
        if (const auto open = selector.lock())
            open->refreshProductData();
    });
}

bool ZVDayliteBidrell::checkProductEditPermission() const
{
    if (currentUserCanEditProducts())
        return true;
    ZVBRProductService::showPermissionAlert();
    return false;
}

bool ZVDayliteBidrell::checkStockControlEnabled() const
{
    if (stockControlEnabled())
        return true;
    // This is also reached when supplier orders are off, as stockControlEnabled requires both
    // features.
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
