#pragma once

#include "ViewController.h"

#include <QPointer>
#include <QSplitter>
#include <memory>

#include "ZVBRContainerView.h"
class ZVBRDayliteBridgingObject;
class ZVBRFinancialTableViewController;

// The split screen of the money tabs of a party or job: a list on the left, the selected
// record on the right. The finance tabs put a financial table on the left and the selected
// document's or payment's PDF on the right.
class ZVBRPaymentSummaryViewController : public ViewController
{
    Q_OBJECT
public:
    ~ZVBRPaymentSummaryViewController() override;

    std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject() const { return m_bridgingObject; }
    ZVBRContainerView *leftView() const { return m_leftView; }
    ZVBRContainerView *rightView() const { return m_rightView; }
    QSplitter *splitView() const { return m_splitView; }
    // The finance tabs' table; nullptr for other tabs on this screen.
    std::shared_ptr<ZVBRFinancialTableViewController> financialTable() const { return m_table; }

    // The finance tabs' right side: the PDF of the table's selected record; empty without a
    // selection or a PDF.
    void refreshDetailsViewForSelection();
    void refreshGenericPDFView() { refreshDetailsViewForSelection(); }

protected:
    // `typeCode` of the financial table; a negative one makes no table (the subclass fills
    // the left side itself).
    ZVBRPaymentSummaryViewController(std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject,
                                     const QString &title, qint64 typeCode);
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRDayliteBridgingObject> m_bridgingObject;
    qint64 m_typeCode;
    std::shared_ptr<ZVBRFinancialTableViewController> m_table;
    QPointer<ZVBRContainerView> m_leftView;
    QPointer<ZVBRContainerView> m_rightView;
    QPointer<QSplitter> m_splitView;
};

// "Finance": invoices and incoming payments.
class ZVBRIncomingPaymentSummaryViewController : public ZVBRPaymentSummaryViewController
{
    Q_OBJECT
public:
    static std::shared_ptr<ZVBRIncomingPaymentSummaryViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);
    explicit ZVBRIncomingPaymentSummaryViewController(
        std::shared_ptr<ZVBRDayliteBridgingObject> object);
};

// "Supplier Finance": supplier orders and outgoing payments.
class ZVBROutgoingPaymentSummaryViewController : public ZVBRPaymentSummaryViewController
{
    Q_OBJECT
public:
    // nullptr without a party or job.
    static std::shared_ptr<ZVBROutgoingPaymentSummaryViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);
    explicit ZVBROutgoingPaymentSummaryViewController(
        std::shared_ptr<ZVBRDayliteBridgingObject> object);
};
