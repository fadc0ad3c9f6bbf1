#pragma once

// Years of a business's records, made up deterministically from a seed, for measuring the
// screens and reports at the size they meet in use: around 10,000 documents with 100,000
// lines, 20,000 products, 5,000 people and organisations, 3,000 jobs, 15,000 payments and
// allocations and 30,000 timed activities at scale 1. Most jobs have 1-5 documents and most
// documents 1-50 lines; one job has 200 documents and 300 activities and one document 500
// lines at any scale, as real data has a few such giants. Documents come in several
// currencies and taxes. Payments are of every kind the model has: invoices paid in full, often
// in instalments, supplier orders paid, retainers taken and drawn on invoices, payments not
// yet allocated.
// Activities are tasks and appointments on jobs, done by a few workers with rates; the older
// ones mostly billed onto an invoice of their job, some non-billable, the rest unbilled.
// A scale below 1 makes a proportional slice (tests use a small one).
//
// The plug-in must be signed in over the context (the model's own calls make the records,
// so they are what the program itself would have stored).

#include "Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DLPObject;
class DLPObjectContext;
class GWContact;
class GWOpportunity;
class GWOrganization;
class GWProductService;
class ZVBRDocument;
class ZVBRDocumentEditLineItemsViewController;
class ZVBRDocumentEditViewController;
class ZVBRPayment;

namespace VolumeData {

struct Volume
{
    int documents = 10000;
    int products = 20000;
    int parties = 5000; // people and organisations together
    int jobs = 3000;
    int payments = 15000;
    int activities = 30000;
    int largeJobDocuments = 200;
    int largeJobActivities = 300;
    int largeDocumentLines = 500;
    int maximumLines = 50;
    quint32 seed = 34;
    QDateTime firstDate = QDateTime(QDate(2021, 1, 1), QTime(9, 0), Qt::UTC);
    int years = 5;

    // Every count times the factor (at least 1 of each), the giants kept whole.
    static Volume scaled(double factor);
    // The factor in VENDAMO_VOLUME_SCALE (a fraction such as 0.05, or a percentage such as
    // "5%"), else `fallback`.
    static double scaleFromEnvironment(double fallback);
};

struct World
{
    QList<std::shared_ptr<GWOrganization>> organizations;
    QList<std::shared_ptr<GWContact>> people;
    QList<std::shared_ptr<GWOpportunity>> jobs;
    QList<std::shared_ptr<GWProductService>> products;
    // The job with largeJobDocuments documents and the document with largeDocumentLines lines.
    std::shared_ptr<GWOpportunity> largeJob;
    std::shared_ptr<ZVBRDocument> largeDocument;
    int documentCount = 0;
    int lineCount = 0;
    // Payments of every kind with their allocations, and the retainers among them.
    int paymentCount = 0;
    int retainerCount = 0;
    int activityCount = 0;
};

// Fills the signed-in context; false with *error when a save fails.
bool fill(DLPObjectContext &context, const Volume &volume, World *world, QString *error);

// The world of a store `fill` filled before (a database kept between runs): its records read
// back, the giants found by their names. false with *error when the store holds no such fill.
bool locate(DLPObjectContext &context, World *world, QString *error);

// `count` timed activities (tasks, some appointments) done for the job by one worker charging
// 40 an hour, a day apart from `first`, an hour each; every third one billed. Saved. For tests
// that need one screen's activities at two sizes.
bool addActivities(DLPObjectContext &context, const std::shared_ptr<GWOpportunity> &job, int count,
                   const QDateTime &first, QString *error);

// `count` documents of the type on the job (none: a document on no job), each with `lines`
// lines priced in the currency, dated a day apart from `first`, billed to `party` (when one
// is given); saved. For tests that need one screen's records at two sizes.
QList<std::shared_ptr<ZVBRDocument>> addDocuments(DLPObjectContext &context,
                                                  const std::shared_ptr<GWOpportunity> &job,
                                                  unsigned typeCode, int count, int lines,
                                                  const QDateTime &first, QString *error,
                                                  const std::shared_ptr<DLPObject> &party = nullptr);

// Saves the context; false with *error (the store's message) when it fails.
bool save(DLPObjectContext &context, QString *error);

// A payment the model makes is dated when it is first read, that is now: the generator dates
// each one it makes (after its document) instead. false with *error when the save fails.
bool datePayment(const std::shared_ptr<ZVBRPayment> &payment, const QDateTime &date, QString *error);

// Pays each invoice or supplier order in full (a payment and its allocation each), dated a
// day after the document. false with *error when a payment cannot be made.
bool payInFull(const QList<std::shared_ptr<ZVBRDocument>> &documents, QString *error);

// The editor's Line Items tab; nullptr when the editor has none.
std::shared_ptr<ZVBRDocumentEditLineItemsViewController> lineItemsTab(const ZVBRDocumentEditViewController &editor);

// Holds the process's clock still while it lives. What the program keeps for a few seconds
// (the feature switches a worker reads) then stays kept through a count, however slowly a
// loaded machine runs it: a count must not depend on when such a time ran out.
class StillClock : public Clock
{
public:
    StillClock();
    ~StillClock() override;
    StillClock(const StillClock &) = delete;
    StillClock &operator=(const StillClock &) = delete;
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
    Clock *m_previous;
};

// The statements the second of two runs of `open` sends through the context's store: the
// first may store what was missing (a currency rate, a data row), which a screen does once.
// Both run on a still clock.
qint64 statementsOfSecondRun(DLPObjectContext &context, const std::function<void()> &open);

} // namespace VolumeData
