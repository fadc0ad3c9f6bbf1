/*
 * Shows one document summary table at a time inside a container view, picked from a pop-up whose
 * items come from the document types that the local settings enable. The creation-date range,
 * search text and won-opportunity checkbox are pushed only into the current table, which is then
 * refreshed. viewDidLoad builds the table list and the pop-up items in the same order, so a pop-up
 * index is also a table index. viewWillAppear fetches the accounting connector again on each
 * appearance and feeds its session status to a label through a weak pointer. The destructor takes
 * the table out of the container and clears the status observer.
 */
#include "ZVBRGlobalSummaryViewController.h"

#include "CalendarDay.h"
#include "ViewController+ZVBR.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRContainerView.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRLocalHelper.h"

#include <QSignalBlocker>

// The widgets come from the NIB; the outlets are looked up and wired later, in viewDidLoad.
ZVBRGlobalSummaryViewController::ZVBRGlobalSummaryViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Document Summary"));
}

ZVBRGlobalSummaryViewController::~ZVBRGlobalSummaryViewController()
{
    // The table's view sits in the container; hand it back before the widgets go.
    if (m_mainView)
        m_mainView->setContentViewController(nullptr);
    // Replaces the observer set in viewWillAppear with an empty one, so the connector holds no
    // closure from this screen once it is gone.
    if (m_accountingPlugin)
        m_accountingPlugin->setSessionStatusObserver({});
}

void ZVBRGlobalSummaryViewController::viewDidLoad()
{
    m_mainView = outlet<ZVBRContainerView>(QStringLiteral("mainView"));
    m_viewSelectionPopUp = outlet<QComboBox>(QStringLiteral("viewSelectionPopUp"));
    m_startDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("startDatePicker"));
    m_endDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("endDatePicker"));
    m_toLabel = outlet<QLabel>(QStringLiteral("toLabel"));
    m_dateRangeLabel = outlet<QLabel>(QStringLiteral("dateRangeLabel"));
    m_searchField = outlet<QLineEdit>(QStringLiteral("searchField"));
    m_wonOpportunityFilterCheckBox
        = outlet<QCheckBox>(QStringLiteral("wonOpportunityFilterCheckBox"));
    m_accountingStatusLabel = outlet<QLabel>(QStringLiteral("accountingStatusLabel"));
    m_disconnectAccountingButton
        = outlet<QPushButton>(QStringLiteral("disconnectAccountingButton"));

    // From the first of this month to the end of today, in the user's time zone.
    const QDate today = CalendarDay::today();
    // The stored range covers whole days: from the start of the first of this month to the end of
    // today. On the 14th, for example, it runs from the 1st at the start of the day to the 14th at
    // the end of the day.
    m_startDate = CalendarDay::startOf(QDate(today.year(), today.month(), 1));
    m_endDate = CalendarDay::endOf(today);
    // The pickers get plain dates while the members hold day-bounded date-times. The picker
    // handlers are what keep the two in step.
    m_startDatePicker->setDateValue(QDate(today.year(), today.month(), 1));
    m_endDatePicker->setDateValue(today);

    // One possible pop-up entry. `present` decides whether it is shown: Proforma and Sales Orders
    // depend on stock control, and Supplier Orders on its own setting.
    struct Entry
    {
        const char *title;
        unsigned type;
        bool present;
    };
    const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
    const Entry entries[] = {
        {"Quotes", ZVBRDocument::Quote, true},
        {"Invoices", ZVBRDocument::Invoice, true},
        {"Proforma Invoices", ZVBRDocument::Proforma, stockControl},
        {"Sales Orders", ZVBRDocument::SalesOrder, stockControl},
        {"Supplier Orders", ZVBRDocument::SupplierOrder, ZVBRLocalHelper::supplierOrdersEnabled()},
    };
    {
        // While the pop-up is refilled, its index changes emit no signal. The single explicit
        // viewSelectionDidChange call at the end does the first load.
        const QSignalBlocker quiet(m_viewSelectionPopUp);
        m_viewSelectionPopUp->clear();
        m_tables.clear();
        // A table and its item are appended or skipped together, so pop-up index i is m_tables[i].
        // With stock control off and supplier orders on, indices 0 to 2 are Quotes, Invoices and
        // Supplier Orders.
        for (const Entry &entry : entries) {
            if (!entry.present)
                continue;
            m_tables.append(std::make_shared<ZVBRDocumentSummaryViewController>(entry.type));
            m_viewSelectionPopUp->addItem(QString::fromLatin1(entry.title));
        }
        // Quotes and Invoices are always present, so index 0 always exists here.
        m_viewSelectionPopUp->setCurrentIndex(0);
    }

    connect(m_viewSelectionPopUp, &QComboBox::currentIndexChanged, this,
            [this] { viewSelectionDidChange(); });
    connect(m_startDatePicker, &ZVBRDatePicker::action, this,
            [this] { startDatePickerDidChange(); });
    connect(m_endDatePicker, &ZVBRDatePicker::action, this, [this] { endDatePickerDidChange(); });
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { searchFieldDidChange(); });
    connect(m_wonOpportunityFilterCheckBox, &QCheckBox::toggled, this,
            [this] { wonOpportunityFilterCheckBoxDidChange(); });
    connect(m_disconnectAccountingButton, &QPushButton::clicked, this,
            [this] { disconnectAccountingButtonAction(); });

    // Installs the first table with the initial range; without this call the container stays empty
    // until the user picks a type.
    viewSelectionDidChange();
}

void ZVBRGlobalSummaryViewController::viewWillAppear()
{
    // The connector can differ between appearances, so the previous one's observer is cleared
    // before the new one is fetched.
    if (m_accountingPlugin)
        m_accountingPlugin->setSessionStatusObserver({});
    m_accountingPlugin = ZVBRDocument::accountingConnector();
    // With no connector, both accounting controls are hidden and no observer is set.
    if (!m_accountingPlugin) {
        m_accountingStatusLabel->hide();
        m_disconnectAccountingButton->hide();
        return;
    }
    if (m_accountingPlugin->respondsToSessionStatusString()) {
        m_accountingStatusLabel->setText(m_accountingPlugin->sessionStatusString());
        // The closure holds a QPointer, so a status update that arrives after the label is
        // destroyed sets no text.
        QPointer<QLabel> label = m_accountingStatusLabel;
        m_accountingPlugin->setSessionStatusObserver([label](const QString &text) {
            if (label)
                label->setText(text);
        });
        m_accountingStatusLabel->show();
    } else {
        m_accountingStatusLabel->hide();
    }
    m_disconnectAccountingButton->setVisible(
        m_accountingPlugin->respondsToDisconnectCurrentSession());
}

std::shared_ptr<ZVBRDocumentSummaryViewController>
ZVBRGlobalSummaryViewController::currentTable() const
{
    // Before viewDidLoad, or with nothing selected, the index is -1 and the result is null. Every
    // handler returns early on null.
    const int index = m_viewSelectionPopUp ? m_viewSelectionPopUp->currentIndex() : -1;
    return index >= 0 && index < m_tables.size() ? m_tables[index] : nullptr;
}

void ZVBRGlobalSummaryViewController::viewSelectionDidChange()
{
    const auto table = currentTable();
    if (!table)
        return;
    // Every table takes the range and the text; a table switched to starts with the won
    // filter off.
    table->setTimeframeStartDate(m_startDate, m_endDate);
    table->setSearchString(m_searchField->text());
    // The checkbox is reset with its signals blocked, so its toggled handler does not refresh the
    // table a second time. The one refresh happens below, before the table is put into the
    // container.
    table->setWonOppFilterBool(false);
    {
        const QSignalBlocker quiet(m_wonOpportunityFilterCheckBox);
        m_wonOpportunityFilterCheckBox->setChecked(false);
    }
    table->refreshTableData();
    m_mainView->setContentViewController(table);
}

void ZVBRGlobalSummaryViewController::startDatePickerDidChange()
{
    // A picker without a date keeps the previous bound, but the table is still refreshed with that
    // bound.
    if (const auto date = m_startDatePicker->dateValue())
        m_startDate = CalendarDay::startOf(*date);
    pushDatesAndRefresh();
}

void ZVBRGlobalSummaryViewController::endDatePickerDidChange()
{
    if (const auto date = m_endDatePicker->dateValue())
        m_endDate = CalendarDay::endOf(*date);
    pushDatesAndRefresh();
}

// Only the current table gets the new range. The others receive it when viewSelectionDidChange
// switches to them.
void ZVBRGlobalSummaryViewController::pushDatesAndRefresh()
{
    if (const auto table = currentTable()) {
        table->setTimeframeStartDate(m_startDate, m_endDate);
        table->refreshTableData();
    }
}

void ZVBRGlobalSummaryViewController::searchFieldDidChange()
{
    if (const auto table = currentTable()) {
        table->setSearchString(m_searchField->text());
        table->refreshTableData();
    }
}

void ZVBRGlobalSummaryViewController::wonOpportunityFilterCheckBoxDidChange()
{
    if (const auto table = currentTable()) {
        table->setWonOppFilterBool(m_wonOpportunityFilterCheckBox->isChecked());
        table->refreshTableData();
    }
}

void ZVBRGlobalSummaryViewController::disconnectAccountingButtonAction()
{
    if (!m_accountingPlugin)
        return;
    m_accountingPlugin->disconnectCurrentSession();
    // After disconnecting, the label is updated here directly rather than waiting for the
    // observer.
    if (m_accountingPlugin->respondsToSessionStatusString())
        m_accountingStatusLabel->setText(m_accountingPlugin->sessionStatusString());
}
