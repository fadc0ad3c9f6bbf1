/*
 * Shows the available timed-activity categories in a read-only table: a name, a mark when the
 * category applies to appointments or to tasks, and a status pop-up placed in column 3 as an index
 * widget. Each pop-up copies the items of a hidden combo box in the form, whose "tags" property
 * lists, comma-separated, the status value behind each item position. Choosing an item stores that
 * tag for the category in the shared defaults and then shows the stored value. Categories are read
 * once, when the view loads.
 */
#include "ZVBRTimedActivityCategoriesPreferencePanel.h"

#include "GWCategory.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRDefaults.h"
#include "ZVBRHelper.h"
#include "ZVBRRefusedSave.h"

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QTableView>

namespace {

// Same order as the model's headers, so a column index picks its identifier here.
const QStringList ColumnIdentifiers {
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::NameColumn),
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::TimeblockColumn),
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::TaskColumn),
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::StatusColumn)};

// A category the column does not apply to gets an empty cell. Otherwise the cell shows the icon
// when it loads, or a check mark as text when it does not, centred either way.
QVariant kindMark(bool applies, const QString &image, int role)
{
    if (!applies)
        return {};
    const QIcon icon = ZVBRHelper::dayliteImageNamed(image);
    if (role == Qt::DecorationRole && !icon.isNull())
        return icon;
    if (role == Qt::DisplayRole && icon.isNull())
        return QStringLiteral("✓");
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

} // namespace

ZVBRTimedActivityCategoriesPreferencePanel::ZVBRTimedActivityCategoriesPreferencePanel() = default;

ZVBRTimedActivityCategoriesPreferencePanel::~ZVBRTimedActivityCategoriesPreferencePanel() = default;

// The status column never reaches this method, because the model's data lambda answers column 3
// with an empty value.
QVariant ZVBRTimedActivityCategoriesPreferencePanel::categoryCell(const GWCategory &category,
                                                                  const QString &identifier,
                                                                  int role)
{
    if (identifier == QLatin1String(TimeblockColumn))
        return kindMark(category.forTimeblock(), QStringLiteral("DLLargeAppointment.png"), role);
    if (identifier == QLatin1String(TaskColumn))
        return kindMark(category.forTask(), QStringLiteral("DLLargeTask.png"), role);
    if (role == Qt::DisplayRole)
        return category.valueForKey(identifier);
    return {};
}

QTableView *ZVBRTimedActivityCategoriesPreferencePanel::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

QComboBox *ZVBRTimedActivityCategoriesPreferencePanel::categoryStatusPopUpCell()
{
    view();
    return outlet<QComboBox>(QStringLiteral("categoryStatusPopUpCell"));
}

// Re-read on every call from the hidden pop-up's "tags" property. For example, "1, 2,4" gives [1,
// 2, 4]; empty parts are dropped, and a part that is not a number becomes 0.
QList<unsigned> ZVBRTimedActivityCategoriesPreferencePanel::statusTags()
{
    QList<unsigned> tags;
    const QStringList parts = categoryStatusPopUpCell()->property("tags").toString().split(
        QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        tags << part.trimmed().toUInt();
    return tags;
}

void ZVBRTimedActivityCategoriesPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    // The form's pop-up only describes the statuses; each row gets a copy.
    categoryStatusPopUpCell()->hide();
    QTableView *table = tableView();
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Category"), QStringLiteral("Appointments"), QStringLiteral("Tasks"),
         QStringLiteral("Status")},
        [this] { return int(m_categories.size()); },
        [this](int row, int column, int role) -> QVariant {
            if (row >= m_categories.size() || column == 3)
                return {};
            return categoryCell(*m_categories.at(row), ColumnIdentifiers.at(column), role);
        },
        this);
    table->setModel(m_model);
    // Selection and editing are off, so statuses change only through the pop-ups.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    zvbrShareColumnWidths(table, 0);

    // Without shared defaults the table stays empty.
    if (ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults())
        m_categories = defaults->availableTimedActivityCategories();
    // Must follow loading the categories, because reloadData creates one pop-up for each category.
    reloadData();
}

void ZVBRTimedActivityCategoriesPreferencePanel::reloadData()
{
    // The model is reloaded first so that column-3 indexes exist for every row. setIndexWidget
    // deletes any pop-up it replaces.
    m_model->reload();
    QTableView *table = tableView();
    QComboBox *cell = categoryStatusPopUpCell();
    for (int row = 0; row < m_categories.size(); ++row) {
        auto *popUp = new QComboBox;
        for (int item = 0; item < cell->count(); ++item)
            popUp->addItem(cell->itemText(item));
        // A stored status that is not among the tags gives -1, which leaves the pop-up with no
        // item shown.
        popUp->setCurrentIndex(statusIndexForRow(row));
        // activated fires only on a user's choice, so setting the index in code here or in
        // chooseStatus never triggers a save.
        connect(popUp, &QComboBox::activated, this,
                [this, row](int index) { chooseStatus(row, index); });
        table->setIndexWidget(m_model->index(row, 3), popUp);
    }
}

QComboBox *ZVBRTimedActivityCategoriesPreferencePanel::statusPopUpForRow(int row)
{
    return qobject_cast<QComboBox *>(tableView()->indexWidget(m_model->index(row, 3)));
}

// For example, with tags [1, 2, 4] and a stored status of 4, the row's pop-up index is 2. Without
// defaults or for a row outside the list, the result is -1.
int ZVBRTimedActivityCategoriesPreferencePanel::statusIndexForRow(int row)
{
    ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    if (!defaults || row < 0 || row >= m_categories.size())
        return -1;
    return int(
        statusTags().indexOf(defaults->timedActivityStatusForCategory(*m_categories.at(row))));
}

void ZVBRTimedActivityCategoriesPreferencePanel::chooseStatus(int row, int index)
{
    ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    const QList<unsigned> tags = statusTags();
    // An index beyond the tag list, such as an item the form lists without a tag, is ignored.
    if (!defaults || row < 0 || row >= m_categories.size() || index < 0 || index >= tags.size())
        return;
    // When the store refuses the value, the user is told, and the pop-up below falls back to the
    // stored status instead of the choice.
    const bool stored = defaults->setTimedActivityStatusForCategory(tags.at(index), *m_categories.at(row));
    if (!stored)
        zvbrTellRefusedSave(QStringLiteral("The category status could not be saved."));
    // The pop-up shows what is stored, as another user reads it.
    if (QComboBox *popUp = statusPopUpForRow(row))
        popUp->setCurrentIndex(stored ? index : statusIndexForRow(row));
}
