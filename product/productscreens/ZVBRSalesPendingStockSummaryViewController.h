#pragma once

#include "ViewController.h"
#include "ZVBRSalesPendingStockOutlineModel.h"

class QTreeView;

// The plain form of the sales pending stock outline: the same documents and lines, read at
// once on the window thread, without availability lights, detail pane or fulfil action. A
// double-click opens the row's editor.
class ZVBRSalesPendingStockSummaryViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRSalesPendingStockSummaryViewController();

    const ZVBRSalesPendingStockDocuments &documents() const { return m_model->documents(); }
    QTreeView *outlineView() const { return m_outlineView; }

public slots:
    // Opens the selected document or line in its editor; the listed documents are read
    // again when it closes.
    void doubleClick();

protected:
    void viewDidLoad() override;

private:
    void reloadOutline();

    ZVBRSalesPendingStockOutlineModel *m_model = nullptr;
    QTreeView *m_outlineView = nullptr;
};
