#pragma once

#include <QList>
#include <QString>
#include <memory>

class DLPObject;
class Decimal;
class GWProject;
class ZVBRDocument;
class ZVBRRetainerPayment;

// A project answers for its job through its opportunity: the parties are those of the
// opportunity's job settings. A project without an opportunity answers none and its setters
// change nothing; no opportunity is created here.

QString zvbrStatusString(const GWProject &project);
// The number of the opportunity's host estimates; 0 without an opportunity.
qint64 zvbrDocumentCount(const GWProject &project);
// Its people followed by its organisations, not sorted.
QList<std::shared_ptr<DLPObject>> zvbrLinkedContacts(const GWProject &project);
// The project's own retainers and the project-less ones of its organisations and people.
QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWProject &project);

std::shared_ptr<DLPObject> zvbrPrimaryContact(const GWProject &project);
std::shared_ptr<DLPObject> zvbrBillingContact(const GWProject &project);
std::shared_ptr<DLPObject> zvbrShippingContact(const GWProject &project);
// The opportunity's; false when the project has none or nothing was stored.
bool setZvbrPrimaryContact(GWProject &project, const std::shared_ptr<DLPObject> &contact);
bool setZvbrBillingContact(GWProject &project, const std::shared_ptr<DLPObject> &contact);
bool setZvbrShippingContact(GWProject &project, const std::shared_ptr<DLPObject> &contact);

// The opportunity's documents; none without an opportunity.
QList<std::shared_ptr<ZVBRDocument>> zvbrDocuments(const GWProject &project);
QList<std::shared_ptr<ZVBRDocument>> zvbrWonQuotes(const GWProject &project);
QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWProject &project);
QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWProject &project);
QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWProject &project);
// The opportunity's balances; zero without an opportunity.
std::optional<Decimal> zvbrOutstandingSaleBalance(const GWProject &project);
std::optional<Decimal> zvbrOutstandingPurchaseBalance(const GWProject &project);

// Lets report templates read the functions above by key ("zvbrOutstandingSaleBalance").
void zvbrRegisterProjectKeys();
