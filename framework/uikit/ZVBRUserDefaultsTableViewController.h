#pragma once

#include "ViewController.h"

#include <QVariant>
#include <QVariantList>

class QAbstractItemModel;
class QSettings;
class QTableView;

// Edits a list of plain values (texts, or numbers with type 1) kept under one key of the
// program's settings, in a one-column table with add and remove buttons. Every change is
// written back at once, the whole list under the key. Its form is the .ui file named after
// the class.
//
// Sorting: 0 keeps insertion order, 1 sorts ascending, any other value descending (numbers
// by value, texts by their characters, numbers before texts).
// Removing: only while a row is selected and more than one row is left, unless
// allowRemoveAll is set, which lets the last row go too.
class ZVBRUserDefaultsTableViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int TypeNumber = 1;
    static constexpr const char *DefaultTextValue = "...";

    // The settings the list lives in; the program's own (QSettings()) when none is given.
    // Not owned; must outlive the controller.
    explicit ZVBRUserDefaultsTableViewController(QSettings *settings = nullptr);
    ~ZVBRUserDefaultsTableViewController() override;

    QString userDefaultsKey() const { return m_userDefaultsKey; }
    // Loads the key's list (empty when absent), then writes it back (sorted when asked).
    void setUserDefaultsKey(const QString &key);
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int sorting() const { return m_sorting; }
    void setSorting(int sorting);
    bool allowRemoveAll() const { return m_allowRemoveAll; }
    void setAllowRemoveAll(bool allow);
    QVariant defaultInsertValue() const { return m_defaultInsertValue; }
    void setDefaultInsertValue(const QVariant &value) { m_defaultInsertValue = value; }
    QVariantList data() const { return m_data; }
    void setData(const QVariantList &data);

    bool canRemove() const;
    QTableView *tableView();

    // The value of a row as the table edits it; false (nothing changed) for a row that is
    // not there or a number column given text that is no number.
    bool setValueAtRow(int row, const QVariant &value);
    // Whether a cell's editor is open.
    bool isEditingCell() const;
    // Commits the edit in progress; false when its value is refused (the edit stays open).
    bool endEditingCells();

public slots:
    // Ends the edit in progress (or does nothing when it is refused), appends the default
    // value, writes back and opens the new value's row for editing.
    void add();
    void remove();

signals:
    void canRemoveChanged(bool canRemove);

protected:
    void viewDidLoad() override;

private:
    class Model;
    class Delegate;

    // Sorts when asked, reloads the table (or, with `reload` false, moves its rows),
    // announces canRemove and stores the list. Returns where the row at `followRow` went
    // (-1 when none was given).
    int writeBack(int followRow = -1, bool reload = true);
    int selectedRow();
    void announceCanRemove();

    QSettings *m_settings = nullptr;
    std::unique_ptr<QSettings> m_ownSettings;
    QString m_userDefaultsKey;
    int m_type = 0;
    int m_sorting = 0;
    bool m_allowRemoveAll = false;
    QVariant m_defaultInsertValue;
    QVariantList m_data;
    Model *m_model = nullptr;
    Delegate *m_delegate = nullptr;
};
