/*
 * Edits an activity row's billing status with a combo box whose items sit at indices 0, 1 and 3,
 * with the separator taking index 2. The editor starts on the index stored under PopUpIndexRole.
 * Picking an item commits and closes the editor at once. The chosen index goes, with the row, to
 * the callback given at construction, and never to the model.
 */
#include "ZVBRActivityStatusDelegate.h"

#include <QComboBox>

ZVBRActivityStatusDelegate::ZVBRActivityStatusDelegate(Chosen chosen, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_chosen(std::move(chosen))
{ }

QWidget *ZVBRActivityStatusDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &) const
{
    auto *popUp = new QComboBox(parent);
    popUp->addItem(QStringLiteral("Unbilled"), 0);
    popUp->addItem(QStringLiteral("Billed"), 1);
    popUp->insertSeparator(2);
    popUp->addItem(QStringLiteral("Non-billable"), 2);
    // A choice is committed at once, as a pop-up in a row would.
    connect(popUp, &QComboBox::activated, this, [this, popUp] {
        // commitData and closeEditor are signals and so non-const members, so the const
        // createEditor casts const away to emit them; commitData is what makes the view call
        // setModelData.
        emit const_cast<ZVBRActivityStatusDelegate *>(this)->commitData(popUp);
        emit const_cast<ZVBRActivityStatusDelegate *>(this)->closeEditor(popUp);
    });
    return popUp;
}

void ZVBRActivityStatusDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *popUp = qobject_cast<QComboBox *>(editor)) {
        const QVariant shown = index.data(PopUpIndexRole);
        // With no value stored, and for the -1 of an unknown status, no item is selected.
        popUp->setCurrentIndex(shown.isValid() ? shown.toInt() : -1);
    }
}

void ZVBRActivityStatusDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *popUp = qobject_cast<QComboBox *>(editor);
    // Nothing is reported when no callback was given or no item is selected.
    if (popUp && m_chosen && popUp->currentIndex() >= 0)
        m_chosen(index.row(), popUp->currentIndex());
}
