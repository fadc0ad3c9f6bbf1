/*
 * Builds the payment-methods list panel from the generic configuration-list panel. The first
 * lambda wraps the active payment methods as list items, and the second makes a blank method for
 * the new-record name passed between them.
 */
#include "ZVBRPaymentMethodsPreferencePanel.h"

#include "ZVBRPaymentMethod.h"

ZVBRPaymentMethodsPreferencePanel::ZVBRPaymentMethodsPreferencePanel()
    : ZVBRConfigurationListPreferencePanel(
        QStringLiteral("ZVBRPaymentMethod"),
        [] {
            return ZVBRConfigurationListItemOf<ZVBRPaymentMethod>::wrap(
                ZVBRPaymentMethod::activePaymentMethods());
        },
        QString::fromLatin1(NewRecordName),
        [] {
            return std::make_shared<ZVBRConfigurationListItemOf<ZVBRPaymentMethod>>(
                std::make_shared<ZVBRPaymentMethod>());
        })
{ }
