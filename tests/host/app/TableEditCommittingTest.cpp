#include "TableEditCommitting.h"
#include "TestSupport.h"
#include "ViewController.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A screen's own rows, shown by a model that reads them again on reload().
class RowsModel : public QAbstractTableModel
{
public:
    QStringList rows{QStringLiteral("a"), QStringLiteral("b")};

    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(rows.value(index.row())) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    void sort(int, Qt::SortOrder order) override
    {
        emit layoutAboutToBeChanged();
        std::sort(rows.begin(), rows.end());
        if (order == Qt::DescendingOrder)
            std::reverse(rows.begin(), rows.end());
        emit layoutChanged();
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        rows[index.row()] = value.toString();
        emit dataChanged(index, index);
        return true;
    }
};

// A window with a table (a table widget or a view over a model of its own), an add button
// beside it and a shortcut, both of which read the first cell as the screen's actions do.
struct Screen
{
    explicit Screen(bool widgetTable)
    {
        // Any controller made installs the watch, as the program's screens do.
        ViewController controller;
        auto *layout = new QHBoxLayout(&window);
        if (widgetTable) {
            auto *widget = new QTableWidget(2, 1);
            widget->setItem(0, 0, new QTableWidgetItem(QStringLiteral("a")));
            widget->setItem(1, 0, new QTableWidgetItem(QStringLiteral("b")));
            table = widget;
        } else {
            auto *view = new QTableView;
            view->setModel(&model);
            table = view;
        }
        layout->addWidget(table);
        addButton = new QToolButton;
        addButton->setText(QStringLiteral("+"));
        layout->addWidget(addButton);
        QObject::connect(addButton, &QToolButton::clicked, [this] { seen = firstCell(); });
        shortcut = new QAction(&window);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        window.addAction(shortcut);
        QObject::connect(shortcut, &QAction::triggered, [this] { seen = firstCell(); });
        window.resize(400, 200);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QString firstCell() const { return table->model()->index(0, 0).data().toString(); }
    // Opens the first cell's editor and types into it, without ending the edit.
    QLineEdit *typeIntoFirstCell(const QString &text)
    {
        QLineEdit *editor = TestSupport::typeIntoCell(table, 0, 0, text);
        EXPECT_EQ(firstCell(), QStringLiteral("a")) << "the edit is still open";
        return editor;
    }

    QWidget window;
    RowsModel model;
    QAbstractItemView *table = nullptr;
    QToolButton *addButton = nullptr;
    QAction *shortcut = nullptr;
    QString seen;
};

// Whatever comes while a cell is being edited, the typed text reaches the model first.
TEST(TableEditCommitting, TheOpenEditIsCommittedBeforeAnythingElseHappens)
{
    const struct
    {
        const char *what;
        std::function<void(Screen &, QLineEdit *editor)> act;
        // Whether the case runs an action that reads the cell.
        bool actionReads;
    } cases[] = {
        {"a click on a button beside the table",
         [](Screen &screen, QLineEdit *) { QTest::mouseClick(screen.addButton, Qt::LeftButton); }, true},
        {"a shortcut",
         [](Screen &, QLineEdit *editor) { QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier); }, true},
        {"a reload from elsewhere",
         [](Screen &screen, QLineEdit *) {
             if (auto *widget = qobject_cast<QTableWidget *>(screen.table))
                 widget->setRowCount(3);
             else
                 screen.model.reload();
         },
         false},
        {"a sort", [](Screen &screen, QLineEdit *) { screen.table->model()->sort(0, Qt::DescendingOrder); }, false},
    };
    for (const bool widgetTable : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << (widgetTable ? "table widget: " : "table view: ") << c.what);
            Screen screen(widgetTable);
            QLineEdit *editor = screen.typeIntoFirstCell(QStringLiteral("typed"));
            ASSERT_TRUE(editor);
            c.act(screen, editor);
            if (c.actionReads) {
                EXPECT_EQ(screen.seen, QStringLiteral("typed"));
            }
            QStringList cells;
            for (int row = 0; row < screen.table->model()->rowCount(); ++row)
                cells << screen.table->model()->index(row, 0).data().toString();
            EXPECT_TRUE(cells.contains(QStringLiteral("typed"))) << cells.join(u',').toStdString();
            EXPECT_FALSE(TableEditCommitting::isEditing(screen.table)) << "the edit has ended";
        }
    }
}

// A widget set on a cell for good (a button in a row) is no edit: a click beside the table
// leaves it alone.
TEST(TableEditCommitting, ACellsOwnWidgetIsNoEdit)
{
    Screen screen(true);
    auto *field = new QLineEdit(QStringLiteral("kept"));
    screen.table->setIndexWidget(screen.table->model()->index(1, 0), field);
    field->setFocus();
    EXPECT_FALSE(TableEditCommitting::viewEditedBy(field));
    QTest::mouseClick(screen.addButton, Qt::LeftButton);
    EXPECT_EQ(screen.table->indexWidget(screen.table->model()->index(1, 0)), field);
    EXPECT_EQ(screen.seen, QStringLiteral("a"));
}

} // namespace
