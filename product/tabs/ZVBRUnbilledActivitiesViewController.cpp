#include "ZVBRUnbilledActivitiesViewController.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "ViewController+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRListTable.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRTimedActivity.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

ZVBRUnbilledActivitiesViewController::ZVBRUnbilledActivitiesViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Unbilled Activities"));
}

void ZVBRUnbilledActivitiesViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_totalLabel = outlet<QLabel>(QStringLiteral("totalLabel"));
    m_refreshButton = outlet<QPushButton>(QStringLiteral("refreshButton"));
    m_tableModel = new QStandardItemModel(0, ColumnCount, this);
    m_tableModel->setHorizontalHeaderLabels({QStringLiteral("Opportunity"), QStringLiteral("Unbilled")});
    zvbrSetUpListTable(m_tableView, m_tableModel);
    m_tableView->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionResizeMode(TotalColumn, QHeaderView::ResizeToContents);
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { doubleClick(); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshTableData(); });
    refreshTableData();
}

void ZVBRUnbilledActivitiesViewController::refreshTableData()
{
    loadViewIfNeeded();
    m_tableData.clear();
    m_tableModel->setRowCount(0);
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (context) {
        const ZVBRNumberFormatter formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
        for (const auto &opportunity : context->objects<GWOpportunity>(QStringLiteral("Opportunity"))) {
            const auto objective = ZVBRObjective::objectiveForObject(opportunity);
            const auto unbilled = objective ? objective->unbilledActivities() : QList<std::shared_ptr<ZVBRTimedActivity>>();
            if (unbilled.isEmpty())
                continue;
            Decimal total(0);
            for (const auto &activity : unbilled) {
                if (const auto amount = activity->total())
                    total += *amount;
            }
            m_tableData.append({objective, total});
            auto *amount = new QStandardItem(formatter.stringFromNumber(total));
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tableModel->appendRow({new QStandardItem(opportunity->name()), amount});
        }
    }
    refreshTotalLabel();
}

void ZVBRUnbilledActivitiesViewController::refreshTotalLabel()
{
    Decimal sum(0);
    for (const Row &row : m_tableData)
        sum += row.total;
    m_totalLabel->setText(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(sum));
}

void ZVBRUnbilledActivitiesViewController::doubleClick()
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_tableData.size())
        return;
    ZVBRHelper::pushTabViewSlideoverWithObject(m_tableData.at(rows.first().row()).objective->opportunity(), false);
}
