#pragma once

#include <QStyledItemDelegate>
#include <functional>

// The billing-status pop-up of an activity list's row: "Unbilled", "Billed", a separator and
// "Non-billable". The chosen item is not written to the model: it goes to the list's
// controller, which decides which activities it applies to.
class ZVBRActivityStatusDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Chosen = std::function<void(int row, int popUpIndex)>;

    ZVBRActivityStatusDelegate(Chosen chosen, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The pop-up index the cell shows is kept under this role.
    static constexpr int PopUpIndexRole = Qt::UserRole + 10;

private:
    Chosen m_chosen;
};
