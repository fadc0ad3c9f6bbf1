/*
 * Builds the tax settings window from its form. Once the window loads, the taxes tab gets a taxes
 * page controller, whose view is added to the tab's layout, and the dialog's reject button closes
 * the window with result 1. Both accessors call window() first, so the form and the page
 * controller exist before they are read.
 */
#include "ZVBRTaxPreferencesDialogController.h"

#include "ZVBRTaxPreferencesTaxViewController.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

ZVBRTaxPreferencesDialogController::ZVBRTaxPreferencesDialogController()
    : ZVBRDialogController(QStringLiteral("ZVBRTaxPreferencesDialogController"))
{ }

ZVBRTaxPreferencesDialogController::~ZVBRTaxPreferencesDialogController() = default;

QTabWidget *ZVBRTaxPreferencesDialogController::tabView()
{
    window();
    return outlet<QTabWidget>(QStringLiteral("tabView"));
}

const std::shared_ptr<ZVBRTaxPreferencesTaxViewController> &
ZVBRTaxPreferencesDialogController::taxViewController()
{
    // Calling window() first lets windowDidLoad run, so m_taxViewController is set before it is
    // returned.
    window();
    return m_taxViewController;
}

void ZVBRTaxPreferencesDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    auto *page = outlet<QWidget>(QString::fromLatin1(TaxesTabIdentifier));
    m_taxViewController = std::make_shared<ZVBRTaxPreferencesTaxViewController>();
    // A tab page built without a layout gets a vertical one, so the page view always has a layout
    // to join.
    auto *layout = page->layout() ? page->layout() : new QVBoxLayout(page);
    layout->addWidget(m_taxViewController->view());
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { closeWithResult(1); });
}
