#pragma once

#include "ViewController.h"
#include "ZVBRLineItemSetSelectionHandler.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductServiceSelectionHandler.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMimeData;
class QTableView;
class QToolButton;
class QWidget;
class ZVBRDialogController;
class ZVBRDocument;
class ZVBRLineItem;

// The Line Items tab of the document editor: the document's lines with its totals. Lines
// are added from the product chooser, as custom lines or from saved sets, removed, reordered
// by dragging and opened in the line editor (one) or the bulk editor (several); the Actions
// menu runs what the document's type offers. Every change goes straight to the document;
// the tab then reads everything again.
class ZVBRDocumentEditLineItemsViewController : public ViewController,
                                                public ZVBRProductServiceSelectionHandler,
                                                public ZVBRLineItemSetSelectionHandler
{
    Q_OBJECT
public:
    // Segments of the control above the table.
    enum Segment { AddSegment = 0, RemoveSegment = 1, ActionsSegment = 2, CurrencyRatesSegment = 3 };

    static constexpr const char *DragType = "ZVBRLineItem";
    static constexpr const char *AutosaveNameFormat
        = "com.vendamo.ZVBRDocumentEditLineItemsViewController.tableView.autosave.%1";

    ZVBRDocumentEditLineItemsViewController(std::shared_ptr<ZVBRDocument> document,
                                            std::weak_ptr<ZVBRDialogController> dialogController);
    ~ZVBRDocumentEditLineItemsViewController() override;

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    std::shared_ptr<ZVBRDialogController> dialogController() const { return m_dialogController.lock(); }
    const QList<std::shared_ptr<ZVBRLineItem>> &tableData() const { return m_tableData; }
    const ZVBRNumberFormatter &currencyFormatter() const { return m_currencyFormatter; }

    // Outlets (the view is loaded first).
    QTableView *tableView();
    QToolButton *segment(int segment);
    QComboBox *currencyPopUp();
    QGroupBox *totalsBox();
    QGroupBox *profitabilityBox();
    QLabel *label(const QString &outletName);
    QMenu *addMenu() { loadViewIfNeeded(); return m_addMenu; }
    // nullptr when the document's type offers no action.
    QMenu *actionsMenu() { loadViewIfNeeded(); return m_actionsMenuAttached ? m_actionsMenu : nullptr; }
    QMenu *headerMenu() { loadViewIfNeeded(); return m_headerMenu; }
    // The identifiers of the columns present, in model order, and of those visible.
    QStringList columnIdentifiers() const;
    QStringList visibleColumnIdentifiers();
    QString autosaveName();

    // Rows and totals read again from the document.
    void refreshViewElements();
    // The table's double action: the line editor for one selected row, the bulk editor for
    // several, nothing without a selection.
    void showLineItemEditView();
    void showCurrenciesRateView();
    void tableControlAction(int segment);
    void currencyPopUpDidChange();

    void toggleColumn(QAction *item);
    void menuWillOpen(QMenu *menu);

    // Menu actions.
    void addProductLineItemAction();
    void addCustomProductLineItemAction();
    void addLineItemFromSetAction();
    void quoteIsWonAction();
    void acknowledgeOrderAction();
    void createSupplierOrderAction();
    void refreshAdditionalUsageFees();
    void reserveAvailableStockAction();
    void fulfillAllStockAction();
    void fulfillAvailableStockAction();
    void receiveStockAction();
    void saveAsLineItemSetAction();

    // Table data source.
    int numberOfRowsInTableView() const { return int(m_tableData.size()); }
    // The value at the column identifier's key path of the row's line; invalid out of range.
    QVariant tableViewObjectValue(const QString &columnIdentifier, int row) const;
    // The same as shown in the cell.
    QString tableViewDisplayText(const QString &columnIdentifier, int row) const;
    // Drag and drop. A payload names the rows and the table it was dragged from; drops of
    // another table's rows, of garbled payloads and of rows this table does not have are
    // refused.
    QMimeData *writeRowsWithIndexes(const QList<int> &rows) const;
    bool validateDrop(const QMimeData *data, int proposedRow) const;
    bool acceptDrop(const QMimeData *data, int row);

    // Product chooser.
    QString zvbrProductServiceSelectionHandlerActionName() const override;
    std::optional<bool> zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const override { return true; }
    bool zvbrProductServiceSelectionHandlerClosesOnSelection() const override { return false; }
    void zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) override;
    // Line-item set chooser.
    std::optional<QString> zvbrLineItemSetSelectionHandlerActionName() const override;
    std::optional<bool> zvbrLineItemSetSelectionHandlerAllowsMultipleSelections() const override { return true; }
    std::optional<bool> zvbrLineItemSetSelectionHandlerClosesOnSelection() const override { return true; }
    void zvbrHandleLineItemSetSelection(const QList<std::shared_ptr<ZVBRLineItemSet>> &sets) override;

    // The selected rows, ascending.
    QList<int> selectedRows();
    // The window this tab opened last (chooser, editor, rates, supplier orders); nullptr once
    // it has gone.
    std::shared_ptr<ZVBRDialogController> lastOpenedDialog() const { return m_lastOpenedDialog.lock(); }

    // What becomes of a window this tab opened when the tab goes (its document's window
    // closed): it stores its edits by itself and stays open, or it hands them to this tab (a
    // chooser's selection) and so closes with it. Every window the tab opens says which.
    enum class OpenedWindow { StoresItself, ClosesWithTab };

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    class TableModel;
    struct Column
    {
        QString identifier;
        QString title;
    };

    void buildAddMenu();
    void buildActionsMenu();
    void removeColumns();
    void removeColumn(const QString &identifier);
    void setupHeaderMenu(QTableView *table);
    void restoreColumnLayout();
    void saveColumnLayout();
    int columnIndex(const QString &identifier) const;
    void removeSelectedLines();
    void openLineEditor(const std::shared_ptr<ZVBRLineItem> &line);
    void opened(const std::shared_ptr<ZVBRDialogController> &dialog, OpenedWindow lifetime);
    void saveContext();
    QList<std::shared_ptr<ZVBRLineItem>> inventoriedRows() const;

    std::shared_ptr<ZVBRDocument> m_document;
    std::weak_ptr<ZVBRDialogController> m_dialogController;
    QList<std::shared_ptr<ZVBRLineItem>> m_tableData;
    ZVBRNumberFormatter m_currencyFormatter;
    QList<Column> m_columns;
    QString m_dragOwner;
    TableModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
    QPointer<QComboBox> m_currencyPopUp;
    QPointer<QGroupBox> m_totalsBox;
    QPointer<QGroupBox> m_profitabilityBox;
    QPointer<QLabel> m_subtotalLabel, m_taxesLabel, m_totalLabel, m_costOfGoodsLabel,
        m_discountLabel, m_profitPercentageLabel, m_profitLabel;
    QList<QPointer<QToolButton>> m_segments;
    QMenu *m_addMenu = nullptr;
    QMenu *m_actionsMenu = nullptr;
    bool m_actionsMenuAttached = false;
    QMenu *m_headerMenu = nullptr;
    std::weak_ptr<ZVBRDialogController> m_lastOpenedDialog;
    QList<std::weak_ptr<ZVBRDialogController>> m_closingWithTab;
    bool m_restoringLayout = false;
};
