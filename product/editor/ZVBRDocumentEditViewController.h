#pragma once

#include "ViewController.h"
#include "ZVBRBidrellDialogController.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTabWidget>
#include <memory>

class ZVBRDialogController;
class ZVBRDocument;

// The editor of one sales document: its type above tabs chosen by the type, the installed
// sibling plug-ins and the user's rights (Details, the rights-usage summary, Line Items,
// Payments for invoices, PDF). Every tab writes its edits into the document as they are made
// or when it disappears, so the editor has no save step and closing keeps what was typed.
// Done stores it; refused, the window stays open with what was typed, to be saved again.
class ZVBRDocumentEditViewController : public ViewController, public ZVBRBidrellDialogPage
{
    Q_OBJECT
public:
    // The dialog is handed to the Line Items tab so that it can swap the dialog's page.
    ZVBRDocumentEditViewController(std::shared_ptr<ZVBRDocument> document,
                                   std::weak_ptr<ZVBRDialogController> dialogController);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    std::shared_ptr<ZVBRDocument> doc() const { return m_document; }
    std::shared_ptr<ZVBRDialogController> dialogController() const
    {
        return m_dialogController.lock();
    }
    QLabel *headerLabel() const { return m_headerLabel; }
    QTabWidget *tabView() const { return m_tabView; }
    // The tab contents in tab order; each one's identifier is its tab's label.
    const QList<std::shared_ptr<ViewController>> &tabViewControllers() const
    {
        return m_tabViewControllers;
    }
    [[nodiscard]] bool saveChanges() override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ViewController> rightsUsageSummaryViewController() const;

    std::shared_ptr<ZVBRDocument> m_document;
    std::weak_ptr<ZVBRDialogController> m_dialogController;
    QPointer<QLabel> m_headerLabel;
    QPointer<QTabWidget> m_tabView;
    QList<std::shared_ptr<ViewController>> m_tabViewControllers;
};
