/*
 * Answers a project's job questions by finding its opportunity and calling the opportunity
 * function of the same name, so parties, documents and balances come from the opportunity's job
 * settings and documents. Only the status string, the linked parties and the retainers are read
 * from the project itself. Each call fetches the opportunity again and keeps nothing. The
 * registration at the end maps template key names onto these functions through a static table.
 */
#include "GWProject+ZVBR.h"

#include "Decimal.h"
#include "GWContact.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ZVBRDayliteBridgingObject.h"
#include "ZVBRDocument.h"
#include "ZVBRRetainerPayment.h"

#include <QHash>
#include <functional>

QString zvbrStatusString(const GWProject &project)
{
    return project.statusString();
}

qint64 zvbrDocumentCount(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    // A project without an opportunity counts 0 documents instead of failing.
    return opportunity ? zvbrDocumentCount(*opportunity) : 0;
}

QList<std::shared_ptr<DLPObject>> zvbrLinkedContacts(const GWProject &project)
{
    QList<std::shared_ptr<DLPObject>> contacts;
    // People are appended before organisations, each in the order the project returns them;
    // nothing is sorted or deduplicated, unlike the opportunity's version, which sorts by name.
    for (const auto &person : project.contacts())
        contacts.append(person);
    for (const auto &organization : project.organizations())
        contacts.append(organization);
    return contacts;
}

QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWProject &project)
{
    // The cast lets a const project be passed to the lookup, which takes a mutable DLPObject
    // pointer; the project must already be owned by a shared_ptr.
    auto self = std::const_pointer_cast<DLPObject>(project.shared_from_this());
    return ZVBRRetainerPayment::retainerPaymentsForObject(self);
}

std::shared_ptr<DLPObject> zvbrPrimaryContact(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrPrimaryContact(*opportunity) : nullptr;
}

std::shared_ptr<DLPObject> zvbrBillingContact(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrBillingContact(*opportunity) : nullptr;
}

std::shared_ptr<DLPObject> zvbrShippingContact(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrShippingContact(*opportunity) : nullptr;
}

bool setZvbrPrimaryContact(GWProject &project, const std::shared_ptr<DLPObject> &contact)
{
    const auto opportunity = project.opportunity();
    // The && stops before the opportunity's setter when there is no opportunity, so the answer is
    // false and nothing is written.
    return opportunity && setZvbrPrimaryContact(*opportunity, contact);
}

bool setZvbrBillingContact(GWProject &project, const std::shared_ptr<DLPObject> &contact)
{
    const auto opportunity = project.opportunity();
    return opportunity && setZvbrBillingContact(*opportunity, contact);
}

bool setZvbrShippingContact(GWProject &project, const std::shared_ptr<DLPObject> &contact)
{
    const auto opportunity = project.opportunity();
    return opportunity && setZvbrShippingContact(*opportunity, contact);
}

QList<std::shared_ptr<ZVBRDocument>> zvbrDocuments(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrDocuments(*opportunity) : QList<std::shared_ptr<ZVBRDocument>>();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrWonQuotes(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrWonQuotes(*opportunity) : QList<std::shared_ptr<ZVBRDocument>>();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrInvoices(*opportunity) : QList<std::shared_ptr<ZVBRDocument>>();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrSupplierOrders(*opportunity) : QList<std::shared_ptr<ZVBRDocument>>();
}

QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrOutstandingInvoices(*opportunity) : QList<std::shared_ptr<ZVBRDocument>>();
}

std::optional<Decimal> zvbrOutstandingSaleBalance(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    // Without an opportunity this returns an engaged optional built from Decimal(), never
    // std::nullopt, whereas the opportunity's own balance may come back empty.
    return opportunity ? zvbrOutstandingSaleBalance(*opportunity) : Decimal();
}

std::optional<Decimal> zvbrOutstandingPurchaseBalance(const GWProject &project)
{
    const auto opportunity = project.opportunity();
    return opportunity ? zvbrOutstandingPurchaseBalance(*opportunity) : Decimal();
}

void zvbrRegisterProjectKeys()
{
    using Getter = std::function<QVariant(const GWProject &)>;
    using Wrap = ZVBRDayliteBridgingObject;
    // Built once, on the first call, and shared by every later lookup. Lists are wrapped with
    // wrapList, records with KVC::wrap and balances with toVariant, so templates always receive
    // QVariant values.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("zvbrStatusString"), [](const GWProject &p) { return QVariant(zvbrStatusString(p)); }},
        {QStringLiteral("zvbrDocumentCount"), [](const GWProject &p) { return QVariant(zvbrDocumentCount(p)); }},
        {QStringLiteral("zvbrLinkedContacts"), [](const GWProject &p) { return Wrap::wrapList(zvbrLinkedContacts(p)); }},
        {QStringLiteral("zvbrRetainerPayments"),
         [](const GWProject &p) { return Wrap::wrapList(zvbrRetainerPayments(p)); }},
        {QStringLiteral("zvbrDocuments"), [](const GWProject &p) { return Wrap::wrapList(zvbrDocuments(p)); }},
        {QStringLiteral("zvbrWonQuotes"), [](const GWProject &p) { return Wrap::wrapList(zvbrWonQuotes(p)); }},
        {QStringLiteral("zvbrInvoices"), [](const GWProject &p) { return Wrap::wrapList(zvbrInvoices(p)); }},
        {QStringLiteral("zvbrOutstandingInvoices"),
         [](const GWProject &p) { return Wrap::wrapList(zvbrOutstandingInvoices(p)); }},
        {QStringLiteral("zvbrSupplierOrders"), [](const GWProject &p) { return Wrap::wrapList(zvbrSupplierOrders(p)); }},
        {QStringLiteral("zvbrOutstandingSaleBalance"),
         [](const GWProject &p) { return toVariant(zvbrOutstandingSaleBalance(p)); }},
        {QStringLiteral("zvbrOutstandingPurchaseBalance"),
         [](const GWProject &p) { return toVariant(zvbrOutstandingPurchaseBalance(p)); }},
        {QStringLiteral("zvbrPrimaryContact"), [](const GWProject &p) { return KVC::wrap(zvbrPrimaryContact(p)); }},
        {QStringLiteral("zvbrBillingContact"), [](const GWProject &p) { return KVC::wrap(zvbrBillingContact(p)); }},
        {QStringLiteral("zvbrShippingContact"), [](const GWProject &p) { return KVC::wrap(zvbrShippingContact(p)); }},
    };
    DLPObject::registerCategoryKeys(
        QStringLiteral("Project"), QStringLiteral("GWProject(ZVBR)"),
        [](const DLPObject &record, const QString &key, bool *handled) -> QVariant {
            // A key found in the table counts as handled even when the record is not a GWProject.
            // For example, "zvbrDocumentCount" on a project whose opportunity has 3 estimates
            // yields QVariant(qint64(3)), while an unknown key yields handled false and an invalid
            // QVariant.
            const auto getter = getters.constFind(key);
            *handled = getter != getters.constEnd();
            // dynamic_cast gives nullptr for a record of another type, and the next line turns
            // that into an invalid QVariant instead of calling the getter.
            const auto *project = dynamic_cast<const GWProject *>(&record);
            return *handled && project ? (*getter)(*project) : QVariant();
        });
}
