/*
 * Gives a host contact record the financial queries of ZVBRContact. Each free function wraps the
 * record in a fresh ZVBRContact through initForModel and forwards to the operation of the same
 * role, so every call builds its own wrapper and the functions share no state. The registration
 * function makes contact data readable through category keys of the Contact entity, answered by
 * ZVBRContact's own key function.
 */
#include "GWContact+ZVBR.h"

#include "Decimal.h"
#include "GWContact.h"
#include "ZVBRContact.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRRetainerPayment.h"

namespace {

std::shared_ptr<ZVBRContact> party(const GWContact &record)
{
    // shared_from_this requires the record to be owned by a shared_ptr; the const is cast away
    // because initForModel takes a non-const DLPObject pointer.
    return ZVBRContact::initForModel(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
}

} // namespace

QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWContact &record)
{
    return party(record)->invoices();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWContact &record)
{
    return party(record)->supplierOrders();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWContact &record)
{
    return party(record)->outstandingInvoices();
}

std::optional<Decimal> zvbrOutstandingSaleBalance(const GWContact &record)
{
    return party(record)->outstandingSaleBalance();
}

std::optional<Decimal> zvbrOutstandingPurchaseBalance(const GWContact &record)
{
    return party(record)->outstandingPurchaseBalance();
}

std::optional<Decimal> zvbrOutstandingSaleTotal(const GWContact &record)
{
    return party(record)->outstandingSaleTotal();
}

std::optional<Decimal> zvbrOutstandingPurchaseTotal(const GWContact &record)
{
    return party(record)->outstandingPurchaseTotal();
}

QList<std::shared_ptr<ZVBRPayment>> zvbrPayments(const GWContact &record)
{
    return party(record)->payments();
}

QList<std::shared_ptr<ZVBRPayment>> zvbrIncomingPayments(const GWContact &record)
{
    return party(record)->incomingPayments();
}

QList<std::shared_ptr<ZVBRPayment>> zvbrOutgoingPayments(const GWContact &record)
{
    return party(record)->outgoingPayments();
}

std::optional<Decimal> zvbrOutstandingIncomingPaymentBalance(const GWContact &record)
{
    return party(record)->outstandingIncomingPaymentBalance();
}

std::optional<Decimal> zvbrOutstandingOutgoingPaymentBalance(const GWContact &record)
{
    return party(record)->outstandingOutgoingPaymentBalance();
}

QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWContact &record)
{
    return party(record)->retainerPayments();
}

void zvbrRegisterContactKeys()
{
    // Key lookups in the "GWContact(ZVBR)" category of Contact are answered by
    // ZVBRContact::valueForCategoryKey, not by the functions in this file.
    DLPObject::registerCategoryKeys(QStringLiteral("Contact"), QStringLiteral("GWContact(ZVBR)"),
                                    ZVBRContact::valueForCategoryKey);
}
