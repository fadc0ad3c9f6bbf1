#include "ZVBRFigureCellDelegate.h"

#include "Alert+ZVBR.h"
#include "NextTurn.h"
#include "TextField+ZVBR.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace {

// The text the editor was handed, so that a cell accepted unchanged stores nothing.
constexpr const char *StartTextProperty = "zvbrFigureStartText";

} // namespace

ZVBRFigureCellDelegate::ZVBRFigureCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

ZVBRFigureCellDelegate *ZVBRFigureCellDelegate::install(QAbstractItemView *view)
{
    if (!view)
        return nullptr;
    if (auto *installed = qobject_cast<ZVBRFigureCellDelegate *>(view->itemDelegate()))
        return installed;
    auto *delegate = new ZVBRFigureCellDelegate(view);
    view->setItemDelegate(delegate);
    return delegate;
}

std::optional<ZVBRFigureCellDelegate::Figure> ZVBRFigureCellDelegate::figureOf(const QModelIndex &index)
{
    const QVariant figure = index.data(FigureRole);
    if (figure.metaType() != QMetaType::fromType<Figure>())
        return std::nullopt;
    return figure.value<Figure>();
}

QString ZVBRFigureCellDelegate::editText(const Figure &figure)
{
    return figure.value ? NumberReader::plainText(*figure.value, figure.reader.locale()) : QString();
}

QWidget *ZVBRFigureCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    if (!figureOf(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return editor;
}

void ZVBRFigureCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    const auto figure = figureOf(index);
    if (!field || !figure) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = editText(*figure);
    field->setText(text);
    field->setProperty(StartTextProperty, text);
}

void ZVBRFigureCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    const auto figure = figureOf(index);
    if (!field || !figure) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString typed = field->text();
    // Accepted as it was handed over: the stored value stays, every digit of it.
    if (typed == field->property(StartTextProperty).toString())
        return;
    std::optional<Decimal> value;
    const bool read = figure->reader.readField(typed, &value) && (value || figure->canBeEmpty);
    if (!read) {
        // Told once the editor has closed: an alert over an open editor would take its focus
        // and end the edit a second time.
        const QString message = zvbrNumberRefusedText(typed, figure->reader);
        performOnNextTurn([message] { zvbrRunAlert(zvbrAlertWithMessage(message)); });
        return;
    }
    // What is stored becomes the start: an editor that commits again stores nothing twice.
    field->setProperty(StartTextProperty, typed);
    model->setData(index, value ? QVariant::fromValue(*value) : QVariant(), Qt::EditRole);
}
