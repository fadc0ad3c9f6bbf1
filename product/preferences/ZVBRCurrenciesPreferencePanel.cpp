/*
 * Shows the primary currency in a label and lists every other active currency with its code, name
 * and exchange rate in a column model whose cells call back into this panel (cellData to read,
 * setCellValue to write). A rate typed in the list is parsed, checked to be above zero and written
 * on its own; a refused write brings an alert and puts the stored record back in the row. The add
 * button runs the creation dialog, the remove button clears the active flag after asking when
 * unpaid invoices use the currency, and the primary-currency button runs a selection sheet; each
 * of these reads the rows again through refreshTableData. Dialogs are held only by weak pointer,
 * and their callbacks check a QPointer so that a panel deleted meanwhile is not touched.
 */
#include "ZVBRCurrenciesPreferencePanel.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "NumberReader.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRCurrencyRateCreationDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPrimaryCurrencySelectionDialogController.h"
#include "ZVBRRefusedSave.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Kept index-aligned with ColumnTitles. setData turns a column index into its identifier with
// value(), which gives an empty string for an index past the list, so such a column takes the
// non-rate path in setCellValue.
const QStringList ColumnIdentifiers
    = {QStringLiteral("currencyCode"), QStringLiteral("name"),
       QString::fromLatin1(ZVBRCurrenciesPreferencePanel::RateColumn)};
const QStringList ColumnTitles
    = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Rate")};
// The rate's index in both lists; the figure column, the first number column and cellData's switch
// all rely on it being 2.
constexpr int RateColumnIndex = 2;

} // namespace

ZVBRCurrenciesPreferencePanel::ZVBRCurrenciesPreferencePanel()
{
    // The model asks the panel for the row count and for every cell through these lambdas, so it
    // always mirrors m_tableData; reload() must follow any change to that list.
    m_model = new ZVBRColumnTableModel(
        ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    // A row past m_tableData gives no number instead of reading past the end. The reader comes
    // from the same formatter that parses typed rates, so display and parsing agree.
    m_model->setFigureColumn(RateColumnIndex, [this](int row) {
        return ZVBRFigureCellDelegate::Figure {
            row < m_tableData.size() ? m_tableData.at(row)->rate() : std::nullopt,
            ZVBRLocalHelper::currencyRateNumberFormatter().reader()};
    });
    m_model->setFirstNumberColumn(RateColumnIndex);
    // Only EditRole writes reach setCellValue; any other role reports false and leaves the record
    // alone. For example, an edit in column 2 becomes setCellValue(row, "rate", value).
    m_model->setSetData([this](int row, int column, const QVariant &value, int role) {
        return role == Qt::EditRole && setCellValue(row, ColumnIdentifiers.value(column), value);
    });
}

ZVBRCurrenciesPreferencePanel::~ZVBRCurrenciesPreferencePanel()
{
    // The base class hides the view after this class's rows are gone: the table must not
    // ask for them any more.
    if (m_tableView)
        m_tableView->setModel(nullptr);
}

QStringList ZVBRCurrenciesPreferencePanel::columnIdentifiers()
{
    return ColumnIdentifiers;
}

QTableView *ZVBRCurrenciesPreferencePanel::tableView()
{
    // Loading the view on first use runs viewDidLoad, which fills m_tableView; without it the
    // pointer would still be null.
    loadViewIfNeeded();
    return m_tableView;
}

QLabel *ZVBRCurrenciesPreferencePanel::primaryCurrencyLabel()
{
    loadViewIfNeeded();
    return m_primaryCurrencyLabel;
}

void ZVBRCurrenciesPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_primaryCurrencyLabel = outlet<QLabel>(QStringLiteral("primaryCurrencyLabel"));
    m_tableView->setModel(m_model);
    ZVBRFigureCellDelegate::install(m_tableView);
    zvbrShareColumnWidths(m_tableView, 1);
    // The two buttons pass 0 and 1, the segments tableControlAction handles.
    connect(outlet<QAbstractButton>(QStringLiteral("tableControlAdd")), &QAbstractButton::clicked,
            this, [this] { tableControlAction(0); });
    connect(outlet<QAbstractButton>(QStringLiteral("tableControlRemove")),
            &QAbstractButton::clicked, this, [this] { tableControlAction(1); });
    connect(outlet<QAbstractButton>(QStringLiteral("changePrimaryCurrencyButton")),
            &QAbstractButton::clicked, this, [this] { changePrimaryCurrencyAction(); });
    // Shown at once, so a panel that is never made visible still lists the stored values.
    showPrimaryCurrency();
    refreshTableData();
}

void ZVBRCurrenciesPreferencePanel::viewWillAppear()
{
    // Both are read again each time the panel is shown, so values stored since the last visit
    // appear.
    showPrimaryCurrency();
    refreshTableData();
}

void ZVBRCurrenciesPreferencePanel::showPrimaryCurrency()
{
    // The label exists only once the view is loaded; before that there is nothing to show.
    if (!m_primaryCurrencyLabel)
        return;
    const auto primary = ZVBRCurrency::primaryCurrency();
    // A currency named Euro with code EUR would show as "Euro (EUR)"; without a primary currency
    // the label is emptied.
    m_primaryCurrencyLabel->setText(
        primary ? QStringLiteral("%1 (%2)").arg(primary->name(), primary->currencyCode())
                : QString());
}

void ZVBRCurrenciesPreferencePanel::refreshTableData()
{
    // The primary currency is shown in the label, so it is left out of the rows; currencies are
    // matched by code.
    const QString primaryCode = ZVBRCurrency::primaryCurrencyCode();
    m_tableData.clear();
    for (const auto &currency : ZVBRCurrency::activeCurrencies()) {
        if (currency->currencyCode() != primaryCode)
            m_tableData.append(currency);
    }
    m_model->reload();
}

QVariant ZVBRCurrenciesPreferencePanel::cellData(int row, int column, int role) const
{
    // Only display and edit text are answered here; other roles get an empty value.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The row must lie within m_tableData; the model's row count is taken from it.
    const auto &currency = m_tableData.at(row);
    switch (column) {
    case 0:
        return currency->currencyCode();
    case 1:
        return currency->name();
    case RateColumnIndex: {
        const auto rate = currency->rate();
        // A currency without a rate shows an empty cell, both for display and for editing.
        if (!rate)
            return QString();
        // The editor starts from every stored digit, so a rate left as it was is not cut to
        // the digits the list shows.
        return role == Qt::EditRole ? NumberReader::plainText(*rate)
                                    : ZVBRLocalHelper::currencyRateString(*rate);
    }
    }
    return {};
}

bool ZVBRCurrenciesPreferencePanel::setCellValue(int row, const QString &identifier,
                                                 const QVariant &value)
{
    // A row outside the list is refused before anything is read or saved.
    if (row < 0 || row >= m_tableData.size())
        return false;
    const auto &currency = m_tableData.at(row);
    // Kept so the notice about documents is given only when the save really changed the rate.
    const std::optional<Decimal> rateBefore = currency->rate();
    if (identifier != QLatin1String(RateColumn)) {
        // No other column is edited in the list: the record is written as it is.
        if (currency->saveChanges())
            return true;
        zvbrTellRefusedSave(QStringLiteral("%1 could not be saved.").arg(currency->currencyCode()));
        return false;
    }
    // The rate's cell hands over the number read; text set by a caller is read as the cell
    // reads it.
    const std::optional<Decimal> rate = value.metaType() == QMetaType::fromType<Decimal>()
        ? std::optional<Decimal>(value.value<Decimal>())
        : ZVBRLocalHelper::currencyRateNumberFormatter().numberFromString(value.toString().trimmed());
    // Missing text, text the formatter cannot read, zero and negative rates are all refused, for
    // example "0", "-2" or "abc"; nothing is written.
    if (!rate || rate->sign() <= 0) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("The exchange rate of %1 must be a number greater than zero.")
                .arg(currency->currencyCode())));
        return false;
    }
    // Only the rate is written, over the currency as stored now: one another user removed
    // meanwhile stays removed, and leaves the list.
    if (currency->saveRate(*rate)) {
        // Writing the same rate again changes nothing, so no notice is shown.
        if (currency->rate() != rateBefore)
            tellDocumentsKeepingRate(currency->currencyCode());
        // The currency may come back from the save inactive, because another user removed it; the
        // reload is queued so the list is not rebuilt while the cell's edit is still in progress,
        // and the QPointer skips it if the panel is gone by then.
        if (!currency->active() && !currency->isPrimaryCurrency()) {
            // Once the cell's editor is closed: the list is read again without it.
            QPointer<ZVBRCurrenciesPreferencePanel> self(this);
            QMetaObject::invokeMethod(
                this, [self] { if (self) self->refreshTableData(); }, Qt::QueuedConnection);
        }
        return true;
    }
    // The user is told the rate was not stored, and the method then reports false to the model.
    zvbrTellRefusedSave(
        QStringLiteral("The exchange rate of %1 could not be saved.").arg(currency->currencyCode()));
    // The row shows the currency as stored, not the rate the database turned away.
    if (const auto stored = ZVBRCurrency::currencyWithCode(currency->currencyCode()))
        m_tableData[row] = stored;
    return false;
}

void ZVBRCurrenciesPreferencePanel::tableControlAction(int segment)
{
    // Loads the view so m_tableView exists when the remove path reads its selection.
    loadViewIfNeeded();
    if (segment == 0) {
        // While a creation dialog runs, it is brought to the front rather than opening a second
        // one.
        if (const auto open = currencyCreationDialog()) {
            open->window()->raise();
            return;
        }
        auto dialog = std::make_shared<ZVBRCurrencyRateCreationDialogController>();
        // Only a weak pointer is kept, so currencyCreationDialog reports the dialog only while it
        // is alive and running.
        m_creationDialog = dialog;
        QPointer<ZVBRCurrenciesPreferencePanel> self(this);
        // The result code is ignored: the rows are read again however the dialog closed.
        dialog->runWindow([self](qint64) {
            if (self)
                self->refreshTableData();
        });
    } else if (segment == 1) {
        // The first selected row is removed; with no selection the row is -1 and nothing happens.
        const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
        const int row = selected.isEmpty() ? -1 : selected.first().row();
        if (row < 0 || row >= m_tableData.size())
            return;
        const auto currency = m_tableData.at(row);
        // If the user cancels, the currency stays active and nothing is saved.
        if (!confirmRemoval(*currency))
            return;
        currency->setActive(false);
        // Only the flag: a rate another user set meanwhile stays.
        if (!currency->saveKeys({QStringLiteral("active")}))
            zvbrTellRefusedSave(
                QStringLiteral("%1 could not be removed.").arg(currency->currencyCode()));
        // The list is read again whether or not the save went through.
        refreshTableData();
    }
}

void ZVBRCurrenciesPreferencePanel::tellDocumentsKeepingRate(const QString &currencyCode)
{
    // When no document keeps the old rate, no alert is shown.
    const qsizetype keeping = ZVBRDocument::documentsKeepingRateOfCurrency(currencyCode);
    if (keeping > 0)
        zvbrRunAlert(zvbrAlertWithMessage(documentsKeepingRateMessage(currencyCode, keeping)));
}

QString ZVBRCurrenciesPreferencePanel::documentsKeepingRateMessage(const QString &currencyCode,
                                                                   qsizetype documents)
{
    // Exactly one document gets the singular wording; for 3 documents in EUR the text begins "3
    // documents in EUR have gone out".
    if (documents == 1)
        return QStringLiteral("1 document in %1 has gone out (its PDF stored, sent or paid): it "
                              "keeps the rate it went out with. Drafts follow the change.")
            .arg(currencyCode);
    return QStringLiteral("%1 documents in %2 have gone out (their PDF stored, sent or paid): "
                          "they keep the rate they went out with. Drafts follow the change.")
        .arg(documents)
        .arg(currencyCode);
}

bool ZVBRCurrenciesPreferencePanel::confirmRemoval(const ZVBRCurrency &currency)
{
    const QString code = currency.currencyCode();
    qsizetype unpaid = 0;
    // Counts invoices in this currency whose outstanding balance is above zero; settled ones, with
    // a balance of zero or less, do not count.
    for (const auto &invoice : ZVBRDocument::documentsForDocumentType(ZVBRDocument::Invoice)) {
        if (invoice->currencyCode() == code && invoice->outstandingBalance() > Decimal(0))
            ++unpaid;
    }
    // With no unpaid invoices the currency is removed without asking.
    if (unpaid == 0)
        return true;
    // The invoices keep the rate they convert at (the currency's last rate); the user is
    // told so before the currency goes out of use.
    const auto rate = currency.rate();
    const QString rateText = rate ? ZVBRLocalHelper::currencyRateString(*rate) : QString();
    // One sentence gives the count and the next what removal means, worded by whether the currency
    // has a rate the invoices can convert at.
    const QString message
        = (unpaid == 1 ? QStringLiteral("1 unpaid invoice is in %1.").arg(code)
                       : QStringLiteral("%1 unpaid invoices are in %2.").arg(unpaid).arg(code))
        + QLatin1Char(' ')
        + (rate ? QStringLiteral("Once removed, %1 is no longer offered for new amounts; the "
                                 "documents in it keep converting at its last rate, %2.")
                      .arg(code, rateText)
                : QStringLiteral("Once removed, %1 is no longer offered for new amounts; it has "
                                 "no rate, so the documents in it cannot be converted.")
                      .arg(code));
    const Interaction::AlertAnswer answer
        = zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Remove %1?").arg(code), message,
                                          {QStringLiteral("Remove"), QStringLiteral("Cancel")}));
    // Button 0 is "Remove"; Cancel or any other answer keeps the currency.
    return answer.buttonIndex() == 0;
}

void ZVBRCurrenciesPreferencePanel::changePrimaryCurrencyAction()
{
    loadViewIfNeeded();
    auto dialog = std::make_shared<ZVBRPrimaryCurrencySelectionDialogController>();
    m_primaryDialog = dialog;
    QPointer<ZVBRCurrenciesPreferencePanel> self(this);
    // The sheet runs on the panel's window. Only result 1 refreshes the label and the rows, since
    // a new primary currency leaves the list and the previous one may take its place there.
    dialog->runSheetInWindow(view()->window(), [self](qint64 result) {
        if (self && result == 1) {
            self->showPrimaryCurrency();
            self->refreshTableData();
        }
    });
}

std::shared_ptr<ZVBRCurrencyRateCreationDialogController>
ZVBRCurrenciesPreferencePanel::currencyCreationDialog() const
{
    // lock() gives null once the dialog is destroyed, and a dialog still alive but no longer
    // running is reported as null too.
    const auto dialog = m_creationDialog.lock();
    return dialog && dialog->isRunning() ? dialog : nullptr;
}

std::shared_ptr<ZVBRPrimaryCurrencySelectionDialogController>
ZVBRCurrenciesPreferencePanel::primaryCurrencyDialog() const
{
    const auto dialog = m_primaryDialog.lock();
    return dialog && dialog->isRunning() ? dialog : nullptr;
}
