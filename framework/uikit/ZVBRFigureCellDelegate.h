#pragma once

#include "Decimal.h"
#include "NumberReader.h"

#include <QMetaType>
#include <QStyledItemDelegate>

#include <optional>

class QAbstractItemView;

// The one way a table cell edits a number. A model declares a cell a figure by answering
// FigureRole with its Figure: the value and how it is typed. The editor starts from the value
// in the reader's locale with every digit, without grouping or unit ("1125" and "2,5" in
// Germany, whatever the cell shows); what is typed is read by the number reader (the
// locale's grouping, the field's unit, native digits). A number read goes to the model's
// setData as a Decimal under Qt::EditRole (an invalid QVariant for a cell emptied where the
// figure allows it); text that is no number stores nothing and is told in an alert that says
// how a number is typed there. A cell accepted as it was handed over stores nothing. Other
// cells edit as with the standard delegate.
class ZVBRFigureCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int FigureRole = Qt::UserRole + 0x4647;

    struct Figure
    {
        std::optional<Decimal> value;
        // What the cell reads: the user's locale's plain numbers unless told (a percentage,
        // an amount with its currency, the neutral form of a currency that does not follow
        // the user's locale: see ZVBRNumberFormatter::reader()).
        NumberReader reader = NumberReader();
        // Whether emptying the cell stores no value; otherwise empty text is refused.
        bool canBeEmpty = false;
    };

    explicit ZVBRFigureCellDelegate(QObject *parent = nullptr);

    // Makes the view's cells edit through this delegate (the view owns it); a delegate set
    // for a column or row of its own still edits that one.
    static ZVBRFigureCellDelegate *install(QAbstractItemView *view);
    // The cell's figure, when the model declares it one.
    static std::optional<Figure> figureOf(const QModelIndex &index);
    // What the editor of the figure starts from.
    static QString editText(const Figure &figure);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

Q_DECLARE_METATYPE(ZVBRFigureCellDelegate::Figure)
