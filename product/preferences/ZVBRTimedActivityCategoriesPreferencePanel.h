#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QVariant>
#include <memory>

class GWCategory;
class QComboBox;
class QTableView;
class ZVBRColumnTableModel;

// "Category Settings": a status per host activity category in use for timed activities.
// Status 0 hides the category's activities, 3 bills them, the others show them unbilled;
// the statuses' titles are the items of the form's pop-up "categoryStatusPopUpCell", whose
// property "tags" lists their status numbers in item order. A choice is written at once.
class ZVBRTimedActivityCategoriesPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    // Column identifiers.
    static constexpr const char *NameColumn = "name";
    static constexpr const char *TimeblockColumn = "forTimeblock";
    static constexpr const char *TaskColumn = "forTask";
    static constexpr const char *StatusColumn = "zvbrTimedActivityStatus";

    ZVBRTimedActivityCategoriesPreferencePanel();
    ~ZVBRTimedActivityCategoriesPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Category Settings"); }

    // A category's cell in one of the shared columns ("name", "forTimeblock", "forTask"):
    // the appointment and task columns show their image (a tick when the host has none)
    // when the category applies to that kind, else nothing.
    static QVariant categoryCell(const GWCategory &category, const QString &identifier, int role);

    const QList<std::shared_ptr<GWCategory>> &categories() const { return m_categories; }
    QTableView *tableView();
    QComboBox *categoryStatusPopUpCell();
    // The status pop-up of a row.
    QComboBox *statusPopUpForRow(int row);
    // The index of the pop-up item whose tag is the row's status (-1 when none has it).
    int statusIndexForRow(int row);
    // Stores the tag of the pop-up item at `index` as the row's category status.
    void chooseStatus(int row, int index);

protected:
    void viewDidLoad() override;

private:
    QList<unsigned> statusTags();
    void reloadData();

    QList<std::shared_ptr<GWCategory>> m_categories;
    ZVBRColumnTableModel *m_model = nullptr;
};
