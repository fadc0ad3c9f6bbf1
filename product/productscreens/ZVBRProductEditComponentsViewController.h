#pragma once

#include "ViewController.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductServiceSelectionHandler.h"

#include <QHash>
#include <QVariantList>
#include <memory>

class QLineEdit;
class QTableView;
class ZVBRKeyedTableModel;
class ZVBRProductService;
class ZVBRProductServiceSelectionDialogController;

// The Components tab of a package: the products and services one package holds and how
// many of each, the resulting component cost and the package's additional costs. Components
// are added through the product chooser, for which the tab is the selection handler; a
// product that is the package itself, or contains it through other packages, is refused.
class ZVBRProductEditComponentsViewController : public ViewController,
                                                public ZVBRProductServiceSelectionHandler
{
    Q_OBJECT
public:
    explicit ZVBRProductEditComponentsViewController(std::shared_ptr<ZVBRProductService> product);
    ~ZVBRProductEditComponentsViewController() override;

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    const QVariantList &tableData() const { return m_tableData; }
    QTableView *tableView() { return m_tableView; }
    // The chooser opened by the add button, while it is open.
    std::shared_ptr<ZVBRProductServiceSelectionDialogController> productSelector() const;

    void refresh();
    // After a change of the rows (stored already, row by row): reloads the table and shows
    // the new component cost.
    void tableDataDidChange();
    // Segment 0 opens the chooser, 1 removes the selected rows.
    void tableControlAction(int segment);
    QVariant tableViewObjectValue(int row, const QString &identifier);
    void tableViewSetObjectValue(const QString &text, const QString &identifier, int row);

    QString zvbrProductServiceSelectionHandlerActionName() const override;
    std::optional<bool> zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const override
    {
        return true;
    }
    bool zvbrProductServiceSelectionHandlerClosesOnSelection() const override { return false; }
    void
    zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    std::shared_ptr<ZVBRProductService> componentForRow(int row);
    void showCosts();
    void showComponentCosts();

    std::shared_ptr<ZVBRProductService> m_product;
    QVariantList m_tableData;
    QHash<qint64, std::shared_ptr<ZVBRProductService>> m_components;
    QTableView *m_tableView = nullptr;
    ZVBRKeyedTableModel *m_model = nullptr;
    QLineEdit *m_componentCostsTextField = nullptr;
    QLineEdit *m_additionalCostsTextField = nullptr;
    ZVBRNumberFormatter m_currencyFormatter;
    std::weak_ptr<ZVBRProductServiceSelectionDialogController> m_productSelector;
};
