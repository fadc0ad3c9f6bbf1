#pragma once

#include "ViewController.h"

#include <QList>
#include <functional>
#include <memory>

class QCheckBox;
class QStandardItemModel;
class QTableView;
class ZVBRStocktake;
class ZVBRStocktakeEditViewController;

// The list of stocktakes (active ones, or all): starts one per warehouse (at most one active
// each), deletes an active one and opens a count sheet.
class ZVBRStocktakeSelectionViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Stocktakes";

    ZVBRStocktakeSelectionViewController();
    ~ZVBRStocktakeSelectionViewController() override;

    const QList<std::shared_ptr<ZVBRStocktake>> &tableData() const { return m_tableData; }
    // How a count sheet is shown; by default in a dialog window of its own. The completion
    // gets the sheet's result.
    using SheetPresenter = std::function<void(std::shared_ptr<ZVBRStocktakeEditViewController>,
                                              std::function<void(qint64)> completion)>;
    void setSheetPresenter(SheetPresenter presenter) { m_presenter = std::move(presenter); }
    void selectRow(int row);

public slots:
    void refreshTableData();
    void showFinalisedCheckBoxAction();
    // Segment 0 starts a new stocktake, segment 1 deletes the selected one.
    void tableControlAction(int segment);
    // Opens the selected stocktake's count sheet.
    void doubleClick();

protected:
    void viewDidLoad() override;

private:
    void newStocktake();
    void deleteSelectedStocktake();
    void openStocktake(const std::shared_ptr<ZVBRStocktake> &stocktake);
    int selectedRow() const;

    QList<std::shared_ptr<ZVBRStocktake>> m_tableData;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_tableView = nullptr;
    QCheckBox *m_showFinalisedCheckBox = nullptr;
    SheetPresenter m_presenter;
};
