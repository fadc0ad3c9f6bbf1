#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class ZVBRProductService;
class ZVBRStocktake;
class ZVBRStocktakeSheetModel;

// The count sheet of one stocktake: its products, filtered by stock, location and a search
// text, with the counted quantity typed per line and the variance against the snapshot.
// Saving stores the counts; finalising (after asking) turns the counted lines into stock
// adjustments. A finalised stocktake opens read-only.
class ZVBRStocktakeEditViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Edit stocktake...";

    // nullptr without a stocktake.
    static std::shared_ptr<ZVBRStocktakeEditViewController> initWithStocktake(std::shared_ptr<ZVBRStocktake> stocktake);
    explicit ZVBRStocktakeEditViewController(std::shared_ptr<ZVBRStocktake> stocktake);
    ~ZVBRStocktakeEditViewController() override;

    std::shared_ptr<ZVBRStocktake> stocktake() const { return m_stocktake; }
    const QList<std::shared_ptr<ZVBRProductService>> &inventoriedProducts() const { return m_inventoriedProducts; }
    ZVBRStocktakeSheetModel *sheetModel() const { return m_model; }

public slots:
    // Applies the filters (check boxes and search text) afresh.
    void checkBoxDidChange();
    void controlTextDidChange();
    // Asks, then finalises and closes with 1; "Cancel" leaves everything as it is.
    void finishStocktakeAction();
    // Saves and closes with 1; a finalised sheet only closes.
    void saveAndCloseButtonAction();
    // Closes with 0; the counts typed are not stored.
    void cancelButtonAction();

signals:
    void closedWithResult(qint64 result);

protected:
    void viewDidLoad() override;

private:
    void closeWithResult(qint64 result);

    std::shared_ptr<ZVBRStocktake> m_stocktake;
    QList<std::shared_ptr<ZVBRProductService>> m_inventoriedProducts;
    ZVBRStocktakeSheetModel *m_model = nullptr;
    QCheckBox *m_hideNoStockCheckBox = nullptr;
    QCheckBox *m_hideNoLocationCheckBox = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTableView *m_tableView = nullptr;
    QPushButton *m_finishStocktakeButton = nullptr;
    QPushButton *m_saveAndCloseButton = nullptr;
};
