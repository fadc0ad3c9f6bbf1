#pragma once

#include "ZVBRDialogController.h"
#include "ZVBRProductServiceSelector.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class GWProductService;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class ZVBRKeyedTableModel;
class ZVBRProductService;
class ZVBRProductServiceSelectionHandler;

// The product chooser: every product and service of the catalogue, by name, filtered by
// grouping and by a search text (name, ID code or description, ignoring case and accents),
// with new and delete for users who may edit products. The action button hands the chosen
// products to the handler, which decides its title, whether several rows may be chosen and
// whether the window closes afterwards; without a handler the window closes with result 1
// and the opener reads the chosen row.
class ZVBRProductServiceSelectionDialogController : public ZVBRDialogController, public ZVBRProductServiceSelector
{
    Q_OBJECT
public:
    static constexpr const char *DeleteQuestion = "Do you wish to delete the selected product(s)?";

    // `handler` is not owned: a handler that goes while the dialog is open closes it first. A
    // null predicate lists every product.
    ZVBRProductServiceSelectionDialogController(ZVBRProductServiceSelectionHandler *handler,
                                                const QString &predicateString = QString());
    ~ZVBRProductServiceSelectionDialogController() override;

    ZVBRProductServiceSelectionHandler *handler() const { return m_handler; }
    QString predicateString() const { return m_predicateString; }

    // Every host product of the signed-in database, by name ascending, then the filters.
    void refreshProductData() override;
    // Lets go of the handler (its owner is going), then closes.
    void closeSelector() override;
    void refreshTableDataFilters();
    void filterByPredicate();
    QList<std::shared_ptr<GWProductService>> productData() const { return m_products; }
    // The rows shown.
    QList<std::shared_ptr<GWProductService>> tableData() const { return m_tableData; }
    QVariant filteredGroupingID() const { return m_filteredGroupingID; }
    void setFilteredGroupingID(const QVariant &groupingID);
    QString filteredString() const { return m_filteredString; }
    void setFilteredString(const QString &text);

    QTableView *tableView();
    QLineEdit *searchField();
    QComboBox *groupingPopUp();
    QPushButton *selectButton();
    // Selects the rows (indexes into tableData) as a user would.
    void selectRows(const QList<int> &rows);
    QList<std::shared_ptr<GWProductService>> selectedProducts();

    // The action button (also a double click on a row).
    void selectButtonAction();
    // Segment 0 makes a new product and opens it; 1 deletes the selected ones after asking.
    void tableControlAction(int segment);
    void checkSelectButtonStatus();

    // What the action button does with the chosen products.
    void performActionWithSelection(const QList<std::shared_ptr<ZVBRProductService>> &selection);

protected:
    void windowDidLoad() override;

private:
    ZVBRProductServiceSelectionHandler *m_handler;
    QString m_predicateString;
    QList<std::shared_ptr<GWProductService>> m_products;
    QList<std::shared_ptr<GWProductService>> m_tableData;
    QVariant m_filteredGroupingID;
    QString m_filteredString;
    QTableView *m_tableView = nullptr;
    QLineEdit *m_searchField = nullptr;
    QComboBox *m_groupingPopUp = nullptr;
    QPushButton *m_selectButton = nullptr;
    ZVBRKeyedTableModel *m_model = nullptr;
};
