#include "TableEditCommitting.h"

#include "DateFieldTyping.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QPointer>

namespace {

QPointer<TableEditCommitting> &installed()
{
    static QPointer<TableEditCommitting> watch;
    return watch;
}

// Set while an edit is being committed: the commit itself may reload the table.
bool committing = false;

// A view tells only its own subclasses whether a cell is being edited.
struct ViewState : QAbstractItemView
{
    static bool editing(const QAbstractItemView *view)
    {
        return view && (view->*(&ViewState::state))() == QAbstractItemView::EditingState;
    }
};

// The view whose viewport holds the widget as a cell's widget, and that cell.
QAbstractItemView *cellViewOf(QWidget *widget, QModelIndex *index = nullptr)
{
    QWidget *viewport = widget ? widget->parentWidget() : nullptr;
    auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    if (!view || view->viewport() != viewport)
        return nullptr;
    const QModelIndex cell = view->indexAt(widget->geometry().center());
    if (!cell.isValid() || view->indexWidget(cell) != widget)
        return nullptr;
    if (index)
        *index = cell;
    return view;
}

// The editor of the view's open edit: the cell widget that holds the keyboard focus of the
// view's window (an editor takes it as it opens); a widget set on a cell for good has none.
QWidget *openEditorOf(QAbstractItemView *view, QModelIndex *index)
{
    if (!ViewState::editing(view))
        return nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !view->viewport()->isAncestorOf(focus))
        focus = view->window()->focusWidget();
    for (QWidget *widget = focus; widget && widget != view; widget = widget->parentWidget())
        if (cellViewOf(widget, index) == view)
            return widget;
    // The focus has gone elsewhere without the editor hearing of it (a button taking it in a
    // window that is not the active one): the edit is the current cell's.
    QWidget *current = view->indexWidget(view->currentIndex());
    return current && cellViewOf(current, index) == view ? current : nullptr;
}

// Keeps the view's model watched: before its rows change, the open edit is committed.
class ModelWatch : public QObject
{
public:
    explicit ModelWatch(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    { }

    void follow()
    {
        QAbstractItemModel *model = m_view ? m_view->model() : nullptr;
        if (model == m_model)
            return;
        if (m_model)
            m_model->disconnect(this);
        m_model = model;
        if (!model)
            return;
        const auto commit = [this] {
            TableEditCommitting::commitOpenEdit(m_view);
            // A reload lets go of a cell's editor without moving the keyboard focus on, and the
            // view takes the editor's Tab as a move between its cells: the focus would stay on
            // the hidden editor. It goes to the table, as closing the editor gives it.
            QWidget *focus = QApplication::focusWidget();
            if (m_view && focus && focus != m_view && m_view->viewport()->isAncestorOf(focus))
                m_view->setFocus(Qt::OtherFocusReason);
        };
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, commit);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, commit);
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, commit);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, commit);
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, commit);
        connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, commit);
        connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, commit);
        connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, commit);
    }

    const QAbstractItemModel *model() const { return m_model; }

private:
    QPointer<QAbstractItemView> m_view;
    QPointer<QAbstractItemModel> m_model;
};

ModelWatch *watchOf(const QAbstractItemView *view)
{
    for (QObject *child : view->children())
        if (auto *watch = dynamic_cast<ModelWatch *>(child))
            return watch;
    return nullptr;
}

} // namespace

TableEditCommitting::TableEditCommitting(QObject *parent)
    : QObject(parent)
{ }

void TableEditCommitting::ensureInstalled()
{
    if (installed() || !qApp)
        return;
    installed() = new TableEditCommitting(qApp);
    qApp->installEventFilter(installed());
}

bool TableEditCommitting::isInstalled()
{
    return !installed().isNull();
}

QAbstractItemView *TableEditCommitting::viewEditedBy(QWidget *widget)
{
    for (QWidget *up = widget; up; up = up->parentWidget()) {
        QAbstractItemView *view = cellViewOf(up);
        if (!view)
            continue;
        QModelIndex index;
        return openEditorOf(view, &index) == up ? view : nullptr;
    }
    return nullptr;
}

bool TableEditCommitting::commitOpenEdit(QAbstractItemView *view)
{
    if (committing)
        return false;
    QModelIndex index;
    QPointer<QWidget> editor = openEditorOf(view, &index);
    if (!editor)
        return false;
    QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
    if (!delegate)
        return false;
    committing = true;
    // A date typed into the cell is read as leaving the field would read it.
    if (auto *date = qobject_cast<QDateEdit *>(editor.data()))
        DateFieldTyping::finishTyping(date);
    // As Return would: the delegate hands the text to the model, then the editor closes.
    emit delegate->commitData(editor);
    // The commit may have reloaded the table, which let go of the editor already.
    if (editor && ViewState::editing(view) && cellViewOf(editor) == view)
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    committing = false;
    return true;
}

bool TableEditCommitting::isEditing(const QAbstractItemView *view)
{
    return ViewState::editing(view);
}

bool TableEditCommitting::watchesModelOf(const QAbstractItemView *view)
{
    const ModelWatch *watch = view ? watchOf(view) : nullptr;
    return watch && view->model() && watch->model() == view->model();
}

void TableEditCommitting::watchModelOf(QAbstractItemView *view)
{
    ModelWatch *watch = watchOf(view);
    if (!watch)
        watch = new ModelWatch(view);
    watch->follow();
}

bool TableEditCommitting::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // A table as it shows, and again as an editor opens in it: its model is the one it
        // shows now.
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            if (auto *view = qobject_cast<QAbstractItemView *>(widget))
                watchModelOf(view);
            else if (QAbstractItemView *edited = cellViewOf(widget))
                watchModelOf(edited);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target)
            break;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != target->window())
            focus = target->window()->focusWidget();
        QAbstractItemView *view = viewEditedBy(focus);
        if (!view) {
            // The clicked widget may have taken the focus already.
            for (QAbstractItemView *table : target->window()->findChildren<QAbstractItemView *>())
                if (ViewState::editing(table))
                    view = table;
        }
        // A click inside the table is the table's own: it ends the edit as it moves on.
        if (view && view != target && !view->isAncestorOf(target))
            commitOpenEdit(view);
        break;
    }
    case QEvent::Shortcut: {
        auto *target = qobject_cast<QWidget *>(watched);
        QAbstractItemView *view = viewEditedBy(QApplication::focusWidget());
        if (view && !(target && view->isAncestorOf(target)))
            commitOpenEdit(view);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
