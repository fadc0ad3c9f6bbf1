#pragma once

#include <QObject>

class QAbstractItemView;
class QWidget;

// What is typed into a table's cell is kept whatever the user does next. A table that reloads
// while a cell is being edited would drop the open editor's text (or show the reloaded value in
// it and store that); so the open edit is committed first:
// - before a click or a shortcut elsewhere in the table's window starts an action, which may
//   change the rows before it reloads them (an add button, a menu, a check box);
// - before the table's model resets, inserts, removes or moves rows or columns, or changes its
//   layout (a reload that comes from elsewhere, a sort).
// It holds for every table of the program at once: it watches the application, installed by the
// first view or window controller made.
class TableEditCommitting : public QObject
{
    Q_OBJECT
public:
    // Installs the watch on the application (once; nothing without an application).
    static void ensureInstalled();
    static bool isInstalled();

    // Commits the cell edit open in the view into its model and closes the editor; false when
    // no cell of the view is being edited.
    static bool commitOpenEdit(QAbstractItemView *view);
    // The view whose cell the widget (or one of its parents) is the open editor of; nullptr
    // when it is none.
    static QAbstractItemView *viewEditedBy(QWidget *widget);
    // Whether a cell of the view is being edited in an editor it opened (not a widget set on
    // a cell for good).
    static bool isEditing(const QAbstractItemView *view);
    // Whether a reload of the view's model now commits an open edit first (so for every table
    // shown since its model was set).
    static bool watchesModelOf(const QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TableEditCommitting(QObject *parent);
    void watchModelOf(QAbstractItemView *view);
};
