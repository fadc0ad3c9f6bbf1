#pragma once

#include <QList>
#include <memory>
#include <optional>

class Decimal;
class GWContact;
class ZVBRDocument;
class ZVBRPayment;
class ZVBRRetainerPayment;

// The financial face of ZVBRContact on the host record itself, for code and report templates
// that hold the record: each gives what the ZVBRContact operation of the same role gives.
// Amounts are in the primary currency.

QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWContact &record);
QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWContact &record);
QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWContact &record);
std::optional<Decimal> zvbrOutstandingSaleBalance(const GWContact &record);
std::optional<Decimal> zvbrOutstandingPurchaseBalance(const GWContact &record);
std::optional<Decimal> zvbrOutstandingSaleTotal(const GWContact &record);
std::optional<Decimal> zvbrOutstandingPurchaseTotal(const GWContact &record);
QList<std::shared_ptr<ZVBRPayment>> zvbrPayments(const GWContact &record);
QList<std::shared_ptr<ZVBRPayment>> zvbrIncomingPayments(const GWContact &record);
QList<std::shared_ptr<ZVBRPayment>> zvbrOutgoingPayments(const GWContact &record);
std::optional<Decimal> zvbrOutstandingIncomingPaymentBalance(const GWContact &record);
std::optional<Decimal> zvbrOutstandingOutgoingPaymentBalance(const GWContact &record);
QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWContact &record);

// Lets report templates read the functions above by key ("zvbrOutstandingSaleBalance").
void zvbrRegisterContactKeys();
