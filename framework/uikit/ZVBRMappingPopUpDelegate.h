#pragma once

#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// The pop-up cell of a column that maps a row to a record: the titles it is given, the second
// of them a separator ("None", a separator, then the records). The cell's value is the index of
// the item shown. Only a choice the user makes is written: a row mapped to a record the pop-up
// does not offer (inactive, or gone) shows "None", and leaving the pop-up without choosing
// (Tab, Escape, a click elsewhere) keeps the mapping stored.
class ZVBRMappingPopUpDelegate : public QStyledItemDelegate
{
public:
    ZVBRMappingPopUpDelegate(std::function<QStringList()> titles, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    std::function<QStringList()> m_titles;
};
