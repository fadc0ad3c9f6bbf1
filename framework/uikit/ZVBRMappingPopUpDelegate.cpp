#include "ZVBRMappingPopUpDelegate.h"

#include <QComboBox>

namespace {
// Set on the pop-up once the user has chosen an item in it (with the mouse or the keys).
constexpr auto ChosenProperty = "zvbrChosenByUser";
} // namespace

ZVBRMappingPopUpDelegate::ZVBRMappingPopUpDelegate(std::function<QStringList()> titles, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_titles(std::move(titles))
{ }

QWidget *ZVBRMappingPopUpDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &) const
{
    auto *popUp = new QComboBox(parent);
    const QStringList titles = m_titles ? m_titles() : QStringList();
    for (int i = 0; i < titles.size(); ++i) {
        if (i == 1)
            popUp->insertSeparator(1);
        else
            popUp->addItem(titles.at(i));
    }
    // activated is sent for the user's choices only, not for the item the cell shows at first.
    QObject::connect(popUp, &QComboBox::activated, popUp,
                     [popUp] { popUp->setProperty(ChosenProperty, true); });
    return popUp;
}

void ZVBRMappingPopUpDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant shown = index.data(Qt::EditRole);
    static_cast<QComboBox *>(editor)->setCurrentIndex(shown.isValid() ? shown.toInt() : 0);
}

void ZVBRMappingPopUpDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                            const QModelIndex &index) const
{
    auto *popUp = static_cast<QComboBox *>(editor);
    if (!popUp->property(ChosenProperty).toBool())
        return;
    model->setData(index, popUp->currentIndex(), Qt::EditRole);
}
