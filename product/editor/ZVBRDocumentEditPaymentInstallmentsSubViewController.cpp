/*
 * Edits a document's payment plan in a three-column table. The table model reads cells through
 * cellData and writes them through setCellData, which turns a cell's value into the stored form
 * and passes it to setObjectValue. setObjectValue clamps dates and amounts, updates m_tableData
 * and sends the changed entry to the document. m_tableData is a working copy of the document's
 * plan, replaced in viewWillAppear; the add and remove buttons change the copy and the document
 * together, and the final payment label is recomputed from the copy.
 */
#include "ZVBRDocumentEditPaymentInstallmentsSubViewController.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "Decimal.h"
#include "NumberReader.h"
#include "ReferenceDate.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "DateFieldTyping.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>

namespace {

// The column identifiers are also the keys of each entry map, so a column name reads its stored
// value directly.
const QString DateColumn = QString::fromLatin1(ZVBRDocumentEditPaymentInstallmentsSubViewController::DateKey);
const QString AmountColumn = QString::fromLatin1(ZVBRDocumentEditPaymentInstallmentsSubViewController::AmountKey);
const QString CommentsColumn = QString::fromLatin1(ZVBRDocumentEditPaymentInstallmentsSubViewController::CommentsKey);
const QStringList Columns = {DateColumn, AmountColumn, CommentsColumn};
const QStringList ColumnTitles = {QStringLiteral("Date"), QStringLiteral("Amount"),
                                  QStringLiteral("Comments")};

// A missing or unreadable amount counts as 0, so sums and limits go on over an empty cell.
Decimal amountOf(const QVariant &value)
{
    return decimalFromVariant(value).value_or(Decimal(0));
}

// Dates are stored as whole seconds counted by ReferenceDate, held as a qint64.
QVariant storedSeconds(const QDateTime &date)
{
    return QVariant(qint64(ReferenceDate::wholeSecondsFromDate(date)));
}

// The stored seconds as a date, cut to whole seconds; invalid when there is none.
QDateTime dateOf(const QVariant &seconds)
{
    // Rebuilt from its seconds in UTC, so any fraction of a second is dropped.
    const QDateTime date = ReferenceDate::dateFromValue(seconds);
    return date.isValid() ? QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc())
                          : QDateTime();
}

// Dates are edited in a date picker that can also be emptied (a cleared date).
class DateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *picker = new ZVBRDatePicker(parent);
        picker->setFrame(false);
        return picker;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The edit role of the date column is a QDate (see cellData); an invalid one opens the
        // picker empty.
        const QDate date = index.data(Qt::EditRole).toDate();
        static_cast<ZVBRDatePicker *>(editor)->setDateValue(
            date.isValid() ? std::optional<QDate>(date) : std::nullopt);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        auto *picker = static_cast<ZVBRDatePicker *>(editor);
        // The table takes the date on the key that ends the typing, before the field reads it.
        DateFieldTyping::finishTyping(picker);
        const auto date = picker->dateValue();
        // An emptied picker writes an invalid QVariant, which setCellData passes on as a cleared
        // date.
        model->setData(index, date ? QVariant(*date) : QVariant(), Qt::EditRole);
    }
};

} // namespace

ZVBRDocumentEditPaymentInstallmentsSubViewController::ZVBRDocumentEditPaymentInstallmentsSubViewController(
    std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    zvbrInitFromNIB(*this);
    // The row count and the cells are read live from m_tableData, so after a change reload only
    // has to tell the view.
    m_model = new ZVBRColumnTableModel(
        ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    // Date and comments become editable cells; the amount column is edited through the figure cell
    // delegate set up below instead.
    for (int column = 0; column < Columns.size(); ++column) {
        if (Columns.at(column) != AmountColumn)
            m_model->setEditableColumn(column);
    }
    // An amount in the document's currency, typed in the form its figures show; emptied, 0.
    m_model->setFigureColumn(int(Columns.indexOf(AmountColumn)), [this](int row) {
        return ZVBRFigureCellDelegate::Figure {
            amountOf(objectValue(AmountColumn, row)),
            ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode()).reader(),
            true};
    });
    // Only edit-role writes are taken; setCellData returns false for an amount that does not read
    // as a number, which refuses the edit.
    m_model->setSetData([this](int row, int column, const QVariant &value, int role) {
        return role == Qt::EditRole && setCellData(row, column, value);
    });
}

std::shared_ptr<ZVBRDocumentEditPaymentInstallmentsSubViewController>
ZVBRDocumentEditPaymentInstallmentsSubViewController::initForDocument(
    const std::shared_ptr<ZVBRDocument> &document)
{
    return document ? std::make_shared<ZVBRDocumentEditPaymentInstallmentsSubViewController>(document)
                    : nullptr;
}

QTableView *ZVBRDocumentEditPaymentInstallmentsSubViewController::tableView()
{
    // The table view is an outlet found in viewDidLoad, so it is null until the view has loaded.
    loadViewIfNeeded();
    return m_tableView;
}
QLineEdit *ZVBRDocumentEditPaymentInstallmentsSubViewController::finalPaymentAmountTextField()
{
    return outlet<QLineEdit>(QStringLiteral("finalPaymentAmountTextField"));
}
QLineEdit *ZVBRDocumentEditPaymentInstallmentsSubViewController::dueDateTextField()
{
    return outlet<QLineEdit>(QStringLiteral("dueDateTextField"));
}
QWidget *ZVBRDocumentEditPaymentInstallmentsSubViewController::tableControl()
{
    return outlet<QWidget>(QStringLiteral("tableControl"));
}

void ZVBRDocumentEditPaymentInstallmentsSubViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegateForColumn(int(Columns.indexOf(DateColumn)),
                                          new DateDelegate(m_tableView));
    m_tableView->verticalHeader()->hide();
    ZVBRFigureCellDelegate::install(m_tableView);
    zvbrShareColumnWidths(m_tableView);
    connect(outlet<QAbstractButton>(QStringLiteral("addButton")), &QAbstractButton::clicked, this,
            [this] { tableControlAction(AddSegment); });
    connect(outlet<QAbstractButton>(QStringLiteral("removeButton")), &QAbstractButton::clicked,
            this, [this] { tableControlAction(RemoveSegment); });
}

void ZVBRDocumentEditPaymentInstallmentsSubViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    loadViewIfNeeded();
    // The working copy is replaced by the document's plan, in the order the document returns it.
    m_tableData = m_document->paymentPlanData();
    m_model->reload();
    refreshLabels();
    // A locked document shows its plan but takes no edits, neither in the cells nor through the
    // add and remove buttons.
    const bool editable = !m_document->isLocked();
    m_tableView->setEnabled(editable);
    tableControl()->setEnabled(editable);
}

Decimal ZVBRDocumentEditPaymentInstallmentsSubViewController::finalPayment() const
{
    // Example: a total of 100 with instalments of 30 and 20 leaves 50.
    Decimal rest = m_document->total();
    for (const QVariant &row : m_tableData)
        rest -= amountOf(row.toMap().value(AmountColumn));
    return rest;
}

void ZVBRDocumentEditPaymentInstallmentsSubViewController::refreshLabels()
{
    const ZVBRNumberFormatter formatter
        = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode());
    // Shown in the currency's format; it goes negative whenever the instalments add up to more
    // than the total.
    finalPaymentAmountTextField()->setText(formatter.stringFromNumber(finalPayment()));
    dueDateTextField()->setText(CalendarDay::shortText(m_document->dueDate()));
}

void ZVBRDocumentEditPaymentInstallmentsSubViewController::tableControlAction(int segment)
{
    // Removal reads the selection from the table view, which exists only once the view is loaded.
    loadViewIfNeeded();
    if (segment == AddSegment) {
        // A document without a due date has its instalment start on the document's own date.
        QDateTime due = m_document->dueDate();
        if (!due.isValid())
            due = m_document->createDate();
        if (!due.isValid())
            due = Clock::current().now();
        // Its own ID: another user's edits of the plan meanwhile never take it for theirs.
        const QVariantMap entry {
            {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {DateColumn, storedSeconds(CalendarDay::storedDate(CalendarDay::dayOf(due)))},
            {AmountColumn, toVariant(Decimal(0))},
            {CommentsColumn, QString()}};
        // An amount of 0 leaves the final payment unchanged, so the labels are not refreshed after
        // an add.
        m_tableData.append(entry);
        m_document->addPaymentPlanEntry(entry);
    } else if (segment == RemoveSegment) {
        QList<int> rows;
        for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
            rows.append(index.row());
        // Rows go from the highest index down, so each removal leaves the indices still to remove
        // pointing at the same rows: with rows 1 and 3 selected, 3 goes before 1.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            // The document is told which entry to drop by the entry itself, read before it leaves
            // the copy.
            m_document->removePaymentPlanEntry(m_tableData.at(row).toMap());
            m_tableData.removeAt(row);
        }
        if (!rows.isEmpty())
            refreshLabels();
    } else {
        // An unknown segment changes nothing and skips the reload.
        return;
    }
    m_model->reload();
}

QVariant ZVBRDocumentEditPaymentInstallmentsSubViewController::objectValue(const QString &column,
                                                                           int row) const
{
    // A row outside the copy, such as an index from a view not yet reloaded, reads as an invalid
    // QVariant.
    if (row < 0 || row >= m_tableData.size())
        return {};
    const QVariantMap entry = m_tableData.at(row).toMap();
    if (column == DateColumn) {
        const QDateTime date = dateOf(entry.value(DateColumn));
        // A row without a stored date reads as invalid, which shows an empty cell.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    if (column == AmountColumn)
        return toVariant(amountOf(entry.value(AmountColumn)));
    return entry.value(column);
}

void ZVBRDocumentEditPaymentInstallmentsSubViewController::setObjectValue(const QVariant &value,
                                                                          const QString &column,
                                                                          int row)
{
    if (row < 0 || row >= m_tableData.size())
        return;
    // Kept unchanged both to compare the edit against and to tell the document which entry is
    // replaced.
    const QVariantMap asRead = m_tableData.at(row).toMap();
    QVariantMap entry = asRead;
    if (column == DateColumn) {
        // An instalment falls on a day: it is kept as that day, and held between the days the
        // document was made and is due (not their moments, which read as other days elsewhere).
        const QDate typed = CalendarDay::dayOf(value.toDateTime());
        const QDate created = CalendarDay::dayOf(m_document->createDate());
        const QDate due = CalendarDay::dayOf(m_document->dueDate());
        QDate day = typed;
        // Only the bounds the document has apply.
        if (created.isValid() && (!day.isValid() || day < created))
            day = created;
        if (day.isValid() && due.isValid() && day > due)
            day = due;
        const QDateTime date = CalendarDay::storedDate(day);
        // A cleared date on a document without a create date keeps the date it had.
        if (date.isValid())
            entry.insert(DateColumn, storedSeconds(date));
    } else if (column == AmountColumn) {
        const auto typed = decimalFromVariant(value);
        // A value that is not a number leaves the row as it was.
        if (!typed)
            return;
        // The cap is what the final payment leaves plus this row's own amount: with a total of 100
        // and rows of 30 and 20, the 20 typed as 80 is stored as 70 and the final payment becomes
        // 0.
        const Decimal limit = finalPayment() + amountOf(entry.value(AmountColumn));
        entry.insert(AmountColumn, toVariant(*typed > limit ? limit : *typed));
    } else {
        entry.insert(column, value);
    }
    // An edit that leaves the entry as it was writes nothing to the document.
    if (entry == asRead)
        return;
    m_tableData[row] = entry;
    // Only amounts change the final payment, so dates and comments leave the labels alone.
    if (column == AmountColumn)
        refreshLabels();
    m_document->replacePaymentPlanEntry(asRead, entry);
}

QVariant ZVBRDocumentEditPaymentInstallmentsSubViewController::cellData(int row, int column,
                                                                        int role) const
{
    const QString key = Columns.value(column);
    // Amounts align right; the other columns take the view's default alignment.
    if (role == Qt::TextAlignmentRole)
        return key == AmountColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    const QVariant value = objectValue(key, row);
    if (role == Qt::EditRole) {
        if (key == DateColumn)
            return value.isValid() ? QVariant(CalendarDay::dayOf(value.toDateTime())) : QVariant();
        if (key == AmountColumn) {
            // Every digit, in the form the cell reads back: the user's own decimal mark where
            // the currency's figures follow the user's locale, the neutral one elsewhere.
            const ZVBRNumberFormatter formatter
                = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode());
            return NumberReader::plainText(amountOf(value), formatter.usesLocaleConventions()
                                                                ? formatter.locale()
                                                                : QLocale::c());
        }
        return value.toString();
    }
    if (role != Qt::DisplayRole)
        return {};
    if (key == DateColumn)
        return CalendarDay::shortText(value.toDateTime());
    if (key == AmountColumn)
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode())
            .stringFromNumber(amountOf(value));
    return value.toString();
}

bool ZVBRDocumentEditPaymentInstallmentsSubViewController::setCellData(int row, int column,
                                                                       const QVariant &value)
{
    const QString key = Columns.value(column);
    if (key == DateColumn) {
        // The picker's day becomes its stored moment; a cleared picker gives an invalid QDate and
        // so an invalid date, which setObjectValue turns into the create date where the document
        // has one.
        const QDateTime date = CalendarDay::storedDate(value.toDate());
        setObjectValue(date.isValid() ? QVariant(date) : QVariant(), key, row);
    } else if (key == AmountColumn && (value.metaType() == QMetaType::fromType<Decimal>() || !value.isValid())) {
        // The amount's cell hands over the number read, nothing when emptied.
        setObjectValue(toVariant(decimalFromVariant(value).value_or(Decimal(0))), key, row);
    } else if (key == AmountColumn) {
        // Typed text is read leniently in the currency's number format; an emptied cell counts as
        // 0.
        const QString text = value.toString().trimmed();
        ZVBRNumberFormatter formatter
            = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(m_document->currencyCode());
        formatter.setLenient(true);
        const auto amount = text.isEmpty() ? std::optional<Decimal>(Decimal(0))
                                           : formatter.numberFromString(text);
        // Unreadable text refuses the edit, leaving the row and the view as they were.
        if (!amount)
            return false;
        setObjectValue(toVariant(*amount), key, row);
    } else {
        // Comments and any other column are stored as strings.
        setObjectValue(value.toString(), key, row);
    }
    // Reloaded after every accepted write, as a clamped date or amount can differ from what was
    // typed.
    m_model->reload();
    return true;
}
