#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The host's object browser for developers: a window listing objects, each opened out on
// demand into what it holds: a record's attributes and relationships, a dictionary's
// entries, a list's elements, a QObject's properties. Nothing is changed through it.
// Children are made when an item is first expanded, so records that refer to each other
// are followed as far as the user goes and no further.
class FSInterpreter : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *WindowTitle = "Object Browser";

    static FSInterpreter &interpreter();

    // Opens a browser window on the objects (deleted when closed) and returns it.
    QWidget *browse(const QVariantList &objects);

    // The browser's tree in a window that browse() made; nullptr for any other widget.
    static QTreeWidget *treeOfWindow(QWidget *window);
    // What an object opens out into, as (key, value) pairs in display order.
    static QList<QPair<QString, QVariant>> childrenOfValue(const QVariant &value);
    // One line about a value: its text, or a record's entity and name, or a count.
    static QString describeValue(const QVariant &value);
    static QString typeNameOfValue(const QVariant &value);

private:
    static void addItem(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &key,
                        const QVariant &value);
    static void fillItem(QTreeWidgetItem *item);
};
