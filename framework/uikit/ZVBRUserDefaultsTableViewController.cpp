/*
 * Backs the one-column list editor with three cooperating parts: a model that reads the
 * controller's m_data in place, a delegate that remembers the open editor so an edit can be
 * committed from outside the table, and controller methods that check edits, sort the list and
 * store it. Every change goes through writeBack. It builds a sort order, applies it either as a
 * model reset or as a layout change, re-announces canRemove and stores the whole list under the
 * key. add commits the open editor first and stops when that value is refused.
 */
#include "ZVBRUserDefaultsTableViewController.h"

#include "SettingsFile.h"
#include "NumberReader.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMetaProperty>
#include <QPointer>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <numeric>

namespace {

bool isNumber(const QVariant &value)
{
    // Only these numeric meta types count as numbers. A QString such as "3" is text here: it sorts
    // after every number, and in a number column setValueAtRow parses it.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Numbers by value, before texts; texts by their characters.
bool lessThan(const QVariant &a, const QVariant &b)
{
    // For mixed operands, the one that is a number is the lesser. For example, 10 against "abc"
    // gives true, and "abc" against 10 gives false.
    const bool aNumber = isNumber(a);
    const bool bNumber = isNumber(b);
    if (aNumber != bNumber)
        return aNumber;
    if (aNumber)
        return a.toDouble() < b.toDouble();
    // QString's operator< compares UTF-16 code units, so "B" sorts before "a".
    return a.toString() < b.toString();
}

// A number as its cell shows it and its editor offers it: every digit, the locale's decimal
// point, as the cell reads typed text back (a double's own editor would round it to two places).
QString textOfNumber(const QVariant &value)
{
    // Anything decimalFromVariant cannot turn into a Decimal falls back to the variant's own text.
    const std::optional<Decimal> number = decimalFromVariant(value);
    return number ? NumberReader::plainText(*number, QLocale()) : value.toString();
}

// Text typed into a number cell as a number, read as every number field reads: an integer
// when it is written as one.
std::optional<QVariant> numberFromText(const QString &text)
{
    const std::optional<Decimal> number = NumberReader().read(text);
    if (!number)
        return std::nullopt;
    const std::optional<qint64> integer = number->toInt64();
    // "12" becomes the qint64 12. "12" followed by the locale's decimal point and "0" becomes the
    // double 12.0. Text NumberReader cannot read gives nullopt, and setValueAtRow then refuses the
    // edit.
    if (integer && !text.contains(NumberReader::decimalPoint(QLocale())))
        return QVariant(*integer);
    return QVariant(number->toDouble());
}

} // namespace

// The table's data source: one column over the controller's list.
class ZVBRUserDefaultsTableViewController::Model : public QAbstractTableModel
{
public:
    // The model is parented to the controller, so it never outlives m_data. Because it reads the
    // list in place, the controller must report each change through reload, reorder or rowChanged.
    explicit Model(ZVBRUserDefaultsTableViewController *controller)
        : QAbstractTableModel(controller)
        , m_controller(controller)
    {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The table is flat: a valid parent has no rows.
        return parent.isValid() ? 0 : int(m_controller->m_data.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Checks the row against the current size, because a view can ask for a row before the
        // reset that follows a shrink.
        if (!index.isValid() || index.row() >= m_controller->m_data.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const QVariant &value = m_controller->m_data.at(index.row());
            // Numbers go out as text in both roles. The standard delegate therefore opens a text
            // editor, and setValueAtRow gets a QString back to parse.
            return isNumber(value) ? QVariant(textOfNumber(value)) : value;
        }
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // The result tells the delegate whether the value was taken, and commitOpenEditor relies
        // on it.
        return m_controller->setValueAtRow(index.row(), value);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Every cell is editable.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    void reload()
    {
        // An empty reset is enough, because the controller has already replaced m_data. Views drop
        // their selection and open editors.
        beginResetModel();
        endResetModel();
    }
    // Puts the rows in the new order (new row i holds old row order[i]) as a layout change,
    // so that an open editor and the selection follow their value.
    void reorder(const std::vector<int> &order, QVariantList &data)
    {
        emit layoutAboutToBeChanged();
        QVariantList sorted;
        sorted.reserve(data.size());
        // Example: data [c, a, b] sorted ascending gives order [1, 2, 0], and the new data is [a,
        // b, c].
        for (int index : order)
            sorted.append(data.at(index));
        data = sorted;
        std::vector<int> newRow(order.size());
        // newRow inverts order. With order [1, 2, 0], newRow is [2, 0, 1], so old row 0 (c) lands
        // on row 2.
        for (size_t i = 0; i < order.size(); ++i)
            newRow[size_t(order[i])] = int(i);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex &index : before)
            after << (index.row() < int(newRow.size()) ? this->index(newRow[size_t(index.row())], index.column())
                                                       : QModelIndex());
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, 0)); }

private:
    ZVBRUserDefaultsTableViewController *m_controller;
};

// Knows the editor that is open, so that an edit can be committed from outside the table,
// and whether the table took its value.
class ZVBRUserDefaultsTableViewController::Delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // createEditor and destroyEditor are const in the base class, which is why the tracking
    // members are mutable.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Clears the record only for the editor it holds. The QPointer also clears itself if the
        // editor is deleted some other way.
        if (m_editor == editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Reads the editor's user property (a line edit's text, for instance) and calls setData
        // itself, so that the model's accept or refuse answer is kept.
        const QByteArray property = editor->metaObject()->userProperty().name();
        m_lastCommitAccepted = model->setData(index, editor->property(property.constData()), Qt::EditRole);
    }

    QWidget *openEditor() const { return m_editor; }

    // Commits and closes the open editor; false (editor left open) when the value is refused.
    bool commitOpenEditor()
    {
        QWidget *editor = m_editor;
        if (!editor)
            return true;
        // Resets the flag first, so a refusal left over from an earlier commit is never read as
        // this one's.
        m_lastCommitAccepted = true;
        // The view handles commitData synchronously by calling setModelData, so the flag is
        // current once the emit returns.
        emit commitData(editor);
        if (!m_lastCommitAccepted)
            return false;
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }

private:
    mutable QPointer<QWidget> m_editor;
    mutable bool m_lastCommitAccepted = true;
};

// Without given settings, the controller creates and owns a default QSettings.
ZVBRUserDefaultsTableViewController::ZVBRUserDefaultsTableViewController(QSettings *settings)
    : m_settings(settings)
{
    if (!m_settings) {
        m_ownSettings = std::make_unique<QSettings>();
        m_settings = m_ownSettings.get();
    }
    zvbrInitFromNIB(*this);
}

ZVBRUserDefaultsTableViewController::~ZVBRUserDefaultsTableViewController() = default;

QTableView *ZVBRUserDefaultsTableViewController::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRUserDefaultsTableViewController::viewDidLoad()
{
    QTableView *table = outlet<QTableView>(QStringLiteral("tableView"));
    // The model and delegate exist only from here on. Before the view loads, writeBack just
    // reorders m_data and stores it.
    m_model = new Model(this);
    m_delegate = new Delegate(this);
    table->setModel(m_model);
    table->setItemDelegate(m_delegate);
    zvbrShareColumnWidths(table);
    // Both selection changes and current-index changes re-announce canRemove.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { announceCanRemove(); });
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { announceCanRemove(); });
    if (auto *addButton = optionalOutlet<QToolButton>(QStringLiteral("addButton")))
        connect(addButton, &QToolButton::clicked, this, &ZVBRUserDefaultsTableViewController::add);
    if (auto *removeButton = optionalOutlet<QToolButton>(QStringLiteral("removeButton"))) {
        connect(removeButton, &QToolButton::clicked, this, &ZVBRUserDefaultsTableViewController::remove);
        // Sets the initial state, because canRemoveChanged only reports later changes.
        removeButton->setEnabled(canRemove());
        connect(this, &ZVBRUserDefaultsTableViewController::canRemoveChanged, removeButton, &QWidget::setEnabled);
    }
}

void ZVBRUserDefaultsTableViewController::setUserDefaultsKey(const QString &key)
{
    m_userDefaultsKey = key;
    const QVariant stored = m_settings->value(key);
    // A stored value that is absent or not a list gives an empty list. writeBack then stores it
    // right away, so a missing key is written as an empty list.
    m_data = stored.canConvert<QVariantList>() && stored.isValid() ? stored.toList() : QVariantList();
    writeBack();
}

void ZVBRUserDefaultsTableViewController::setSorting(int sorting)
{
    // A new sorting re-sorts the list at once and stores it.
    m_sorting = sorting;
    writeBack();
}

void ZVBRUserDefaultsTableViewController::setAllowRemoveAll(bool allow)
{
    m_allowRemoveAll = allow;
    announceCanRemove();
}

void ZVBRUserDefaultsTableViewController::setData(const QVariantList &data)
{
    // The given values are stored as they are, with no conversion to the column's type.
    m_data = data;
    writeBack();
}

bool ZVBRUserDefaultsTableViewController::setValueAtRow(int row, const QVariant &value)
{
    if (row < 0 || row >= m_data.size())
        return false;
    QVariant stored = value;
    // In a number column, numeric variants are stored as given, and text is parsed by
    // numberFromText. Text that is no number returns false and leaves the row unchanged.
    if (m_type == TypeNumber) {
        if (!isNumber(value)) {
            const auto number = numberFromText(value.toString());
            if (!number)
                return false;
            stored = *number;
        }
    } else {
        // Any other column stores every value as text, so a number given to it is kept as its
        // string.
        stored = value.toString();
    }
    m_data[row] = stored;
    // The table is still inside its own commit here: the rows keep their number and only
    // move as a layout change.
    if (m_model)
        m_model->rowChanged(row);
    // Passing reload false moves the rows as a layout change, so the edited row's selection and
    // current index follow its value to its sorted place.
    writeBack(-1, false);
    return true;
}

int ZVBRUserDefaultsTableViewController::writeBack(int followRow, bool reload)
{
    std::vector<int> order(size_t(m_data.size()));
    // The order starts as the identity permutation. It stays that way when m_sorting is 0, which
    // keeps insertion order.
    std::iota(order.begin(), order.end(), 0);
    if (m_sorting != 0) {
        // Sorting 1 is ascending. Any other non-zero value swaps the comparison to descend. The
        // stable sort keeps equal values in their previous relative order.
        const bool ascending = m_sorting == 1;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ascending ? lessThan(m_data.at(a), m_data.at(b)) : lessThan(m_data.at(b), m_data.at(a));
        });
    }
    // With a model and no reload, reorder permutes m_data itself. Otherwise the list is permuted
    // here and the model is reset.
    if (m_model && !reload) {
        m_model->reorder(order, m_data);
    } else {
        QVariantList sorted;
        sorted.reserve(m_data.size());
        for (int index : order)
            sorted.append(m_data.at(index));
        m_data = sorted;
        if (m_model)
            m_model->reload();
    }
    // canRemove is re-announced after the rows move, because the selected row may now be a
    // different one.
    announceCanRemove();
    if (!m_userDefaultsKey.isEmpty()) {
        // The whole list is stored, even when only one value changed.
        m_settings->setValue(m_userDefaultsKey, m_data);
        // Told by the settings file itself, once; the value stays for its next save.
        (void)SettingsFile::save(*m_settings);
    }
    if (followRow < 0)
        return -1;
    // The new row is the index i where order[i] equals followRow. Example: [b, c] sorted ascending
    // with a appended at index 2 gives order [2, 0, 1], so this returns 0.
    const auto found = std::find(order.begin(), order.end(), followRow);
    return found == order.end() ? -1 : int(found - order.begin());
}

int ZVBRUserDefaultsTableViewController::selectedRow()
{
    // Before the view or model exists there is no selection, so this returns -1.
    if (!isViewLoaded() || !m_model)
        return -1;
    const QModelIndexList rows = tableView()->selectionModel()->selectedRows();
    // Takes the first selected row. This method does not enforce single selection.
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool ZVBRUserDefaultsTableViewController::canRemove() const
{
    // The const_cast is needed because selectedRow is non-const.
    auto *self = const_cast<ZVBRUserDefaultsTableViewController *>(this);
    const int row = self->selectedRow();
    if (row < 0 || row >= m_data.size())
        return false;
    // Example: with one row left and allowRemoveAll false, this gives false, so the last value
    // stays.
    return m_allowRemoveAll || m_data.size() >= 2;
}

void ZVBRUserDefaultsTableViewController::announceCanRemove()
{
    emit canRemoveChanged(canRemove());
}

bool ZVBRUserDefaultsTableViewController::isEditingCell() const
{
    return m_delegate && m_delegate->openEditor();
}

bool ZVBRUserDefaultsTableViewController::endEditingCells()
{
    // Without a loaded view there is no editor, so there is nothing to commit.
    if (!isViewLoaded() || !m_delegate)
        return true;
    return m_delegate->commitOpenEditor();
}

void ZVBRUserDefaultsTableViewController::add()
{
    // A refused edit stops add, so the pending value the user typed is not thrown away.
    if (!endEditingCells())
        return;
    QTableView *table = tableView();
    table->clearSelection();
    QVariant value = m_defaultInsertValue;
    // A number column defaults to the qint64 0 and a text column to DefaultTextValue. A set
    // defaultInsertValue is used exactly as given.
    if (!value.isValid())
        value = m_type == TypeNumber ? QVariant(qint64(0)) : QVariant(QString::fromLatin1(DefaultTextValue));
    m_data.append(value);
    // writeBack resets the model and reports where the appended row ended up after sorting.
    const int row = writeBack(int(m_data.size()) - 1);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Makes the row current without selecting it before opening the editor. Since the selection
    // was just cleared, remove stays disabled while the new value is being typed.
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table->edit(index);
}

void ZVBRUserDefaultsTableViewController::remove()
{
    if (!canRemove())
        return;
    const int row = selectedRow();
    // canRemove has already checked that this row is valid.
    m_data.removeAt(row);
    // The reset clears the selection, and writeBack's announcement then disables the remove
    // button.
    writeBack();
}
