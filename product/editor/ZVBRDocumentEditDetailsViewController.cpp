/*
 * Runs the Details tab of the document editor: a generic header pane, three recipient panes
 * (primary, billing, shipping) and a comments field. The panes are made in viewDidLoad, only when
 * a document is given. They are placed in container views taken from the loaded form's outlets.
 * recipientPane hands them out by recipient type and answers nullptr until they exist. The comment
 * is loaded each time the tab appears. It is written back when the tab disappears or when
 * storeTypedFields is called, so typed text reaches the document without leaving the tab.
 */
#include "ZVBRDocumentEditDetailsViewController.h"

#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRDocumentEditRecipientSubViewController.h"

#include <QPlainTextEdit>
#include <QSplitter>

ZVBRDocumentEditDetailsViewController::ZVBRDocumentEditDetailsViewController(
    std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    zvbrInitFromNIB(*this);
    setIdentifier(QStringLiteral("Details"));
}

ZVBRDocumentEditDetailsViewController::~ZVBRDocumentEditDetailsViewController() = default;

std::shared_ptr<ZVBRDocumentEditRecipientSubViewController>
ZVBRDocumentEditDetailsViewController::recipientPane(const QString &recipientType) const
{
    // Any other recipient type gives nullptr.
    if (recipientType
        == QLatin1String(ZVBRDocumentEditRecipientSubViewController::PrimaryRecipient))
        return m_primaryPane;
    if (recipientType
        == QLatin1String(ZVBRDocumentEditRecipientSubViewController::BillingRecipient))
        return m_billingPane;
    if (recipientType
        == QLatin1String(ZVBRDocumentEditRecipientSubViewController::ShippingRecipient))
        return m_shippingPane;
    return nullptr;
}

void ZVBRDocumentEditDetailsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_commentsTextField = outlet<QPlainTextEdit>(QStringLiteral("commentsTextField"));
    m_recipientSplitView = outlet<QSplitter>(QStringLiteral("recipientSplitView"));
    m_genericSubView = outlet<ZVBRContainerView>(QStringLiteral("genericSubView"));
    m_primaryRecipientView = outlet<ZVBRContainerView>(QStringLiteral("primaryRecipientView"));
    m_billingRecipientView = outlet<ZVBRContainerView>(QStringLiteral("billingRecipientView"));
    m_shippingRecipientView = outlet<ZVBRContainerView>(QStringLiteral("shippingRecipientView"));
    // Return starts a new line; Tab moves on instead of typing a tab.
    m_commentsTextField->setTabChangesFocus(true);
    if (!m_document)
        return;

    // The tab redraws nothing when a header field changes.
    m_genericPane = std::make_shared<ZVBRDocumentEditGenericSubViewController>(m_document);
    m_genericSubView->setContentViewController(m_genericPane);
    using Pane = ZVBRDocumentEditRecipientSubViewController;
    m_primaryPane = std::make_shared<Pane>(m_document, QString::fromLatin1(Pane::PrimaryRecipient));
    m_billingPane = std::make_shared<Pane>(m_document, QString::fromLatin1(Pane::BillingRecipient));
    m_shippingPane
        = std::make_shared<Pane>(m_document, QString::fromLatin1(Pane::ShippingRecipient));
    m_primaryRecipientView->setContentViewController(m_primaryPane);
    m_billingRecipientView->setContentViewController(m_billingPane);
    m_shippingRecipientView->setContentViewController(m_shippingPane);
    // The panes' fields join the Tab order after the form's own: the comment, below them all,
    // is put back after the last of them, so Tab goes down the tab as it reads.
    QWidget *root = view();
    QWidget *last = nullptr;
    // Walks the focus chain once around, from the root back to it. It keeps the last widget inside
    // this view that takes Tab focus and has no focus proxy, skipping the comments field itself.
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (w != m_commentsTextField && root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            last = w;
    }
    if (last)
        QWidget::setTabOrder(last, m_commentsTextField);
}

void ZVBRDocumentEditDetailsViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    if (!m_document)
        return;
    // Reloaded on every appearance, so a comment changed elsewhere shows up here.
    m_commentsTextField->setPlainText(m_document->comment());
    // A locked document shows its comment but cannot be edited, and storeComment then writes
    // nothing.
    m_commentsTextField->setEnabled(!m_document->isLocked());
}

void ZVBRDocumentEditDetailsViewController::viewDidDisappear()
{
    storeComment();
    ViewController::viewDidDisappear();
}

void ZVBRDocumentEditDetailsViewController::storeComment()
{
    // Only a comment the user changed is written: an empty field over no comment is none.
    if (m_document && m_commentsTextField && !m_document->isLocked()
        && m_commentsTextField->toPlainText() != m_document->comment())
        m_document->setComment(m_commentsTextField->toPlainText());
}

void ZVBRDocumentEditDetailsViewController::storeTypedFields()
{
    // Before the view is loaded there are no panes or fields to read.
    if (!isViewLoaded())
        return;
    if (m_genericPane)
        m_genericPane->storeTypedFields();
    storeComment();
}
