#include "ZVBRTimeAndBudgetInvoicingDialogController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "IOTBRozaverConnectorV2.h"
#include "Logging.h"
#include "ZVBRAlertPopUp.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPlugin.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetLineItem.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace {

// Column identifiers, in the order shown.
const QStringList Columns = {QStringLiteral("send"), QStringLiteral("name"), QStringLiteral("date"),
                             QStringLiteral("quantity"), QStringLiteral("rate"), QStringLiteral("total")};
const QStringList ColumnTitles = {QString(), QStringLiteral("Activity"), QStringLiteral("Date"),
                                  QStringLiteral("Quantity"), QStringLiteral("Rate"), QStringLiteral("Total")};

QString amountText(const Decimal &amount)
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(amount);
}

bool saveContext(DLPObjectContext *context)
{
    QString error;
    if (!context || context->saveChanges(&error))
        return true;
    HLOG(QStringLiteral("error: %1").arg(error));
    return false;
}

} // namespace

class ZVBRTimeAndBudgetInvoicingDialogController::Model : public QAbstractTableModel
{
public:
    explicit Model(ZVBRTimeAndBudgetInvoicingDialogController *sheet)
        : QAbstractTableModel(sheet)
        , m_sheet(sheet)
    {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_sheet->m_lineItems.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(Columns.size()); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnTitles.size())
            return ColumnTitles[section];
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_sheet->m_lineItems.size())
            return {};
        const auto &row = *m_sheet->m_lineItems[index.row()];
        const QString column = Columns.value(index.column());
        if (role == Qt::CheckStateRole && column == QLatin1String("send"))
            return row.selected() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole && index.column() >= 3)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        if (column == QLatin1String("name"))
            return row.title();
        if (column == QLatin1String("date"))
            return row.date().isValid() ? QLocale().toString(row.date().toLocalTime().date(), QLocale::ShortFormat) : QString();
        if (column == QLatin1String("quantity"))
            return row.quantity().rounded(2).toString();
        if (column == QLatin1String("rate"))
            return amountText(row.price());
        if (column == QLatin1String("total"))
            return amountText(row.total());
        return {};
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= m_sheet->m_lineItems.size())
            return false;
        m_sheet->m_lineItems[index.row()]->setSelected(value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ZVBRTimeAndBudgetInvoicingDialogController *m_sheet;
};

ZVBRTimeAndBudgetInvoicingDialogController::ZVBRTimeAndBudgetInvoicingDialogController(
    const ActivityList &activities, const std::shared_ptr<DLPObject> &relatedObject, IOTBRozaverConnectorV2 &connector)
    : m_activities(activities)
    , m_relatedObject(relatedObject)
    , m_connector(connector)
{
    for (const auto &activity : activities) {
        if (auto row = ZVBRTimeAndBudgetLineItem::initWithActivity(activity))
            m_lineItems.append(row);
    }
    m_model = new Model(this);
}

ZVBRTimeAndBudgetInvoicingDialogController::~ZVBRTimeAndBudgetInvoicingDialogController() = default;

DLPObjectContext *ZVBRTimeAndBudgetInvoicingDialogController::objectContext() const
{
    if (m_relatedObject && m_relatedObject->objectContext())
        return m_relatedObject->objectContext();
    return ZVBRHelper::objectContext();
}

QTableView *ZVBRTimeAndBudgetInvoicingDialogController::tableView()
{
    window();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

QPushButton *ZVBRTimeAndBudgetInvoicingDialogController::invoiceButton()
{
    window();
    return outlet<QPushButton>(QStringLiteral("invoiceButton"));
}

void ZVBRTimeAndBudgetInvoicingDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    table->setModel(m_model);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setColumnWidth(0, 28);
    connect(outlet<QPushButton>(QStringLiteral("invoiceButton")), &QPushButton::clicked, this,
            &ZVBRTimeAndBudgetInvoicingDialogController::invoiceButtonAction);
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            &ZVBRTimeAndBudgetInvoicingDialogController::cancelButtonAction);
    m_model->reload();
}

std::shared_ptr<GWOpportunity> ZVBRTimeAndBudgetInvoicingDialogController::opportunity()
{
    if (const auto project = std::dynamic_pointer_cast<GWProject>(m_relatedObject)) {
        if (auto existing = project->opportunity())
            return existing;
        return ZVBRLocalHelper::createOpportunityForClient(nullptr, project);
    }
    return std::dynamic_pointer_cast<GWOpportunity>(m_relatedObject);
}

std::optional<std::shared_ptr<ZVBRDocument>>
ZVBRTimeAndBudgetInvoicingDialogController::chooseDraftInvoice(const std::shared_ptr<GWOpportunity> &opportunity)
{
    QList<std::shared_ptr<ZVBRDocument>> drafts;
    for (const auto &document : ZVBRDocument::documentsForOpportunity(opportunity)) {
        if (document->isInvoice() && document->statusString().compare(QLatin1String("draft"), Qt::CaseInsensitive) == 0)
            drafts.append(document);
    }
    if (drafts.isEmpty())
        return std::shared_ptr<ZVBRDocument>();
    Interaction::Alert alert = zvbrAlertWithTitle(
        QStringLiteral("Draft invoices detected."),
        QStringLiteral("Do you wish create a new invoice, or add these line items to an existing invoice?"),
        {QStringLiteral("OK"), QStringLiteral("Cancel")});
    ZVBRAlertPopUp popUp;
    for (int i = 0; i < drafts.size(); ++i)
        popUp.addItem(drafts[i]->name(), i);
    popUp.addSeparator();
    popUp.addItem(QStringLiteral("Create new invoice..."));
    popUp.applyTo(alert);
    const Interaction::AlertAnswer answer = zvbrRunAlert(alert);
    if (answer.buttonIndex() != 0)
        return std::nullopt;
    const auto chosen = popUp.chosenItem(answer);
    if (!chosen || !chosen->representedObject.isValid())
        return std::shared_ptr<ZVBRDocument>();
    return drafts.value(chosen->representedObject.toInt());
}

std::shared_ptr<ZVBRDocument>
ZVBRTimeAndBudgetInvoicingDialogController::createInvoice(const std::shared_ptr<GWOpportunity> &opportunity)
{
    DLPObjectContext *context = objectContext();
    if (!context)
        return nullptr;
    auto estimate = context->create<GWEstimate>(QStringLiteral("Estimate"));
    if (opportunity)
        estimate->setOpportunity(opportunity);
    if (!saveContext(context))
        return nullptr;
    auto document = ZVBRDocument::initWithEstimate(estimate);
    if (!document)
        return nullptr;
    document->setDocumentTypeCode(ZVBRDocument::Invoice);
    const QString name = m_relatedObject ? m_relatedObject->valueForKey(QStringLiteral("name")).toString() : QString();
    document->setName(QStringLiteral("Invoice for %1").arg(name));
    saveContext(context);
    return document;
}

void ZVBRTimeAndBudgetInvoicingDialogController::invoiceButtonAction()
{
    QList<std::shared_ptr<ZVBRTimeAndBudgetLineItem>> selected;
    for (const auto &row : m_lineItems) {
        if (row->selected())
            selected.append(row);
    }
    if (selected.isEmpty()) {
        if (ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
            plugin->presentMessageWithTitle(QStringLiteral("Vendamo"), QString(),
                                            QStringLiteral("No line items were selected to be sent to Vendamo..."));
        return;
    }
    const auto job = opportunity();
    const auto draft = chooseDraftInvoice(job);
    if (!draft)
        return;
    std::shared_ptr<ZVBRDocument> target = *draft ? *draft : createInvoice(job);
    if (!target)
        return;
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    ActivityList invoiced;
    for (const auto &row : selected) {
        const auto activity = row->activity();
        auto line = ZVBRLineItem::createLineItemForDocument(target, ZVBRTimeAndBudgetAdapter::productServiceForActivity(activity));
        if (!line)
            continue;
        if (!row->isExpense())
            line->setIsTimeBased(true);
        line->setDerivedActivityID(activity->stringReferenceIdentifier());
        line->setDerivedActivityDate(row->date());
        line->setDerivedActivityUserID(row->userID());
        line->setName(row->title());
        line->setDetails(row->details());
        line->setUnits(row->quantity());
        line->setCostOfGoodsCurrencyCode(primary);
        line->setCostOfGoods(row->costRate());
        line->setSalesCurrencyCode(primary);
        line->setSalePrice(row->price());
        m_connector.invoiceActivitiy(activity, nullptr, {});
        invoiced.append(activity);
    }
    // Once, after every line and marker: the markers are not saved as they are made.
    saveContext(objectContext());
    m_invoice = target;
    m_invoicedActivities = invoiced;
    closeWithResult(1);
}
