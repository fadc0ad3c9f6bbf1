#pragma once

#include <QList>
#include <memory>
#include <optional>

class Decimal;
class GWOrganization;
class ZVBRDocument;
class ZVBRPayment;
class ZVBRRetainerPayment;

// The financial face of ZVBRContact on the host record itself, for code and report templates
// that hold the record: each gives what the ZVBRContact operation of the same role gives.
// Amounts are in the primary currency.

QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWOrganization &record);
QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWOrganization &record);
QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWOrganization &record);
std::optional<Decimal> zvbrOutstandingSaleBalance(const GWOrganization &record);
std::optional<Decimal> zvbrOutstandingPurchaseBalance(const GWOrganization &record);
std::optional<Decimal> zvbrOutstandingSaleTotal(const GWOrganization &record);
std::optional<Decimal> zvbrOutstandingPurchaseTotal(const GWOrganization &record);
QList<std::shared_ptr<ZVBRPayment>> zvbrPayments(const GWOrganization &record);
QList<std::shared_ptr<ZVBRPayment>> zvbrIncomingPayments(const GWOrganization &record);
QList<std::shared_ptr<ZVBRPayment>> zvbrOutgoingPayments(const GWOrganization &record);
std::optional<Decimal> zvbrOutstandingIncomingPaymentBalance(const GWOrganization &record);
std::optional<Decimal> zvbrOutstandingOutgoingPaymentBalance(const GWOrganization &record);
QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWOrganization &record);

// Lets report templates read the functions above by key ("zvbrOutstandingSaleBalance").
void zvbrRegisterOrganizationKeys();
