#pragma once

#include "ZVBRDialogController.h"

#include <memory>

class QTabWidget;
class ZVBRTaxPreferencesTaxViewController;

// The tax settings window: a tab view whose "taxes" tab lists the taxes
// (ZVBRTaxPreferencesTaxViewController). The "Tax Rates" preference panel does the same job
// with more; this window remains for callers that open it.
class ZVBRTaxPreferencesDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *TaxesTabIdentifier = "taxes";

    ZVBRTaxPreferencesDialogController();
    ~ZVBRTaxPreferencesDialogController() override;

    QTabWidget *tabView();
    const std::shared_ptr<ZVBRTaxPreferencesTaxViewController> &taxViewController();

protected:
    void windowDidLoad() override;

private:
    std::shared_ptr<ZVBRTaxPreferencesTaxViewController> m_taxViewController;
};
