#include "PartiesFixture.h"

#include "VolumeData.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"

#include <QHash>

// The measured data set must hold as many payments as it is asked for: a business's years
// have far more payments than paid documents (deposits, progress payments), and a fill that
// stopped at one payment a document measured the payment screens over half of them.

namespace {

class VolumeDataTest : public PartiesFixture
{
};

TEST_F(VolumeDataTest, PaymentsReachTheAskedCountAndInstalmentsPayTheirDocumentsExactly)
{
    VolumeData::Volume volume;
    volume.documents = 120;
    volume.products = 60;
    volume.parties = 30;
    volume.jobs = 20;
    volume.payments = 300;
    volume.activities = 40;
    volume.largeJobDocuments = 10;
    volume.largeJobActivities = 10;
    volume.largeDocumentLines = 20;
    volume.maximumLines = 5;
    VolumeData::World world;
    QString error;
    ASSERT_TRUE(VolumeData::fill(context(), volume, &world, &error)) << error.toStdString();

    const auto allocations = ZVBRPaymentAllocation::allPaymentAllocations();
    const qsizetype made = ZVBRPayment::allPayments().size() + allocations.size()
        + ZVBRRetainerPayment::allRetainerPayments().size();
    EXPECT_EQ(made, world.paymentCount);
    // The stock's projects add a few retainers and draw on them, over what was asked.
    EXPECT_GE(made, volume.payments - 2);
    EXPECT_LE(made, volume.payments * 11 / 10);

    // Each allocated document is paid in full, however many instalments it took.
    QHash<QString, int> allocationsOf;
    for (const auto &allocation : allocations)
        ++allocationsOf[allocation->documentID().toString()];
    int inInstalments = 0;
    for (const auto &allocation : allocations) {
        const auto document = allocation->document();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->outstandingBalance(), Decimal(0)) << document->name().toStdString();
        if (allocationsOf.value(allocation->documentID().toString()) > 1)
            ++inInstalments;
    }
    EXPECT_GT(inInstalments, 0);
}

} // namespace
