/*
 * Forwards each organisation query to a ZVBRContact built over the same record, so invoices,
 * supplier orders, payments, retainers and balances are all worked out in one place. The helper in
 * the anonymous namespace makes a new wrapper on every call and nothing is kept between calls. The
 * registration function exposes the same figures to report templates by key.
 */
#include "GWOrganization+ZVBR.h"

#include "Decimal.h"
#include "GWOrganization.h"
#include "ZVBRContact.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRRetainerPayment.h"

namespace {

// The record must already be owned by a shared_ptr, because shared_from_this has no owner to share
// otherwise.
std::shared_ptr<ZVBRContact> party(const GWOrganization &record)
{
    // shared_from_this on a const record yields a pointer to const, while initForModel takes a
    // pointer to a mutable DLPObject, hence the const_pointer_cast.
    return ZVBRContact::initForModel(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
}

} // namespace

QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWOrganization &record)
{
    return party(record)->invoices();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWOrganization &record)
{
    return party(record)->supplierOrders();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWOrganization &record)
{
    return party(record)->outstandingInvoices();
}

std::optional<Decimal> zvbrOutstandingSaleBalance(const GWOrganization &record)
{
    return party(record)->outstandingSaleBalance();
}

std::optional<Decimal> zvbrOutstandingPurchaseBalance(const GWOrganization &record)
{
    return party(record)->outstandingPurchaseBalance();
}

std::optional<Decimal> zvbrOutstandingSaleTotal(const GWOrganization &record)
{
    return party(record)->outstandingSaleTotal();
}

std::optional<Decimal> zvbrOutstandingPurchaseTotal(const GWOrganization &record)
{
    return party(record)->outstandingPurchaseTotal();
}

QList<std::shared_ptr<ZVBRPayment>> zvbrPayments(const GWOrganization &record)
{
    return party(record)->payments();
}

QList<std::shared_ptr<ZVBRPayment>> zvbrIncomingPayments(const GWOrganization &record)
{
    return party(record)->incomingPayments();
}

QList<std::shared_ptr<ZVBRPayment>> zvbrOutgoingPayments(const GWOrganization &record)
{
    return party(record)->outgoingPayments();
}

std::optional<Decimal> zvbrOutstandingIncomingPaymentBalance(const GWOrganization &record)
{
    return party(record)->outstandingIncomingPaymentBalance();
}

std::optional<Decimal> zvbrOutstandingOutgoingPaymentBalance(const GWOrganization &record)
{
    return party(record)->outstandingOutgoingPaymentBalance();
}

QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWOrganization &record)
{
    return party(record)->retainerPayments();
}

void zvbrRegisterOrganizationKeys()
{
    // Key lookups for the Organization category go straight to ZVBRContact::valueForCategoryKey;
    // this file keeps no table of keys of its own.
    DLPObject::registerCategoryKeys(QStringLiteral("Organization"), QStringLiteral("GWOrganization(ZVBR)"),
                                    ZVBRContact::valueForCategoryKey);
}
