// A payment or retainer open in its editor while another user, in a process of their own on
// the same database, allocates the payment or draws on the retainer: the editor's user can no
// longer move it to another currency or party, and is told why.
#include "SharedPaymentsFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "ViewController+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentEditViewController.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentEditViewController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace {

enum class Change { RetainerCurrency, PaymentCurrency, PaymentParty };

const struct
{
    Change change;
    const char *name;
} Cases[] = {
    {Change::RetainerCurrency, "the retainer's currency, drawn on meanwhile"},
    {Change::PaymentCurrency, "the payment's currency, allocated meanwhile"},
    {Change::PaymentParty, "the payment's party, allocated meanwhile"},
};

// As the user picks a currency in the editor's pop-up.
void chooseCurrency(QComboBox *popUp, const QString &code)
{
    const int index = popUp->findText(code);
    ASSERT_GE(index, 0) << code.toStdString();
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

class SharedPaymentEditors : public SharedPaymentsFixture
{
protected:
    // In the first user's process: the editor opened before the other user's step, the change
    // tried after it.
    static void changeInTheEditor(UserSession &me, Change change, const QStringList &arguments)
    {
        const qint64 recordID = arguments.at(2).toLongLong();
        QWidget *view = nullptr;
        QComboBox *currencies = nullptr;
        std::shared_ptr<ZVBRPaymentEditViewController> paymentEditor;
        std::shared_ptr<ZVBRRetainerPaymentEditViewController> retainerEditor;
        if (change == Change::RetainerCurrency) {
            retainerEditor = ZVBRRetainerPaymentEditViewController::initForRetainerPayment(
                ZVBRRetainerPayment::retainerPaymentWithID(recordID));
            ASSERT_TRUE(retainerEditor);
            view = retainerEditor->view();
            currencies = retainerEditor->currencyPopUp();
        } else {
            paymentEditor
                = ZVBRPaymentEditViewController::initForPayment(ZVBRPayment::paymentWithID(recordID));
            ASSERT_TRUE(paymentEditor);
            view = paymentEditor->view();
            currencies = paymentEditor->currencyPopUp();
        }
        view->show();
        EXPECT_TRUE(currencies->isEnabled()) << "nothing drawn or allocated yet";
        ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("opened")));
        ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("taken")));

        if (change == Change::PaymentParty) {
            const auto organization
                = me.context().objectForStringReferenceIdentifier(arguments.at(3));
            ASSERT_TRUE(organization);
            paymentEditor->popoverDidClose(organization);
            EXPECT_NE(paymentEditor->contactNameLabel()->text(),
                      organization->valueForKey(QStringLiteral("name")).toString());
        } else {
            chooseCurrency(currencies, QStringLiteral("USD"));
            EXPECT_EQ(currencies->currentText(), "AUD");
            EXPECT_FALSE(currencies->isEnabled());
        }
        EXPECT_EQ(me.alertsContaining(QStringLiteral("Meanwhile")), 1)
            << me.alerts().join(QStringLiteral(" / ")).toStdString();
        if (paymentEditor) {
            paymentEditor->view()->hide();
            paymentEditor.reset();
        }
        if (retainerEditor) {
            retainerEditor->view()->hide();
            retainerEditor.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // In the second user's process: draws on the retainer or allocates the payment.
    static void takeTheRecord(Change change, const QStringList &arguments)
    {
        const auto invoice = ZVBRDocument::initWithEstimateID(arguments.at(1).toLongLong());
        ASSERT_TRUE(invoice);
        const qint64 recordID = arguments.at(2).toLongLong();
        ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("opened")));
        if (change == Change::RetainerCurrency) {
            EXPECT_TRUE(ZVBRPayment::createPaymentForDocument(
                invoice, ZVBRRetainerPayment::retainerPaymentWithID(recordID)));
        } else {
            const auto payment = ZVBRPayment::paymentWithID(recordID);
            ASSERT_TRUE(payment);
            EXPECT_TRUE(payment->allocateToDocument(invoice));
        }
        ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("taken")));
    }
};

} // namespace

TEST_F(SharedPaymentEditors, ARecordAnotherUserTookKeepsItsCurrencyAndParty)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        const Change change = Change(arguments.at(0).toInt());
        if (UserProcesses::userIndex() == 0)
            changeInTheEditor(me, change, arguments);
        else
            takeTheRecord(change, arguments);
        return;
    }
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    ASSERT_TRUE(usd);
    usd->setActive(true);
    ASSERT_TRUE(usd->setRate(dec("0.65")));
    ASSERT_TRUE(usd->saveChanges());
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.name);
        const QString invoiceID = invoices(1, "100").constFirst();
        std::shared_ptr<ZVBRRetainerPayment> retainer;
        std::shared_ptr<ZVBRPayment> payment;
        QString recordID;
        if (c.change == Change::RetainerCurrency) {
            retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
            ASSERT_TRUE(retainer);
            retainer->setCurrencyCode(QStringLiteral("AUD"));
            retainer->setPaymentAmount(dec("500"));
            ASSERT_TRUE(retainer->saveChanges());
            recordID = retainer->retainerPaymentID().toString();
        } else {
            payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
            ASSERT_TRUE(payment);
            payment->setCurrencyCode(QStringLiteral("AUD"));
            payment->setPaymentAmount(dec("50"));
            recordID = payment->paymentID().toString();
        }
        const QStringList arguments
            = {QString::number(int(c.change)), invoiceID, recordID,
               db->organization->stringReferenceIdentifier()};
        ASSERT_EQ(UserProcesses::run(2, db->storeUrl(), arguments).failed, 0);

        // As stored now.
        if (retainer) {
            const auto stored = ZVBRRetainerPayment::retainerPaymentWithID(recordID.toLongLong());
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->currencyCode(), "AUD");
            ASSERT_EQ(stored->payments().size(), 1);
            EXPECT_EQ(stored->payments().constFirst()->currency()->currencyCode(), "AUD")
                << "what was drawn stays in the invoice's currency";
        } else {
            const auto stored = ZVBRPayment::paymentWithID(recordID.toLongLong());
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->currencyCode(), "AUD");
            EXPECT_EQ(stored->contactStringReferenceIdentifier(),
                      db->person->stringReferenceIdentifier());
            EXPECT_EQ(stored->paymentAllocations().size(), 1);
        }
    }
}
