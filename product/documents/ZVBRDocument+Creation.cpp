// The document factory: new documents of any type, for an opportunity or from a parent
// document whose lines are converted for the new type.
#include "ZVBRDocument.h"

#include "Alert+ZVBR.h"
#include "CrashPoint.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWLineItem.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWUser.h"
#include "Logging.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRRightsUsageConnector.h"

namespace {

using Role = ZVBRDocument::AddressRole;
using Field = ZVBRDocument::AddressField;

constexpr Field AddressFields[] = {Field::Street, Field::City, Field::State, Field::Postcode, Field::Country};

std::shared_ptr<GWGeoAddress> defaultAddressOf(const std::shared_ptr<DLPObject> &party)
{
    return party ? KVC::unwrap<GWGeoAddress>(party->valueForKey(QStringLiteral("defaultGeoAddress"))) : nullptr;
}

ZVBRDocument::ObjectPresenter &objectPresenter()
{
    static ZVBRDocument::ObjectPresenter presenter = ZVBRLocalHelper::showObject;
    return presenter;
}

std::shared_ptr<ZVBRRightsUsageConnector> &installedRightsUsageConnector()
{
    static std::shared_ptr<ZVBRRightsUsageConnector> connector;
    return connector;
}

bool saveObjectContext(DLPObjectContext &context)
{
    QString error;
    if (context.saveChanges(&error))
        return true;
    HLOG(QStringLiteral("error: %1").arg(error));
    return false;
}

// Inside the creating action: locks the stored records the new document is made from or for,
// read again as stored, so that another user deleting one waits for this document or goes
// first; false with `gone` set when one is gone, or with `error` set when the lock itself was
// refused (a database turning writes away is no deletion).
bool lockSources(DLPObjectContext &context, const std::shared_ptr<ZVBRDocument> &parent,
                 const std::shared_ptr<GWOpportunity> &opportunity, QString *gone, QString *error)
{
    const std::pair<std::shared_ptr<DLPObject>, const char *> sources[] = {
        {parent ? parent->estimate() : nullptr,
         "The document it was to be made from has been deleted by another user."},
        {opportunity, "The opportunity it was to be made for has been deleted by another user."},
    };
    for (const auto &[source, deleted] : sources) {
        if (!source || !source->hasPrimaryKey() || source->isInserted())
            continue;
        if (!source->isDeleted() && context.lockObject(source, error))
            continue;
        if (source->isDeleted())
            *gone = QString::fromLatin1(deleted);
        return false;
    }
    return true;
}

// Copies the role's stored address and then its typed-in values: the address setter clears
// the typed-in values, so this order keeps both.
void copyAddress(ZVBRDocument &to, const ZVBRDocument &from, Role role)
{
    to.setAddress(role, from.address(role));
    for (Field field : AddressFields)
        to.setCustomAddress(role, field, from.customAddress(role, field));
}

} // namespace

std::optional<QString> ZVBRDocument::conversionBehaviour(unsigned parentTypeCode, unsigned newTypeCode)
{
    const QString none;
    const QString nil = QStringLiteral("nil");
    const QString &supplierOrder = ZVBRLineItem::SupplierOrderBehaviour;
    if (newTypeCode < Quote || newTypeCode > OrderAcknowledgement)
        return std::nullopt;
    switch (parentTypeCode) {
    case Quote:
    case Proforma:
        return newTypeCode == SupplierOrder ? supplierOrder : none;
    case SalesOrder:
        if (newTypeCode == OrderAcknowledgement)
            return std::nullopt;
        if (newTypeCode == Invoice)
            return ZVBRLineItem::SalesOrderToInvoiceBehaviour;
        return newTypeCode == SupplierOrder ? supplierOrder : none;
    case Invoice:
        if (newTypeCode == SalesOrder || newTypeCode == OrderAcknowledgement)
            return std::nullopt;
        if (newTypeCode == PackingSlip)
            return ZVBRLineItem::PackingSlipBehaviour;
        return newTypeCode == SupplierOrder ? supplierOrder : none;
    case PackingSlip:
        return newTypeCode == Invoice ? ZVBRLineItem::PackingSlipBehaviour : nil;
    case OrderAcknowledgement:
        return newTypeCode == SupplierOrder ? supplierOrder : nil;
    default: // a supplier order is never converted into anything
        return std::nullopt;
    }
}

Interaction::Alert ZVBRDocument::createDocumentErrorAlert()
{
    return zvbrAlertWithTitle(QStringLiteral("Error creating document..."),
                              QStringLiteral("An unsupported document type was selected."));
}

std::shared_ptr<ZVBRDocument> ZVBRDocument::createQuoteForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    return createDocumentWithType(Quote, opportunity, nullptr);
}

std::shared_ptr<ZVBRDocument> ZVBRDocument::createInvoiceForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    return createDocumentWithType(Invoice, opportunity, nullptr);
}

std::shared_ptr<ZVBRDocument> ZVBRDocument::createDocumentWithType(unsigned typeCode,
                                                                  const std::shared_ptr<GWOpportunity> &opportunity,
                                                                  const std::shared_ptr<ZVBRDocument> &parent)
{
    const unsigned type = typeCode == 0 ? unsigned(Quote) : typeCode;
    // A refused pair is turned away before anything is made, so it leaves no estimate, no
    // project and no tab behind.
    std::optional<QString> behaviour;
    if (parent) {
        behaviour = conversionBehaviour(parent->documentTypeCode(), type);
        if (!behaviour) {
            zvbrRunAlert(createDocumentErrorAlert());
            return nullptr;
        }
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    std::shared_ptr<ZVBRDocument> document;
    std::shared_ptr<DLPObject> projectToShow;
    QString sourceGone;
    QString refusal;
    // A caller that makes the document as part of its own action tells its own refusal.
    ZVBRRefusalTelling telling;
    // The estimate with its data, lines and parties is stored in one transaction: a failure
    // or a killed process leaves all of it or none, never an empty draft that another user
    // would see.
    const bool made = context->performAsOneTransaction([&](QString *error) {
        // A record another user deleted is never the parent of anything new.
        if (!lockSources(*context, parent, opportunity, &sourceGone, error))
            return false;
        auto estimate = context->create<GWEstimate>(QStringLiteral("Estimate"), true, true);
        if (!estimate)
            return false;
        document = saveObjectContext(*context) ? initWithEstimate(estimate) : nullptr;
        if (!document) {
            // No half-made estimate is left for a later save to store.
            for (const auto &row : estimate->connectorMaps())
                context->deleteObject(row, true);
            context->deleteObject(estimate, true);
            saveObjectContext(*context);
            return false;
        }
        document->setDocumentTypeCode(type);
        document->setStatusString(QStringLiteral("draft"));
        // The warehouse is the document's from the start, as it reads once its job is linked
        // below (a supplier order is not linked on the host), so its lines take it and a later
        // change of the job's or the default warehouse moves neither.
        const auto job = opportunity ? opportunity : (parent ? parent->opportunity() : nullptr);
        if (const QVariant warehouse = fallbackWarehouseID(type == SupplierOrder ? nullptr : job);
            warehouse.isValid())
            document->setWarehouseID(warehouse);
        CrashPoint::reached("document.afterEstimate");

        if (opportunity) {
            const auto primary = zvbrPrimaryContact(*opportunity);
            document->setPrimaryContact(primary);
            document->setRecipientAddress(defaultAddressOf(primary));
            const auto billing = zvbrBillingContact(*opportunity);
            document->setBillingContact(billing);
            document->setBillingAddress(defaultAddressOf(billing));
            const auto shipping = zvbrShippingContact(*opportunity);
            document->setShippingContact(shipping);
            document->setShippingAddress(defaultAddressOf(shipping));
            if (type == Invoice) {
                const auto projects = opportunity->projects();
                std::shared_ptr<DLPObject> project = projects.isEmpty() ? nullptr : projects.first();
                if (!project)
                    project = zvbrCreateProject(*opportunity);
                projectToShow = project;
            }
        }

        if (!parent && type == SupplierOrder) {
            // Ordered by us: billed and shipped to our own organisation.
            document->setPrimaryContact(nullptr);
            document->setRecipientAddress(nullptr);
            std::shared_ptr<DLPObject> ownOrganization;
            if (auto user = ZVBRHelper::activeUser()) {
                if (auto person = user->contact())
                    ownOrganization = person->organization();
            }
            document->setBillingContact(ownOrganization);
            document->setShippingContact(ownOrganization);
            document->setBillingAddress(defaultAddressOf(ownOrganization));
            document->setShippingAddress(defaultAddressOf(ownOrganization));
        }

        if (parent) {
            if (!parent->isSupplierOrder()) {
                document->setPrimaryContact(parent->primaryContact());
                copyAddress(*document, *parent, Role::Recipient);
                document->setBillingContact(parent->billingContact());
                copyAddress(*document, *parent, Role::Billing);
                // The parent's amounts keep their currency, also one without a rate now.
                document->setCurrencyCode(parent->currencyCode(), CurrencyChoice::KeptFromParent);
            }
            document->setShippingContact(parent->shippingContact());
            copyAddress(*document, *parent, Role::Shipping);
            document->setDeliveryReference(parent->deliveryReference());

            const auto lines = ZVBRLineItem::createLineItemsFromLineItems(parent->lineItems(), document, *behaviour);
            for (const auto &line : lines) {
                if (line->lineItem()->estimate() != estimate)
                    estimate->addToLineItems(line->lineItem());
            }
            saveObjectContext(*context);
        }

        if (job) {
            document->setOpportunity(job);
            document->setName(QString());
            saveObjectContext(*context);
        }

        if (parent) {
            if (auto rightsUsage = rightsUsageConnector()) {
                rightsUsage->duplicateUsageLicensesFromEstimate(parent->estimate(), estimate);
                document->refreshAdditionalBURLineItems();
            }
        }
        CrashPoint::reached("document.beforeCommit");
        return context->saveChanges(error);
    }, &refusal);
    if (!sourceGone.isEmpty()) {
        zvbrRunAlert(zvbrAlertWithTitle(createDocumentErrorAlert().messageText, sourceGone));
        return nullptr;
    }
    if (!made) {
        // Nothing is opened on a document that is not stored: the user is told here, as of a
        // refused pair, so every caller's nothing means the user knows why.
        zvbrTellRefusedSave(QStringLiteral("The new document could not be saved."), refusal);
        return nullptr;
    }
    if (projectToShow && objectPresenter())
        objectPresenter()(projectToShow, true);
    return document;
}

void ZVBRDocument::setObjectPresenter(ObjectPresenter presenter)
{
    objectPresenter() = std::move(presenter);
}

void ZVBRDocument::showObject(const std::shared_ptr<DLPObject> &record, bool inNewTab)
{
    if (record && objectPresenter())
        objectPresenter()(record, inNewTab);
}

void ZVBRDocument::setRightsUsageConnector(std::shared_ptr<ZVBRRightsUsageConnector> connector)
{
    installedRightsUsageConnector() = std::move(connector);
}

std::shared_ptr<ZVBRRightsUsageConnector> ZVBRDocument::rightsUsageConnector()
{
    return installedRightsUsageConnector();
}
