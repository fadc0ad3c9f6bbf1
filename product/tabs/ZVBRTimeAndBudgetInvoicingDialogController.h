#pragma once

#include "ZVBRDialogController.h"

#include <QList>
#include <memory>

class DLPObject;
class DLPObjectContext;
class GWOpportunity;
class IOTBRozaverConnectorV2;
class QPushButton;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRDocument;
class ZVBRTimeAndBudgetLineItem;

// The sheet the Time & Budget plug-in opens through the connector to invoice its activities
// for a project or opportunity: one ticked row per activity; "Invoice" turns the ticked rows
// into lines of a new invoice or of a draft invoice of the opportunity and marks each
// activity invoiced.
class ZVBRTimeAndBudgetInvoicingDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    using ActivityList = QList<std::shared_ptr<DLPObject>>;

    // `connector` marks the invoiced activities.
    ZVBRTimeAndBudgetInvoicingDialogController(const ActivityList &activities,
                                               const std::shared_ptr<DLPObject> &relatedObject,
                                               IOTBRozaverConnectorV2 &connector);
    ~ZVBRTimeAndBudgetInvoicingDialogController() override;

    ActivityList activities() const { return m_activities; }
    std::shared_ptr<DLPObject> relatedObject() const { return m_relatedObject; }
    // The activities of the rows invoiced, in row order; set when invoicing finishes.
    ActivityList invoicedActivities() const { return m_invoicedActivities; }
    DLPObjectContext *objectContext() const;
    const QList<std::shared_ptr<ZVBRTimeAndBudgetLineItem>> &lineItems() const
    {
        return m_lineItems;
    }
    // The invoice the last invoicing wrote to.
    std::shared_ptr<ZVBRDocument> invoice() const { return m_invoice; }

    QTableView *tableView();
    QPushButton *invoiceButton();

    // Invoices the ticked rows; closes with 1 when done, stays open when nothing is ticked,
    // the draft question is cancelled, the draft chosen was sent meanwhile by another user, or
    // the save fails. Rows whose activity another user
    // invoiced meanwhile are left out and named to the user; when that leaves nothing, it
    // closes with 0.
    void invoiceButtonAction();
    void cancelButtonAction() { closeWithResult(0); }

protected:
    void windowDidLoad() override;

private:
    QVariant cellData(int row, int column, int role) const;
    std::shared_ptr<GWOpportunity> opportunity();
    // The draft invoice chosen, none for a new one; nullopt when the question was cancelled.
    std::optional<std::shared_ptr<ZVBRDocument>>
    chooseDraftInvoice(const std::shared_ptr<GWOpportunity> &opportunity);
    std::shared_ptr<ZVBRDocument> createInvoice(const std::shared_ptr<GWOpportunity> &opportunity);

    ActivityList m_activities;
    std::shared_ptr<DLPObject> m_relatedObject;
    IOTBRozaverConnectorV2 &m_connector;
    ActivityList m_invoicedActivities;
    QList<std::shared_ptr<ZVBRTimeAndBudgetLineItem>> m_lineItems;
    std::shared_ptr<ZVBRDocument> m_invoice;
    ZVBRColumnTableModel *m_model = nullptr;
};
