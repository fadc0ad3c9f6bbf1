/*
 * Shows each document line's stored cross rate, a cross rate from today's currency rates and the
 * variance between the two, and re-prices the selected lines at today's rates. reloadData fills
 * every cell by asking tableViewObjectValue for the column whose header item carries the
 * identifier in its whatsThis, then formats the rate and variance columns itself. m_tableData is
 * taken from the document when the controller is made and taken again only after a failed
 * recalculation. recalculateAction locks the document, reads each selected line again under lock,
 * stores today's rates and saves, all inside one transaction of the lines' object context.
 */
#include "ZVBRLineItemCurrencyRateViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWLineItem.h"
#include "Logging.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

namespace {

// Keeps a rate only when it is present and above zero, so a zero, negative or missing rate becomes
// none and the divisions below never divide by zero.
std::optional<Decimal> positiveRate(const std::optional<Decimal> &rate)
{
    return rate && rate->sign() > 0 ? rate : std::nullopt;
}

// Today's rates of the line's cost and sales currencies, when both have one.
std::optional<std::pair<Decimal, Decimal>> todaysRates(ZVBRLineItem &line)
{
    const auto cost = positiveRate(ZVBRCurrency::rateForCurrencyCode(line.costOfGoodsCurrencyCode()));
    const auto sales = positiveRate(ZVBRCurrency::rateForCurrencyCode(line.salesCurrencyCode()));
    // Without a positive rate for both currencies there is no pair; every caller treats that as a
    // line that cannot be priced today.
    if (!cost || !sales)
        return std::nullopt;
    return std::pair {*cost, *sales};
}

// Takes a fraction, so 0.1 is passed on as 10 to the percent formatter.
QString percentText(const Decimal &fraction)
{
    return ZVBRLocalHelper::percentString(fraction * Decimal(100));
}

} // namespace

// These identifiers are matched against the whatsThis of each header item in reloadData.
const QString ZVBRLineItemCurrencyRateViewController::StoredRateColumn
    = QStringLiteral("directComparisionCurrencyRate");
const QString ZVBRLineItemCurrencyRateViewController::UpdatedRateColumn
    = QStringLiteral("updatedDirectComparisionCurrencyRate");
const QString ZVBRLineItemCurrencyRateViewController::VarianceColumn = QStringLiteral("directRateVariance");
const QString ZVBRLineItemCurrencyRateViewController::NoSelectionMessage = QStringLiteral("No line items selected...");

// With a null document the table stays empty, and viewWillAppear keeps the recalculate button
// disabled.
ZVBRLineItemCurrencyRateViewController::ZVBRLineItemCurrencyRateViewController(std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Line Item Currency Rates"));
    if (m_document)
        m_tableData = m_document->lineItems();
}

std::shared_ptr<ZVBRLineItemCurrencyRateViewController>
ZVBRLineItemCurrencyRateViewController::initForDocument(std::shared_ptr<ZVBRDocument> document)
{
    return std::make_shared<ZVBRLineItemCurrencyRateViewController>(std::move(document));
}

QTableWidget *ZVBRLineItemCurrencyRateViewController::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
}

QPushButton *ZVBRLineItemCurrencyRateViewController::recalculateButton()
{
    loadViewIfNeeded();
    return m_recalculateButton;
}

std::optional<Decimal> ZVBRLineItemCurrencyRateViewController::storedCrossRate(ZVBRLineItem &line)
{
    // Read the stored rates first: the line's own accessors would quietly fetch and store
    // today's rate in place of a missing one, and a figure shown here must change nothing.
    const auto stored = [&line](const char *key) {
        return positiveRate(decimalFromVariant(line.objectData().value(QString::fromLatin1(key))));
    };
    // A missing or non-positive cached rate on either side gives no figure before the line
    // computes anything.
    if (!stored("cachedCostOfGoodsCurrencyRate") || !stored("cachedSalesCurrencyRate"))
        return std::nullopt;
    try {
        return positiveRate(line.directComparisionCurrencyRate());
    } catch (const DecimalError &) {
        return std::nullopt; // a rate too small to survive rounding
    }
}

std::optional<Decimal> ZVBRLineItemCurrencyRateViewController::updatedCrossRate(ZVBRLineItem &line)
{
    const auto rates = todaysRates(line);
    if (!rates)
        return std::nullopt;
    // Worked example: a cost rate of 2 and a sales rate of 3 give 1 / 2 * 3 = 1.5 sales units for
    // one cost unit.
    return Decimal(1) / rates->first * rates->second;
}

std::optional<Decimal> ZVBRLineItemCurrencyRateViewController::rateVariance(ZVBRLineItem &line)
{
    const auto updated = updatedCrossRate(line);
    const auto stored = storedCrossRate(line);
    if (!updated || !stored)
        return std::nullopt;
    // Worked example: an updated rate of 1.65 against a stored 1.5 gives 1.65 / 1.5 - 1 = 0.1,
    // shown as 10 %. The stored rate is always positive here, so the division is defined.
    return *updated / *stored - Decimal(1);
}

QVariant ZVBRLineItemCurrencyRateViewController::tableViewObjectValue(const QString &columnIdentifier,
                                                                     int row) const
{
    // An out-of-range row or a null line gives an invalid value, which reloadData shows as an
    // empty cell.
    if (row < 0 || row >= m_tableData.size() || !m_tableData.at(row))
        return {};
    ZVBRLineItem &line = *m_tableData.at(row);
    std::optional<Decimal> figure;
    if (columnIdentifier == StoredRateColumn)
        figure = storedCrossRate(line);
    else if (columnIdentifier == UpdatedRateColumn)
        figure = updatedCrossRate(line);
    else if (columnIdentifier == VarianceColumn)
        figure = rateVariance(line);
    else if (columnIdentifier == QLatin1String("costOfGoodsCurrencyCode"))
        return line.costOfGoodsCurrencyCode();
    else if (columnIdentifier == QLatin1String("salesCurrencyCode"))
        return line.salesCurrencyCode();
    else
        return line.valueForKey(columnIdentifier);
    // Only the three computed columns get here; an absent figure becomes an invalid QVariant and
    // so an empty cell.
    return figure ? toVariant(*figure) : QVariant();
}

void ZVBRLineItemCurrencyRateViewController::viewDidLoad()
{
    m_tableView = outlet<QTableWidget>(QStringLiteral("tableView"));
    m_recalculateButton = outlet<QPushButton>(QStringLiteral("recalculateButton"));
    // Cells are read-only because every reload replaces them.
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zvbrShareColumnWidths(m_tableView, 0);
    connect(m_recalculateButton, &QPushButton::clicked, this, &ZVBRLineItemCurrencyRateViewController::recalculateAction);
    // This first fill runs before any selection exists.
    reloadData();
}

void ZVBRLineItemCurrencyRateViewController::viewWillAppear()
{
    // Settings and the lock may have changed since the view was last shown.
    reloadData();
    // The button is enabled only for a document that is not locked; recalculateAction checks the
    // lock again, since it may change while the window is shown.
    m_recalculateButton->setEnabled(m_document && !m_document->isLocked());
}

void ZVBRLineItemCurrencyRateViewController::reloadData()
{
    // Before the view is loaded there is no table to fill.
    if (!m_tableView)
        return;
    // The selection is saved before the rows are rebuilt and put back afterwards by row position.
    const QList<int> selected = selectedRows();
    m_tableView->setRowCount(numberOfRowsInTableView());
    // Every cell gets a new QTableWidgetItem, and the table takes ownership of it.
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        for (int column = 0; column < m_tableView->columnCount(); ++column) {
            QTableWidgetItem *header = m_tableView->horizontalHeaderItem(column);
            const QString identifier = header ? header->whatsThis() : QString();
            const QVariant value = tableViewObjectValue(identifier, row);
            QString text;
            const bool rate = identifier == StoredRateColumn || identifier == UpdatedRateColumn;
            if (rate) {
                const auto number = decimalFromVariant(value);
                text = number ? ZVBRLocalHelper::currencyRateString(*number) : QString();
            }
            else if (identifier == VarianceColumn)
                text = value.isValid() ? percentText(*decimalFromVariant(value)) : QString();
            else
                text = value.toString();
            auto *item = new QTableWidgetItem(text);
            // Rates and variances are right-aligned so their digits line up.
            if (rate || identifier == VarianceColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tableView->setItem(row, column, item);
        }
    }
    for (int row : selected)
        m_tableView->selectionModel()->select(m_tableView->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> ZVBRLineItemCurrencyRateViewController::selectedRows() const
{
    QList<int> rows;
    if (!m_tableView)
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorted so that lines are processed and reselected in table order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVBRLineItemCurrencyRateViewController::recalculateAction()
{
    // Shown while the document was unlocked; its PDF may have been made since.
    if (m_document && zvbrRefuseEditSinceLocked(*m_document, !m_recalculateButton->isEnabled())) {
        // A refusal turns the button off, so this window offers no further attempt.
        m_recalculateButton->setEnabled(false);
        return;
    }
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        zvbrRunAlert(zvbrAlertWithMessage(NoSelectionMessage, {QStringLiteral("OK")}));
        return;
    }
    QStringList skipped;
    // The object context comes from the selected lines that have a lineItem(); with none, the
    // transaction is not run, stored is true and no line changes.
    DLPObjectContext *context = nullptr;
    for (int row : rows) {
        if (const auto &line = m_tableData.at(row); line && line->lineItem())
            context = line->lineItem()->objectContext();
    }
    // One action: a save the database refuses takes back only these rates, and what other
    // windows of the document hold unsaved stays theirs.
    QString error;
    // Set when the document save has already told the user of a refusal, so the message after the
    // transaction is not shown a second time.
    bool told = false;
    // Filled by zvbrLockDocumentAsUnsent when the document turns out to be locked, and used after
    // a failure to disable the button.
    bool lockedMeanwhile = false;
    const bool stored = !context || context->performAsOneTransaction([&](QString *failure) {
        // Cleared so that it holds only the names skipped in this run of the body.
        skipped.clear();
        // Another user may have sent the document, or priced its lines, since this window read
        // them: the document is locked and refused when sent, each line is locked and read
        // again, and what is repriced is the line as stored.
        if (m_document && !zvbrLockDocumentAsUnsent(*m_document, failure, &lockedMeanwhile))
            return false;
        bool repriced = false;
        for (int row : rows) {
            const auto &line = m_tableData.at(row);
            if (!line)
                continue;
            // Returning false ends the transaction, and the failure text reaches error.
            if (!line->readAgainLocked(failure))
                return false;
            // A currency without a rate today cannot price the line: keep what it has.
            const auto rates = todaysRates(*line);
            if (!rates) {
                skipped.append(line->name());
                continue;
            }
            // Both cached rates come from the same pair, so a line never mixes today's rate on one
            // side with an old rate on the other.
            line->setCachedCostOfGoodsCurrencyRate(rates->first);
            line->setCachedSalesCurrencyRate(rates->second);
            repriced = true;
        }
        // When every selected line was skipped, nothing is saved and the body succeeds; the
        // skipped names are reported afterwards.
        if (!repriced)
            return true;
        if (m_document) {
            // Told there when refused.
            told = zvbrSaveDocumentEditsKeepingRefused(*m_document) != ZVBRDocumentEditsSave::Saved;
            // Any result other than Saved fails the transaction, and the document save has already
            // informed the user.
            return !told;
        }
        // Without a document, the context saves the changed lines itself.
        return context->saveChanges(failure);
    }, &error);
    if (!stored) {
        // A refusal that comes only with the commit is told here.
        if (!told)
            zvbrTellRefusedSave(QStringLiteral("The line items could not be recalculated."), error);
        // A document that was locked in the meantime leaves the button disabled.
        if (lockedMeanwhile)
            m_recalculateButton->setEnabled(false);
        // The rows show the lines as they are again.
        if (m_document)
            m_tableData = m_document->lineItems();
        reloadData();
        return;
    }
    // On success the rows are redrawn from the same line objects, which now hold the new rates.
    reloadData();
    // Skipped lines are listed only after a successful transaction, one name per line of the
    // message.
    if (!skipped.isEmpty())
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("These line items were not recalculated because their currency has no rate:\n%1")
                .arg(skipped.join(QLatin1Char('\n'))),
            {QStringLiteral("OK")}));
}
