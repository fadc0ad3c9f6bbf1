// Several users recording payments for one invoice from its payments pane at once, each in a
// process of their own on one database: the invoice is paid once, in full, and what each user
// is told is true.
#include "SharedPaymentsFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentPaymentAllocationsSubViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentEditViewController.h"
#include "ZVBRRetainerPayment.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

constexpr int Users = 4;
const QString RefusedText = QStringLiteral("no payment was made");
const QRegularExpression
    PartlyApplied(QStringLiteral("Only (\\S+) of this payment could be applied"));

void runPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One user's round as the user left it: the payment made (0 for none) and what they were told.
struct Told
{
    qint64 paymentID = 0;
    QStringList alerts;
};

// The payment editor the model opens, shown as the program shows it (a dialog), kept at hand.
class EditorDialog
{
public:
    EditorDialog()
    {
        ZVBRPayment::setEditorPresenter([this](const std::shared_ptr<ZVBRPayment> &payment,
                                               std::function<void(qint64)> completion) {
            m_dialog = zvbrShowAsDialogWithCompletion(
                ZVBRPaymentEditViewController::initForPayment(payment), std::move(completion));
        });
    }
    ~EditorDialog()
    {
        close();
        ZVBRPayment::setEditorPresenter({});
        runPostedEvents();
    }
    EditorDialog(const EditorDialog &) = delete;
    EditorDialog &operator=(const EditorDialog &) = delete;

    std::shared_ptr<ZVBRPaymentEditViewController> editor() const
    {
        return m_dialog ? std::dynamic_pointer_cast<ZVBRPaymentEditViewController>(
                   m_dialog->contentViewController())
                        : nullptr;
    }
    // Still open: Return in a field closes it too, by its default button.
    bool isOpen() const { return m_dialog && m_dialog->isRunning(); }
    // As the user closes it: its close button.
    void close()
    {
        if (!m_dialog)
            return;
        if (isOpen()) {
            auto *button
                = m_dialog->window()->findChild<QPushButton *>(QStringLiteral("closeButton"));
            EXPECT_TRUE(button);
            if (button)
                button->click();
        }
        m_dialog.reset();
        runPostedEvents();
    }

private:
    std::shared_ptr<ZVBRDialogController> m_dialog;
};

class SharedPaymentsPane : public SharedPaymentsFixture
{
protected:
    // In a user process: "New payment" in the document's payments pane, then the amount typed
    // in the payment editor that opens, which is then closed, as the user would; all users
    // take each step at the same moment.
    static Told recordPayment(UserSession &me, int round,
                              const std::shared_ptr<ZVBRDocument> &document, const QString &amount)
    {
        EditorDialog shown;
        auto pane = ZVBRDocumentPaymentAllocationsSubViewController::initForDocument(document);
        pane->view()->show();
        const int before = me.alertsContaining(QString());
        Told told;
        EXPECT_TRUE(UserProcesses::meet(QStringLiteral("new-%1").arg(round)));
        pane->tableControlMenu()->actions().first()->trigger();
        EXPECT_TRUE(UserProcesses::meet(QStringLiteral("type-%1").arg(round)));
        if (const auto editor = shown.editor()) {
            told.paymentID = editor->payment()->paymentID().toLongLong();
            typeAmount(*editor, amount);
        }
        EXPECT_TRUE(UserProcesses::meet(QStringLiteral("close-%1").arg(round)));
        shown.close();
        told.alerts = me.alerts().mid(before);
        pane->view()->hide();
        return told;
    }

    static void typeAmount(ZVBRPaymentEditViewController &editor, const QString &amount)
    {
        editor.amountTextField()->setText(amount);
        emit editor.amountTextField()->editingFinished();
    }

    // A figure an alert names, such as "$25.00", as a number.
    static Decimal figureIn(const QString &alert, const QRegularExpression &pattern)
    {
        const auto match = pattern.match(alert);
        if (!match.hasMatch())
            return Decimal(-1);
        QString figure = match.captured(1);
        figure.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
        return dec(figure.toLatin1().constData());
    }

    static void writeTold(const QString &folder, int round, const Told &told)
    {
        QFile file(QDir(folder).filePath(
            QStringLiteral("user-%1-round-%2").arg(UserProcesses::userIndex()).arg(round)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        out << told.paymentID << '\n' << told.alerts.join(QLatin1Char('\n'));
    }

    static Told readTold(const QString &folder, int user, int round)
    {
        QFile file(QDir(folder).filePath(QStringLiteral("user-%1-round-%2").arg(user).arg(round)));
        Told told;
        if (!file.open(QIODevice::ReadOnly))
            return told;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        told.paymentID = lines.takeFirst().toLongLong();
        told.alerts = lines;
        return told;
    }
};

} // namespace

TEST_F(SharedPaymentsPane, UsersRecordingPartPaymentsAtOnceSettleTheInvoiceAndAreToldTheTruth)
{
    const int Rounds = UserProcesses::rounds(10);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round) {
            const auto invoice
                = ZVBRDocument::initWithEstimateID(arguments.at(1 + round).toLongLong());
            ASSERT_TRUE(invoice);
            writeTold(arguments.constFirst(), round,
                      recordPayment(me, round, invoice, QStringLiteral("37.50")));
        }
        return;
    }
    QTemporaryDir told;
    const QStringList ids = invoices(Rounds, "100");
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), QStringList {told.path()} + ids).failed, 0);

    for (int round = 0; round < Rounds; ++round) {
        const auto invoice = ZVBRDocument::initWithEstimateID(ids.at(round).toLongLong());
        ASSERT_TRUE(invoice);
        EXPECT_EQ(invoice->paymentTotal(), Decimal(100))
            << "round " << round << ": the invoice is paid in full";
        QList<Decimal> applied;
        int payments = 0;
        for (int user = 0; user < Users; ++user) {
            const Told said = readTold(told.path(), user, round);
            const std::string who = "round " + std::to_string(round) + ", user "
                + std::to_string(user) + ": "
                + said.alerts.join(QStringLiteral(" / ")).toStdString();
            if (said.alerts.join(QString()).contains(RefusedText)) {
                EXPECT_EQ(said.paymentID, 0) << who;
                continue;
            }
            const auto payment = ZVBRPayment::paymentWithID(said.paymentID);
            ASSERT_TRUE(payment) << who << ": a user not told otherwise has their payment";
            EXPECT_EQ(payment->paymentAmount(), dec("37.50")) << who;
            applied << payment->allocatedAmount();
            ++payments;
            if (payment->unallocatedAmount() > Decimal(0)) {
                EXPECT_EQ(invoice->outstandingBalance(), Decimal(0))
                    << who << ": nothing is left unapplied that the invoice could take";
            }
            // What a user was told was applied is what stays applied: closing the editor
            // applies nothing more. A user whose payment applied less than they typed was told.
            bool toldShort = false;
            for (const QString &alert : said.alerts) {
                const auto match = PartlyApplied.match(alert);
                if (match.hasMatch()) {
                    toldShort = true;
                    const QString figure
                        = match.captured(1).remove(QRegularExpression(QStringLiteral("[^0-9.]")));
                    EXPECT_EQ(payment->allocatedAmount(), dec(figure.toLatin1().constData()))
                        << who;
                }
            }
            EXPECT_EQ(toldShort, payment->allocatedAmount() < dec("37.50")) << who;
        }
        Decimal sum;
        for (const Decimal &amount : std::as_const(applied))
            sum += amount;
        EXPECT_EQ(sum, Decimal(100)) << "round " << round;
        EXPECT_GE(payments, 3) << "round " << round
                               << ": three payments of 37.50 are needed for 100.00";
    }
}

// Every other place where users apply money against a limit, each taken by four users at once:
// the limit holds, nothing is left unapplied that could have been applied, and what a user is
// told of a shortfall is what happened.
namespace {

enum class Place {
    SupplierOrderPayment, // "New payment" for a supplier order of 100, each typing 37.50
    RetainerDraw, // "New payment from retainer" of 60 for an invoice of 100
    ExistingPayment, // "Allocate from existing payment": each their own 37.50 to an invoice of 100
    TickedInvoice, // one payment of 100, each ticking their own invoice of 37.50 in its editor
    RaisedDrawnPayment, // four payments of 10 drawn on a retainer of 100, each raised to 60
};

struct LimitCase
{
    const char *name;
    Place place;
};

class SharedPaymentLimits : public SharedPaymentsPane,
                            public ::testing::WithParamInterface<LimitCase>
{
protected:
    std::shared_ptr<ZVBRRetainerPayment> retainerOf(const char *amount)
    {
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
        retainer->setCurrencyCode(QStringLiteral("AUD"));
        retainer->setPaymentAmount(dec(amount));
        return retainer;
    }

    std::shared_ptr<ZVBRPayment> paymentOf(const char *amount)
    {
        auto payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
        payment->setCurrencyCode(QStringLiteral("AUD"));
        payment->setPaymentAmount(dec(amount));
        return payment;
    }

    // The round's records, as their IDs joined by "/".
    QString setUpRound(Place place)
    {
        QStringList records;
        switch (place) {
        case Place::SupplierOrderPayment:
            records = documents(1, "100", ZVBRDocument::SupplierOrder);
            break;
        case Place::RetainerDraw:
            records = invoices(1, "100");
            records << retainerOf("60")->retainerPaymentID().toString();
            break;
        case Place::ExistingPayment:
            records = invoices(1, "100");
            for (int user = 0; user < Users; ++user)
                records << paymentOf("37.50")->paymentID().toString();
            break;
        case Place::TickedInvoice:
            records << paymentOf("100")->paymentID().toString();
            records << invoices(Users, "37.50");
            break;
        case Place::RaisedDrawnPayment: {
            const auto retainer = retainerOf("100");
            records << retainer->retainerPaymentID().toString();
            for (int user = 0; user < Users; ++user) {
                auto drawn = ZVBRPayment::createPaymentForDocument(nullptr, retainer);
                drawn->setPaymentAmount(dec("10"));
                records << drawn->paymentID().toString();
            }
            break;
        }
        }
        return records.join(QLatin1Char('/'));
    }

    // One user's part of the round, as that user does it on the screens.
    static Told act(UserSession &me, Place place, int round, const QStringList &records)
    {
        const int user = UserProcesses::userIndex();
        const auto meet = [round](const char *step) {
            EXPECT_TRUE(UserProcesses::meet(
                QStringLiteral("%1-%2").arg(QString::fromLatin1(step)).arg(round)));
        };
        if (place == Place::SupplierOrderPayment)
            return recordPayment(me, round,
                                 ZVBRDocument::initWithEstimateID(records.at(0).toLongLong()),
                                 QStringLiteral("37.50"));
        EditorDialog shown;
        const int before = me.alertsContaining(QString());
        Told told;
        std::shared_ptr<ZVBRDocumentPaymentAllocationsSubViewController> pane;
        if (place == Place::RetainerDraw || place == Place::ExistingPayment) {
            pane = ZVBRDocumentPaymentAllocationsSubViewController::initForDocument(
                ZVBRDocument::initWithEstimateID(records.at(0).toLongLong()));
            pane->view()->show();
        }
        switch (place) {
        case Place::RetainerDraw: {
            meet("act");
            QMenu *retainers = nullptr;
            for (QMenu *menu : pane->tableControlMenu()->findChildren<QMenu *>()) {
                if (menu->title()
                    == QLatin1String(ZVBRDocumentPaymentAllocationsSubViewController::
                                         NewPaymentFromRetainerTitle))
                    retainers = menu;
            }
            EXPECT_TRUE(retainers) << "the retainer is offered";
            if (retainers)
                retainers->actions().first()->trigger();
            break;
        }
        case Place::ExistingPayment:
            meet("act");
            pane->newPaymentForSender(
                ZVBRPayment::paymentWithID(records.at(1 + user).toLongLong()));
            told.paymentID = records.at(1 + user).toLongLong();
            break;
        case Place::TickedInvoice: {
            ZVBRPayment::showEditDialog(ZVBRPayment::paymentWithID(records.at(0).toLongLong()));
            const auto editor = shown.editor();
            EXPECT_TRUE(editor);
            meet("act");
            if (!editor)
                break;
            const qint64 invoiceID = records.at(1 + user).toLongLong();
            for (int row = 0; row < editor->tableData().size(); ++row) {
                if (editor->tableData().at(row)->estimateID().toLongLong() == invoiceID) {
                    QAbstractItemModel *model = editor->tableView()->model();
                    model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
                }
            }
            break;
        }
        case Place::RaisedDrawnPayment: {
            told.paymentID = records.at(1 + user).toLongLong();
            ZVBRPayment::showEditDialog(ZVBRPayment::paymentWithID(told.paymentID));
            meet("act");
            if (const auto editor = shown.editor())
                typeAmount(*editor, QStringLiteral("60"));
            break;
        }
        case Place::SupplierOrderPayment:
            break;
        }
        if (!told.paymentID) {
            if (const auto editor = shown.editor())
                told.paymentID = editor->payment()->paymentID().toLongLong();
        }
        meet("close");
        shown.close();
        told.alerts = me.alerts().mid(before);
        if (pane)
            pane->view()->hide();
        return told;
    }

    void checkRound(Place place, const QStringList &records, const QList<Told> &told,
                    const std::string &round)
    {
        auto documentPaid = [](const QString &id) {
            return ZVBRDocument::initWithEstimateID(id.toLongLong())->paymentTotal();
        };
        switch (place) {
        case Place::SupplierOrderPayment: {
            EXPECT_EQ(documentPaid(records.at(0)), Decimal(100))
                << round << ": the order is paid in full";
            Decimal applied;
            for (const Told &said : told) {
                const auto payment = ZVBRPayment::paymentWithID(said.paymentID);
                ASSERT_TRUE(payment) << round;
                EXPECT_EQ(payment->paymentAmount(), dec("37.50")) << round;
                EXPECT_EQ(payment->typeCode(), unsigned(ZVBRPayment::Outgoing)) << round;
                applied += payment->allocatedAmount();
            }
            EXPECT_EQ(applied, Decimal(100)) << round;
            break;
        }
        case Place::RetainerDraw: {
            const auto retainer
                = ZVBRRetainerPayment::retainerPaymentWithID(records.at(1).toLongLong());
            ASSERT_TRUE(retainer);
            EXPECT_EQ(retainer->allocatedAmount(), Decimal(60))
                << round << ": the retainer is drawn once, whole";
            EXPECT_EQ(documentPaid(records.at(0)), Decimal(60)) << round;
            int made = 0;
            for (const Told &said : told) {
                if (ZVBRPayment::paymentWithID(said.paymentID))
                    ++made;
                else
                    // Refused when the retainer was empty as they asked, or, their offer held
                    // against nobody, drawn for nothing once another draw had taken it all.
                    EXPECT_TRUE(said.alerts.join(QString()).contains(
                                    QStringLiteral("Nothing is left to draw"))
                                || said.alerts.join(QString()).contains(QStringLiteral(
                                    "could only be made $0.00: meanwhile another payment was "
                                    "drawn on its retainer")))
                        << round << ": a user who drew nothing is told why: "
                        << said.alerts.join(QStringLiteral(" / ")).toStdString();
            }
            EXPECT_EQ(made, 1) << round;
            break;
        }
        case Place::ExistingPayment: {
            EXPECT_EQ(documentPaid(records.at(0)), Decimal(100))
                << round << ": the invoice is paid in full, once";
            Decimal applied;
            for (const Told &said : told) {
                const auto payment = ZVBRPayment::paymentWithID(said.paymentID);
                ASSERT_TRUE(payment) << round;
                EXPECT_FALSE(payment->allocatedAmount() > dec("37.50")) << round;
                applied += payment->allocatedAmount();
                for (const QString &alert : said.alerts) {
                    const Decimal figure = figureIn(alert, PartlyApplied);
                    if (!(figure < Decimal(0))) {
                        EXPECT_EQ(figure, payment->allocatedAmount())
                            << round << ": " << alert.toStdString();
                    }
                }
            }
            EXPECT_EQ(applied, Decimal(100)) << round;
            break;
        }
        case Place::TickedInvoice: {
            const auto payment = ZVBRPayment::paymentWithID(records.at(0).toLongLong());
            ASSERT_TRUE(payment);
            EXPECT_EQ(payment->allocatedAmount(), Decimal(100))
                << round << ": the payment is applied once, whole";
            Decimal paid;
            for (int user = 0; user < Users; ++user) {
                const Decimal invoicePaid = documentPaid(records.at(1 + user));
                EXPECT_FALSE(invoicePaid > dec("37.50")) << round;
                paid += invoicePaid;
                for (const QString &alert : told.at(user).alerts) {
                    const Decimal figure = figureIn(alert, PartlyApplied);
                    if (!(figure < Decimal(0))) {
                        EXPECT_EQ(figure, invoicePaid) << round << ": " << alert.toStdString();
                    }
                }
            }
            EXPECT_EQ(paid, Decimal(100)) << round;
            break;
        }
        case Place::RaisedDrawnPayment: {
            const auto retainer
                = ZVBRRetainerPayment::retainerPaymentWithID(records.at(0).toLongLong());
            ASSERT_TRUE(retainer);
            EXPECT_EQ(retainer->allocatedAmount(), Decimal(100))
                << round << ": drawn up to the retainer, no further";
            const QRegularExpression madeOnly(QStringLiteral("could only be made (\\S+):"));
            for (const Told &said : told) {
                const auto payment = ZVBRPayment::paymentWithID(said.paymentID);
                ASSERT_TRUE(payment) << round;
                EXPECT_FALSE(payment->paymentAmount() < dec("10")) << round;
                for (const QString &alert : said.alerts) {
                    const Decimal figure = figureIn(alert, madeOnly);
                    if (!(figure < Decimal(0))) {
                        EXPECT_EQ(figure, payment->paymentAmount())
                            << round << ": " << alert.toStdString();
                    }
                }
            }
            break;
        }
        }
    }
};

} // namespace

TEST_P(SharedPaymentLimits, UsersApplyingMoneyAtOnceKeepTheLimitAndAreToldTheTruth)
{
    const Place place = GetParam().place;
    const int Rounds = UserProcesses::rounds(5);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round)
            writeTold(arguments.constFirst(), round,
                      act(me, place, round, arguments.at(1 + round).split(QLatin1Char('/'))));
        return;
    }
    QTemporaryDir told;
    QStringList rounds;
    for (int round = 0; round < Rounds; ++round)
        rounds << setUpRound(place);
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), QStringList {told.path()} + rounds).failed,
              0);
    for (int round = 0; round < Rounds; ++round) {
        QList<Told> said;
        for (int user = 0; user < Users; ++user)
            said << readTold(told.path(), user, round);
        checkRound(place, rounds.at(round).split(QLatin1Char('/')), said,
                   std::string(GetParam().name) + ", round " + std::to_string(round));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SharedPaymentLimits,
    ::testing::Values(LimitCase {"SupplierOrderPayment", Place::SupplierOrderPayment},
                      LimitCase {"RetainerDraw", Place::RetainerDraw},
                      LimitCase {"ExistingPayment", Place::ExistingPayment},
                      LimitCase {"TickedInvoice", Place::TickedInvoice},
                      LimitCase {"RaisedDrawnPayment", Place::RaisedDrawnPayment}),
    [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

// Users working on one invoice's payments step by step, each in a process of their own, in an
// order the case sets: each payment ends applied as far as what it was typed or accepted for
// reached when its user confirmed it, its user told the truth of any shortfall, and nothing
// changes an allocation no user touched (closing an editor included).
namespace {

enum class Act {
    NewPayment, // "New payment" in the invoice's payments pane
    Type, // the amount typed into the open editor, ended by Return
    Close, // the open editor's close button
    OpenPayment, // a payment set up before, opened in its editor
    Untick, // the invoice's row unticked in the open editor
    GrowInvoice, // a line of the amount added to the invoice
};

struct Step
{
    int user;
    Act act;
    int record = 0; // the invoice (or for OpenPayment the payment) of the case, by index
    const char *amount = nullptr;
};

struct SetUpPayment
{
    const char *amount;
    std::vector<std::pair<int, const char *>> allocations; // invoice index, amount
};

struct UserEnd
{
    int user;
    const char *amount; // of the payment the user made or opened
    const char *allocated;
    const char *toldApplied; // the figure of "Only … could be applied", nullptr for none
};

struct StepsCase
{
    const char *name;
    std::vector<const char *> invoices;
    std::vector<SetUpPayment> payments;
    std::vector<Step> steps;
    std::vector<const char *> paid; // per invoice, at the end
    std::vector<UserEnd> ends;
};

void PrintTo(const StepsCase &c, std::ostream *os)
{
    *os << c.name;
}

const StepsCase StepsCases[] = {
    // Four users pay one invoice of 100.00 from its pane: A's offer of the whole balance is
    // held against nobody; B and C apply 37.50 each; A then confirms 37.50 of which 25.00 is
    // left to apply; D confirms 37.50 when nothing is left.
    {"FourUsersOneInvoice",
     {"100"},
     {},
     {{0, Act::NewPayment},
      {1, Act::NewPayment},
      {2, Act::NewPayment},
      {3, Act::NewPayment},
      {1, Act::Type, 0, "37.50"},
      {1, Act::Close},
      {2, Act::Type, 0, "37.50"},
      {2, Act::Close},
      {0, Act::Type, 0, "37.50"},
      {3, Act::Type, 0, "37.50"},
      {0, Act::Close},
      {3, Act::Close}},
     {"100"},
     {{0, "37.50", "25.00", "$25.00"},
      {1, "37.50", "37.50", nullptr},
      {2, "37.50", "37.50", nullptr},
      {3, "37.50", "0.00", "$0.00"}}},
    // A accepts the 100.00 offered after B confirmed 37.50 of the same balance.
    {"OfferAcceptedAfterAnotherPayment",
     {"100"},
     {},
     {{0, Act::NewPayment},
      {1, Act::NewPayment},
      {1, Act::Type, 0, "37.50"},
      {1, Act::Close},
      {0, Act::Close}},
     {"100"},
     {{0, "100.00", "62.50", "$62.50"}, {1, "37.50", "37.50", nullptr}}},
    // A payment of 150.00 with 50.00 unallocated, opened after another user grew its invoice
    // by 30.00 and closed without a change, stays as it was.
    {"ClosedUnchangedAfterTheInvoiceGrew",
     {"100"},
     {{"150", {{0, "100"}}}},
     {{0, Act::GrowInvoice, 0, "30"}, {1, Act::OpenPayment, 0}, {1, Act::Close}},
     {"100"},
     {{1, "150.00", "100.00", nullptr}}},
    // A payment split 60/40 over two invoices, the first unticked by one user while another
    // has the payment open too: the second invoice keeps its 40.00.
    {"OneOfTwoUnticked",
     {"60", "80"},
     {{"100", {{0, "60"}, {1, "40"}}}},
     {{0, Act::OpenPayment, 0},
      {1, Act::OpenPayment, 0},
      {1, Act::Untick, 0},
      {1, Act::Close},
      {0, Act::Close}},
     {"0", "40"},
     {{0, "100.00", "40.00", nullptr}, {1, "100.00", "40.00", nullptr}}},
};

class SharedPaymentSteps : public SharedPaymentsPane,
                           public ::testing::WithParamInterface<StepsCase>
{
protected:
    static int userCount(const StepsCase &c)
    {
        int count = 0;
        for (const Step &step : c.steps)
            count = std::max(count, step.user + 1);
        return count;
    }

    // The round's invoices and payments, as "invoice/invoice;payment/payment".
    QString setUpRound(const StepsCase &c)
    {
        QStringList invoiceIDs;
        for (const char *total : c.invoices)
            invoiceIDs << invoices(1, total);
        QStringList paymentIDs;
        for (const SetUpPayment &set : c.payments) {
            auto payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
            payment->setCurrencyCode(QStringLiteral("AUD"));
            payment->setPaymentAmount(dec(set.amount));
            for (const auto &[invoice, amount] : set.allocations)
                ZVBRPaymentAllocation::createAllocationForPayment(
                    payment.get(),
                    ZVBRDocument::initWithEstimateID(invoiceIDs.at(invoice).toLongLong()))
                    ->setAllocatedAmount(dec(amount));
            paymentIDs << payment->paymentID().toString();
        }
        return invoiceIDs.join(QLatin1Char('/')) + QLatin1Char(';')
            + paymentIDs.join(QLatin1Char('/'));
    }

    static std::shared_ptr<ZVBRDocument> invoiceOf(const QStringList &ids, int index)
    {
        return ZVBRDocument::initWithEstimateID(ids.at(index).toLongLong());
    }

    // This user's steps of the case, each once the step before it (anyone's) is done.
    static Told play(UserSession &me, const StepsCase &c, int round, const QString &records)
    {
        const QStringList invoiceIDs
            = records.section(QLatin1Char(';'), 0, 0).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QStringList paymentIDs
            = records.section(QLatin1Char(';'), 1, 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const int user = UserProcesses::userIndex();
        EditorDialog shown;
        std::shared_ptr<ZVBRDocumentPaymentAllocationsSubViewController> pane;
        const int before = me.alertsContaining(QString());
        Told told;
        for (int index = 0; index < int(c.steps.size()); ++index) {
            const Step &step = c.steps[index];
            if (step.user != user)
                continue;
            if (index > 0) {
                EXPECT_TRUE(UserProcesses::waitUntilDone(
                    QStringLiteral("%1-%2").arg(round).arg(index - 1)));
            }
            switch (step.act) {
            case Act::NewPayment:
                pane = ZVBRDocumentPaymentAllocationsSubViewController::initForDocument(
                    invoiceOf(invoiceIDs, step.record));
                pane->view()->show();
                pane->tableControlMenu()->actions().first()->trigger();
                EXPECT_TRUE(shown.editor()) << "the new payment is opened";
                if (const auto editor = shown.editor())
                    told.paymentID = editor->payment()->paymentID().toLongLong();
                break;
            case Act::Type:
                if (const auto editor = shown.editor()) {
                    QLineEdit *field = editor->amountTextField();
                    field->selectAll();
                    TestSupport::typeText(field, QString::fromLatin1(step.amount));
                    QTest::keyClick(field, Qt::Key_Return);
                }
                break;
            case Act::Close:
                shown.close();
                break;
            case Act::OpenPayment:
                told.paymentID = paymentIDs.at(step.record).toLongLong();
                ZVBRPayment::showEditDialog(ZVBRPayment::paymentWithID(told.paymentID));
                EXPECT_TRUE(shown.editor());
                break;
            case Act::Untick:
                if (const auto editor = shown.editor()) {
                    const qint64 invoiceID = invoiceIDs.at(step.record).toLongLong();
                    for (int row = 0; row < editor->tableData().size(); ++row) {
                        if (editor->tableData().at(row)->estimateID().toLongLong() == invoiceID) {
                            QAbstractItemModel *model = editor->tableView()->model();
                            model->setData(model->index(row, 0), Qt::Unchecked,
                                           Qt::CheckStateRole);
                        }
                    }
                }
                break;
            case Act::GrowInvoice: {
                auto line = ZVBRLineItem::createCustomLineItemForDocument(
                    invoiceOf(invoiceIDs, step.record));
                line->setTaxID(QVariant());
                EXPECT_TRUE(line->setSalesCurrencyCode(QStringLiteral("AUD")));
                EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QStringLiteral("AUD")));
                line->setSalePrice(dec(step.amount));
                line->setCostOfGoods(dec(step.amount));
                QString error;
                EXPECT_TRUE(me.context().saveChanges(&error)) << error.toStdString();
                break;
            }
            }
            EXPECT_TRUE(UserProcesses::markDone(QStringLiteral("%1-%2").arg(round).arg(index)));
        }
        told.alerts = me.alerts().mid(before);
        if (pane)
            pane->view()->hide();
        return told;
    }
};

} // namespace

TEST_P(SharedPaymentSteps, PaymentsEndAsTheirUsersConfirmedThemAndAreToldTheTruth)
{
    const StepsCase &c = GetParam();
    const int Rounds = UserProcesses::rounds(2);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round)
            writeTold(arguments.constFirst(), round, play(me, c, round, arguments.at(1 + round)));
        return;
    }
    QTemporaryDir told;
    QStringList rounds;
    for (int round = 0; round < Rounds; ++round)
        rounds << setUpRound(c);
    ASSERT_EQ(
        UserProcesses::run(userCount(c), db->storeUrl(), QStringList {told.path()} + rounds).failed,
        0);
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = std::string(c.name) + ", round " + std::to_string(round);
        const QStringList invoiceIDs = rounds.at(round).section(QLatin1Char(';'), 0, 0).split(
            QLatin1Char('/'));
        for (int index = 0; index < int(c.paid.size()); ++index) {
            const auto invoice = ZVBRDocument::initWithEstimateID(invoiceIDs.at(index).toLongLong());
            ASSERT_TRUE(invoice) << where;
            EXPECT_EQ(invoice->paymentTotal(), dec(c.paid[index]))
                << where << ": what invoice " << index << " is paid";
        }
        for (const UserEnd &end : c.ends) {
            const Told said = readTold(told.path(), end.user, round);
            const std::string who = where + ", user " + std::to_string(end.user) + ": "
                + said.alerts.join(QStringLiteral(" / ")).toStdString();
            const auto payment = ZVBRPayment::paymentWithID(said.paymentID);
            ASSERT_TRUE(payment) << who;
            EXPECT_EQ(payment->paymentAmount(), dec(end.amount)) << who;
            EXPECT_EQ(payment->allocatedAmount(), dec(end.allocated)) << who;
            QStringList figures;
            for (const QString &alert : said.alerts) {
                const auto match = PartlyApplied.match(alert);
                if (match.hasMatch())
                    figures << match.captured(1);
            }
            EXPECT_EQ(figures, end.toldApplied ? QStringList {QString::fromLatin1(end.toldApplied)}
                                               : QStringList())
                << who;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedPaymentSteps, ::testing::ValuesIn(StepsCases),
                         [](const ::testing::TestParamInfo<StepsCase> &info) {
                             return std::string(info.param.name);
                         });

// Four users paying one invoice of 100.00 from its payments pane, each in a process of their
// own, in phases: within a phase they act at the same moment, in any order the machine gives;
// a phase starts once every user has finished the one before. Some accept the amount their new
// payment offers, some type 37.50, one lowers its amount after others have confirmed theirs.
// Whatever the order, the invoice ends paid as far as the payments reach, with nothing applied
// twice and no money lost between the invoice and the payments.
namespace {

enum class MixAct {
    NewPayment, // "New payment" in the pane
    FromRetainer, // "New payment from retainer", the round's retainer of 100.00
    ConfirmOffered, // Return in the amount field, which shows the amount offered (and closes)
    Type, // 37.50 typed into the amount field, then Return (which closes the editor too)
    Reopen, // the user's own payment double-clicked in the pane
    Close, // the editor's close button, while it is open
};

struct MixStep
{
    int phase;
    int user;
    MixAct act;
};

struct MixCase
{
    const char *name;
    std::vector<MixStep> steps;
};

void PrintTo(const MixCase &c, std::ostream *os)
{
    *os << c.name;
}

const MixCase MixCases[] = {
    // Two confirm the amount offered (one by Return, one by closing), two type 37.50; the one
    // who confirmed by Return reopens the payment and lowers it to 37.50 once two others have
    // confirmed theirs, before the last one does.
    {"NewPayments",
     {{0, 0, MixAct::NewPayment},
      {0, 1, MixAct::NewPayment},
      {0, 2, MixAct::NewPayment},
      {0, 3, MixAct::NewPayment},
      {1, 0, MixAct::ConfirmOffered},
      {1, 1, MixAct::Type},
      {1, 2, MixAct::Type},
      {2, 0, MixAct::Reopen},
      {2, 0, MixAct::Type},
      {3, 3, MixAct::Close}}},
    // One user's new payment is drawn on a retainer: what it offers is held against nobody
    // either. Two type 37.50 while it is open; its user then lowers it to 37.50, and the last
    // user types 37.50.
    {"OneDrawnOnARetainer",
     {{0, 0, MixAct::FromRetainer},
      {0, 1, MixAct::NewPayment},
      {0, 2, MixAct::NewPayment},
      {0, 3, MixAct::NewPayment},
      {1, 1, MixAct::Type},
      {1, 2, MixAct::Type},
      {2, 0, MixAct::Type},
      {3, 3, MixAct::Type}}},
    // The drawn payment's offer confirmed by Return at the same moment as two typed amounts,
    // then reopened and lowered; the last user accepts the amount offered by closing.
    {"DrawnConfirmedThenLowered",
     {{0, 0, MixAct::FromRetainer},
      {0, 1, MixAct::NewPayment},
      {0, 2, MixAct::NewPayment},
      {0, 3, MixAct::NewPayment},
      {1, 0, MixAct::ConfirmOffered},
      {1, 1, MixAct::Type},
      {1, 2, MixAct::Type},
      {2, 0, MixAct::Reopen},
      {2, 0, MixAct::Type},
      {3, 3, MixAct::Close}}},
};

class SharedPaymentsMix : public SharedPaymentsPane, public ::testing::WithParamInterface<MixCase>
{
protected:
    static int phases(const MixCase &c)
    {
        int count = 0;
        for (const MixStep &step : c.steps)
            count = std::max(count, step.phase + 1);
        return count;
    }

    // How many of the user's steps confirm an amount (closing does while the amount offered is
    // still unconfirmed): one that confirms once is told the truth of it in what it ends with.
    static int confirmations(const MixCase &c, int user)
    {
        int count = 0;
        for (const MixStep &step : c.steps) {
            if (step.user != user)
                continue;
            if (step.act == MixAct::ConfirmOffered || step.act == MixAct::Type
                || (step.act == MixAct::Close && count == 0))
                ++count;
        }
        return count;
    }

    // The round's invoice and retainer, as "invoice/retainer".
    QString setUpRound()
    {
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
        retainer->setCurrencyCode(QStringLiteral("AUD"));
        retainer->setPaymentAmount(dec("100"));
        return invoices(1, "100").constFirst() + QLatin1Char('/')
            + retainer->retainerPaymentID().toString();
    }

    static Told play(UserSession &me, const MixCase &c, int round, const QStringList &records)
    {
        const int user = UserProcesses::userIndex();
        const auto invoice = ZVBRDocument::initWithEstimateID(records.at(0).toLongLong());
        EXPECT_TRUE(invoice);
        EditorDialog shown;
        auto pane = ZVBRDocumentPaymentAllocationsSubViewController::initForDocument(invoice);
        pane->view()->show();
        const int before = me.alertsContaining(QString());
        Told told;
        for (int phase = 0; phase < phases(c); ++phase) {
            EXPECT_TRUE(UserProcesses::meet(QStringLiteral("mix-%1-%2").arg(round).arg(phase)));
            for (const MixStep &step : c.steps) {
                if (step.phase != phase || step.user != user)
                    continue;
                QLineEdit *field = shown.isOpen() ? shown.editor()->amountTextField() : nullptr;
                switch (step.act) {
                case MixAct::NewPayment:
                    pane->tableControlMenu()->actions().first()->trigger();
                    break;
                case MixAct::FromRetainer:
                    pane->newPaymentForSender(
                        ZVBRRetainerPayment::retainerPaymentWithID(records.at(1).toLongLong()));
                    break;
                case MixAct::ConfirmOffered:
                    EXPECT_TRUE(field);
                    if (field)
                        QTest::keyClick(field, Qt::Key_Return);
                    break;
                case MixAct::Type:
                    EXPECT_TRUE(field);
                    if (field) {
                        field->selectAll();
                        TestSupport::typeText(field, QStringLiteral("37.50"));
                        QTest::keyClick(field, Qt::Key_Return);
                    }
                    break;
                case MixAct::Reopen:
                    pane->refreshData();
                    for (int row = 0; row < pane->tableData().size(); ++row) {
                        if (pane->tableData().at(row)->paymentID().toLongLong() == told.paymentID) {
                            pane->selectRow(row);
                            pane->doubleClick();
                        }
                    }
                    EXPECT_TRUE(shown.isOpen()) << "the payment is opened again";
                    break;
                case MixAct::Close:
                    EXPECT_TRUE(shown.isOpen());
                    shown.close();
                    break;
                }
                if (step.act == MixAct::NewPayment || step.act == MixAct::FromRetainer) {
                    EXPECT_TRUE(shown.isOpen()) << "the new payment is opened";
                    if (const auto editor = shown.editor())
                        told.paymentID = editor->payment()->paymentID().toLongLong();
                }
            }
        }
        shown.close();
        told.alerts = me.alerts().mid(before);
        pane->view()->hide();
        return told;
    }
};

} // namespace

TEST_P(SharedPaymentsMix, FourUsersPayingOneInvoiceEndWithItPaidAsFarAsTheirPaymentsReach)
{
    const MixCase &c = GetParam();
    const int Rounds = UserProcesses::rounds(5);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round)
            writeTold(arguments.constFirst(), round,
                      play(me, c, round, arguments.at(1 + round).split(QLatin1Char('/'))));
        return;
    }
    QTemporaryDir told;
    QStringList rounds;
    for (int round = 0; round < Rounds; ++round)
        rounds << setUpRound();
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), QStringList {told.path()} + rounds).failed,
              0);
    int short_ = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string where = std::string(c.name) + ", round " + std::to_string(round);
        const QStringList records = rounds.at(round).split(QLatin1Char('/'));
        const auto invoice = ZVBRDocument::initWithEstimateID(records.at(0).toLongLong());
        ASSERT_TRUE(invoice) << where;
        const Decimal applied = invoice->paymentTotal();
        const Decimal outstanding = invoice->outstandingBalance();
        Decimal received;
        Decimal allocated;
        Decimal unallocated;
        std::string said;
        for (int user = 0; user < Users; ++user) {
            const Told one = readTold(told.path(), user, round);
            said += "\n  user " + std::to_string(user) + ": "
                + one.alerts.join(QStringLiteral(" / ")).toStdString();
            // A payment of nothing is deleted on closing; its user was told why.
            const auto payment = ZVBRPayment::paymentWithID(one.paymentID);
            if (!payment)
                continue;
            received += payment->paymentAmount();
            allocated += payment->allocatedAmount();
            unallocated += payment->unallocatedAmount();
            said += " (paid " + payment->paymentAmount().toString().toStdString() + ", applied "
                + payment->allocatedAmount().toString().toStdString() + ")";
            if (confirmations(c, user) != 1)
                continue;
            // One confirmation: told of a shortfall exactly when there was one, with its figure.
            bool toldShort = false;
            for (const QString &alert : one.alerts) {
                const Decimal figure = figureIn(alert, PartlyApplied);
                if (!(figure < Decimal(0))) {
                    toldShort = true;
                    EXPECT_EQ(figure, payment->allocatedAmount())
                        << where << ", user " << user << ": " << alert.toStdString();
                }
            }
            EXPECT_EQ(toldShort, payment->allocatedAmount() < payment->paymentAmount())
                << where << ", user " << user << said;
        }
        EXPECT_EQ(applied + outstanding, Decimal(100)) << where << said;
        EXPECT_EQ(allocated, applied) << where << ": every allocation belongs to a payment" << said;
        EXPECT_EQ(applied + unallocated, received) << where << said;
        // The round's payments reach beyond 100.00 whatever the order: none left short.
        EXPECT_EQ(applied, Decimal(100)) << where << ": paid as far as the payments reach" << said;
        if (applied < Decimal(100))
            ++short_;
    }
    EXPECT_EQ(short_, 0) << c.name << ": invoices left short of " << Rounds;
}

INSTANTIATE_TEST_SUITE_P(Mixes, SharedPaymentsMix, ::testing::ValuesIn(MixCases),
                         [](const ::testing::TestParamInfo<MixCase> &info) {
                             return std::string(info.param.name);
                         });
