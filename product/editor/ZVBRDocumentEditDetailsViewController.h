#pragma once

#include "ViewController.h"
#include "ZVBRContainerView.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <memory>

class ZVBRDocument;
class ZVBRDocumentEditGenericSubViewController;
class ZVBRDocumentEditRecipientSubViewController;

// The editor's Details tab: the header fields, the three parties (primary recipient,
// billing, shipping) side by side, and the document's comment of several lines, which is
// written back when the tab disappears unless the document is locked.
class ZVBRDocumentEditDetailsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDocumentEditDetailsViewController(std::shared_ptr<ZVBRDocument> document);
    ~ZVBRDocumentEditDetailsViewController() override;

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    QPlainTextEdit *commentsTextField() const { return m_commentsTextField; }
    QSplitter *recipientSplitView() const { return m_recipientSplitView; }
    ZVBRContainerView *genericSubView() const { return m_genericSubView; }
    ZVBRContainerView *primaryRecipientView() const { return m_primaryRecipientView; }
    ZVBRContainerView *billingRecipientView() const { return m_billingRecipientView; }
    ZVBRContainerView *shippingRecipientView() const { return m_shippingRecipientView; }

    // What the tab's fields show goes into the document, as when the tab disappears: Done
    // saves what the window shows, not only the field that had the keyboard.
    void storeTypedFields();

    std::shared_ptr<ZVBRDocumentEditGenericSubViewController> genericSubViewController() const
    {
        return m_genericPane;
    }
    // The pane of "primary", "billing" or "shipping"; nullptr for anything else.
    std::shared_ptr<ZVBRDocumentEditRecipientSubViewController>
    recipientPane(const QString &recipientType) const;

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

private:
    void storeComment();

    std::shared_ptr<ZVBRDocument> m_document;
    QPointer<QPlainTextEdit> m_commentsTextField;
    QPointer<QSplitter> m_recipientSplitView;
    QPointer<ZVBRContainerView> m_genericSubView;
    QPointer<ZVBRContainerView> m_primaryRecipientView;
    QPointer<ZVBRContainerView> m_billingRecipientView;
    QPointer<ZVBRContainerView> m_shippingRecipientView;
    std::shared_ptr<ZVBRDocumentEditGenericSubViewController> m_genericPane;
    std::shared_ptr<ZVBRDocumentEditRecipientSubViewController> m_primaryPane;
    std::shared_ptr<ZVBRDocumentEditRecipientSubViewController> m_billingPane;
    std::shared_ptr<ZVBRDocumentEditRecipientSubViewController> m_shippingPane;
};
