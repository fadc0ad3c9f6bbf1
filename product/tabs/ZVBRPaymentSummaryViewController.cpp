/*
 * Builds the split money screen. The constructor registers the shared widgets and names the form.
 * viewDidLoad takes the splitter and its two containers from the form and, when the type code is
 * non-negative and a bridging object is present, puts a financial table on the left. The table's
 * selection callback calls refreshDetailsViewForSelection, which builds a PDF pane for the
 * selected row on the right. That pane's own refresh callback reaches back through a weak pointer.
 * The two subclasses only fix the title and the table type.
 */
#include "ZVBRPaymentSummaryViewController.h"

#include "ZVBRContainerView.h"
#include "ZVBRDayliteBridgingObject.h"
#include "ZVBRDocument.h"
#include "ZVBRFinancialTableViewController.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPluginBundle.h"

#include <QSplitter>

ZVBRPaymentSummaryViewController::ZVBRPaymentSummaryViewController(
    std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject, const QString &title,
    qint64 typeCode)
    : m_bridgingObject(std::move(bridgingObject))
    , m_typeCode(typeCode)
{
    // The money tabs share one split form.
    zvbrRegisterInterfaceKitWidgets();
    setNibName(QStringLiteral("ZVBRPaymentSummaryViewController"), zvbrPluginBundle());
    setTitle(title);
}

ZVBRPaymentSummaryViewController::~ZVBRPaymentSummaryViewController()
{
    // The panes' views sit in the containers; hand them back before the widgets go.
    if (m_leftView)
        m_leftView->setContentViewController(nullptr);
    if (m_rightView)
        m_rightView->setContentViewController(nullptr);
}

void ZVBRPaymentSummaryViewController::viewDidLoad()
{
    m_splitView = outlet<QSplitter>(QStringLiteral("splitView"));
    m_leftView = outlet<ZVBRContainerView>(QStringLiteral("leftView"));
    m_rightView = outlet<ZVBRContainerView>(QStringLiteral("rightView"));
    // When space is shared, the left pane gets three parts to the right's two: of 500 extra
    // pixels, 300 go left and 200 go right.
    m_splitView->setStretchFactor(0, 3);
    m_splitView->setStretchFactor(1, 2);
    // Without a table the left container stays empty, and refreshDetailsViewForSelection returns
    // early because m_table stays null.
    if (m_typeCode < 0 || !m_bridgingObject)
        return;
    ZVBRPaymentSummaryViewController *self = this;
    // Every selection change in the table rebuilds the right pane; the row argument is ignored and
    // the selection is read again there.
    m_table = std::make_shared<ZVBRFinancialTableViewController>(
        m_bridgingObject,
        [self](const ZVBRFinancialTableViewController::Row *) {
            self->refreshDetailsViewForSelection();
        },
        quint64(m_typeCode));
    m_leftView->setContentViewController(m_table);
}

void ZVBRPaymentSummaryViewController::refreshDetailsViewForSelection()
{
    if (!m_rightView || !m_table)
        return;
    // row is null without a selection, and the pane is then given an empty object.
    const ZVBRFinancialTableViewController::Row *row = m_table->selectedRow();
    ZVBRGenericPDFViewController::PDFObject object;
    // A document row shows the document's own PDF object. Any other row falls back to its payment,
    // taken from its allocation when the row has no payment of its own.
    if (row && row->document) {
        object = ZVBRGenericPDFViewController::objectForDocument(row->document);
    } else if (row) {
        const auto payment = row->payment ? row->payment : row->allocation->payment();
        if (payment) {
            // The getters run only when the pane asks for the PDF or the recipients, so the
            // payment is captured by shared pointer to stay alive until then.
            object.pdfDocument = [payment] { return payment->pdfDocument(); };
            object.emailRecipientString = [payment] { return payment->emailRecipientString(); };
        }
    }
    // The pane's refresh callback holds only a weak pointer, so it does nothing once this
    // controller is gone; otherwise it rebuilds the pane from the current selection.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto pane = ZVBRGenericPDFViewController::initForObject(object, [weak] {
        if (auto me = weak.lock())
            static_cast<ZVBRPaymentSummaryViewController *>(me.get())
                ->refreshDetailsViewForSelection();
    });
    m_rightView->setContentViewController(pane);
}

std::shared_ptr<ZVBRIncomingPaymentSummaryViewController>
ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(
    const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    return std::make_shared<ZVBRIncomingPaymentSummaryViewController>(object);
}

ZVBRIncomingPaymentSummaryViewController::ZVBRIncomingPaymentSummaryViewController(
    std::shared_ptr<ZVBRDayliteBridgingObject> object)
    : ZVBRPaymentSummaryViewController(std::move(object), QStringLiteral("Finance"),
                                       ZVBRFinancialTableViewController::Sales)
{ }

std::shared_ptr<ZVBROutgoingPaymentSummaryViewController>
ZVBROutgoingPaymentSummaryViewController::initWithBridgingObject(
    const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    // The incoming variant builds a controller even for a null object, which then shows no table;
    // this one returns nullptr instead.
    if (!object)
        return nullptr;
    return std::make_shared<ZVBROutgoingPaymentSummaryViewController>(object);
}

ZVBROutgoingPaymentSummaryViewController::ZVBROutgoingPaymentSummaryViewController(
    std::shared_ptr<ZVBRDayliteBridgingObject> object)
    : ZVBRPaymentSummaryViewController(std::move(object), QStringLiteral("Supplier Finance"),
                                       ZVBRFinancialTableViewController::Purchases)
{ }
