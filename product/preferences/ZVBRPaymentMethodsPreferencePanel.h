#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

// The "Payment Methods" panel: the active payment methods by display order, added, renamed in the
// list, reordered by dragging and removed (made inactive) at once.
class ZVBRPaymentMethodsPreferencePanel : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    ZVBRPaymentMethodsPreferencePanel();

    static QString preferencePanelTitle() { return QStringLiteral("Payment Methods"); }
    static constexpr const char *NewRecordName = "New Payment Method";
};
