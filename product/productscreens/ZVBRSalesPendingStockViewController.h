#pragma once

#include "ViewController.h"
#include "ZVBRListWorker.h"
#include "ZVBRSalesPendingStockOutlineModel.h"

#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeView;
class ZVBRContainerView;
class ZVBRDocument;
class ZVBRLineItem;

// The side-bar list of invoices and sales orders still waiting for stock: an outline of the
// documents, oldest first, each opening onto its lines, with a stock-availability light per
// row. Beside it the selected document's PDF pane or the selected line's editor; for an
// invoice, a button that delivers every stock-controlled line in full. The documents are
// read on a worker with its own connection, so a large database never holds up the window.
class ZVBRSalesPendingStockViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *FulfilRefusedMessage
        = "Some lines of this invoice could not be fulfilled: each needs a warehouse to take "
          "its stock from.";
    static constexpr const char *FulfilNotSavedMessage
        = "The fulfilled quantities could not be saved.";

    ZVBRSalesPendingStockViewController();
    ~ZVBRSalesPendingStockViewController() override;

    const ZVBRSalesPendingStockDocuments &documents() const { return m_model->documents(); }
    ZVBRSalesPendingStockOutlineModel *outlineModel() const { return m_model; }
    QTreeView *outlineView() const { return m_outlineView; }
    ZVBRContainerView *containerView() const { return m_containerView; }
    QPushButton *fulfillStockButton() const { return m_fulfillStockButton; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QSplitter *splitView() const { return m_splitView; }
    bool isLoading() const { return m_loading; }

    // Wrappers of the selected row, read afresh when the selection changes; nullptr when the
    // selected row is not of that kind (or nothing is selected).
    std::shared_ptr<ZVBRDocument> selectedDocument() const { return m_selectedDocument; }
    std::shared_ptr<ZVBRLineItem> selectedLineItem() const { return m_selectedLineItem; }

public slots:
    // Reads the pending documents anew on the worker (a running read is dropped).
    void refreshTableDataInBackground();
    // Reads the documents already listed again, without looking for others.
    void reloadOutline();
    // Opens the selected document in the document editor, or the selected line in the line
    // editor; the outline is read again when the editor closes.
    void doubleClick();
    // Invoices only: every stock-controlled line is delivered in full (stock moves), then the
    // list is read again; an alert names lines that could not be delivered.
    void fulfillStockButtonAction();
    // The PDF pane asks for itself to be rebuilt after its PDF was created or cleared.
    void refreshGenericPDFView();
    // Shows the selected item in the detail pane and the fulfil button for an invoice.
    void outlineViewSelectionIsChanging();

signals:
    // A read has been shown (or failed).
    void loadFinished();

protected:
    void viewDidLoad() override;
    void viewWillDisappear() override;

private:
    void startReading(const std::optional<QList<qint64>> &estimateIDs);
    void documentsRead(quint64 generation, const QVariant &payload, bool finished);
    void showDocuments(const ZVBRSalesPendingStockDocuments &documents);
    void setLoading(bool loading);
    // Stores what the pane's line editor wrote into the selected line; false when the database
    // refused it (the user was told, and the line reads as stored again).
    [[nodiscard]] bool storeLineEdits();

    ZVBRListWorker m_worker;
    ZVBRSalesPendingStockOutlineModel *m_model = nullptr;
    quint64 m_shownGeneration = 0; // the read whose rows the outline shows
    QSplitter *m_splitView = nullptr;
    ZVBRContainerView *m_containerView = nullptr;
    QTreeView *m_outlineView = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QPushButton *m_fulfillStockButton = nullptr;
    std::shared_ptr<ZVBRDocument> m_selectedDocument;
    std::shared_ptr<ZVBRLineItem> m_selectedLineItem;
    bool m_loading = false;
};
