#pragma once

#include "ViewController.h"
#include "ZVKFNavigationItemViewController.h"

#include <QList>
#include <QVariantList>
#include <memory>

class GWOpportunity;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRDayliteBridgingObject;
class ZVBRDialogController;
class ZVBRLumafenContractExclusion;
class ZVBRLumafenObjectiveStatistics;
class ZVBRProductServiceSelectionDialogController;

// "Budget" of an opportunity or project: every cost figure of the window job, its additional,
// flyscreen and optional items, its margin, discount and tax, the cost and sale totals of the
// four scopes of supply, and the contract exclusions that apply. Every change is saved to the
// job at once and the totals follow.
class ZVBRLumafenObjectiveBudgetViewController : public ViewController,
                                                 public ZVKFNavigationItemViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Budget";
    static constexpr const char *ItemsPredicate = "typeCode == 2 AND isSold == YES";
    static constexpr const char *FlyscreensPredicateFormat
        = "isSold == YES AND productGroupingID == %1";
    enum ItemList { AdditionalItems = 0, Flyscreens = 1, OptionalItems = 2 };
    enum Segment { AddSegment = 0, RemoveSegment = 1 };

    explicit ZVBRLumafenObjectiveBudgetViewController(std::shared_ptr<GWOpportunity> opportunity);
    ~ZVBRLumafenObjectiveBudgetViewController() override;
    // nullptr unless the object is an objective.
    static std::shared_ptr<ZVBRLumafenObjectiveBudgetViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);

    std::shared_ptr<GWOpportunity> opportunity() const { return m_opportunity; }
    // Made afresh each time the view is shown.
    std::shared_ptr<ZVBRLumafenObjectiveStatistics> statistics() const { return m_statistics; }
    // The active exclusions by name, read when the view loads.
    const QList<std::shared_ptr<ZVBRLumafenContractExclusion>> &contractExclusions() const
    {
        return m_contractExclusions;
    }

    QTableView *itemsTableView(ItemList list);
    QTableView *contractExclusionsTableView();
    QLabel *labelNamed(const QString &outletName);
    QLineEdit *marginPercentageTextField();
    QLineEdit *discountPercentageTextField();
    QComboBox *taxPopUp();

    // An item list's rows as stored in the job.
    QVariantList rowsOfList(ItemList list) const;
    // Cell values by column identifier: "name" (the row's own, else its product's), "units",
    // "unitCost", "costOfGoodsTotal"; nothing for other columns.
    QVariant itemValue(ItemList list, int row, const QString &identifier) const;
    // A cell edit: "name" stores the text, the other columns a number (text that is no number
    // changes nothing). The job is saved and the totals shown again.
    void setItemValue(ItemList list, const QVariant &value, const QString &identifier, int row);
    // Whether the exclusion at that row applies to the job.
    bool exclusionApplies(int row) const;

    // Add opens the product chooser; Remove takes out the selected row of the list.
    void tableControlAction(ItemList list, int segment);
    // The product chooser opened by Add, while it is open.
    std::shared_ptr<ZVBRProductServiceSelectionDialogController> productChooser() const;

    // The margin or discount field's percentage goes to the job (empty stores 0).
    void controlTextDidEndEditing(QLineEdit *field);
    void taxPopUpDidChange();

    void refreshTotalViews();
    void refreshCostTotalViews();
    void refreshSaleTotalViews();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void setRowsOfList(ItemList list, const QVariantList &rows);
    void refreshSubtotalViews();
    void saveAndRefresh(ItemList list);
    void saveStatistics();
    void addProducts(ItemList list, const QList<std::shared_ptr<class GWProductService>> &products);
    void setMoney(const QString &outletName, const class Decimal &value);
    void showPercentages();

    std::shared_ptr<GWOpportunity> m_opportunity;
    std::shared_ptr<ZVBRLumafenObjectiveStatistics> m_statistics;
    QList<std::shared_ptr<ZVBRLumafenContractExclusion>> m_contractExclusions;
    QList<ZVBRColumnTableModel *> m_itemModels;
    ZVBRColumnTableModel *m_exclusionsModel = nullptr;
    std::weak_ptr<ZVBRDialogController> m_productChooser;
};
