#include "ZVBRTimedActivity.h"

#include "Decimal.h"
#include "GWCategory+ZVBR.h"
#include "GWCategory.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "ReferenceDate.h"
#include "ZVBRConnectorMapRecord.h"
#include "ZVBRDefaults.h"
#include "ZVDayliteBidrell.h"

namespace {

const QString BillingStatusKey = QStringLiteral("billingStatus");
const QString ExpenseKey = QStringLiteral("iotbExpense");

QString entityType()
{
    return QString::fromLatin1(ZVBRTimedActivity::EntityType);
}

} // namespace

bool ZVBRTimedActivity::timeAndBudgetAdapterPresent()
{
    const ZVDayliteBidrell *plugin = ZVDayliteBidrell::instance();
    return plugin && plugin->timeAndBudgetPluginPresent();
}

bool ZVBRTimedActivity::isExpenseNote(const DLPObject &record)
{
    if (!dynamic_cast<const GWNote *>(&record))
        return false;
    const QVariant expense = record.customValueForKey(ExpenseKey);
    return expense.isValid() && !expense.isNull();
}

std::shared_ptr<ZVBRTimedActivity> ZVBRTimedActivity::initWithModel(const std::shared_ptr<DLPObject> &model)
{
    if (!model)
        return nullptr;
    const auto task = std::dynamic_pointer_cast<GWTask>(model);
    const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(model);
    if (!task && !appointment && !isExpenseNote(*model))
        return nullptr;
    if (!timeAndBudgetAdapterPresent()) {
        const ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
        if (task && !(defaults && defaults->allowTasksAsTimedActivities()))
            return nullptr;
        if (appointment && !(defaults && defaults->allowTimeblocksAsTimedActivities()))
            return nullptr;
        if (appointment && (appointment->statusCode() == 3 || appointment->statusCode() == 5))
            return nullptr;
        const auto category = std::dynamic_pointer_cast<GWCategory>(model->toOneObject(QStringLiteral("category")));
        if (category && !zvbrTimedActivityIsVisible(*category))
            return nullptr;
    }
    return std::shared_ptr<ZVBRTimedActivity>(new ZVBRTimedActivity(model));
}

ZVBRTimedActivity::ZVBRTimedActivity(const std::shared_ptr<DLPObject> &model)
    : m_model(model)
{
    const auto rows = ZVBRConnectorMapRecord::rowsOfEntityType(model->connectorMaps(), entityType());
    if (!rows.isEmpty()) {
        m_connectorMap = rows.last();
        m_objectData = zvbrJSONDictionaryForForeignID(*m_connectorMap);
    }
}

QString ZVBRTimedActivity::name() const
{
    return m_model->valueForKey(QStringLiteral("name")).toString();
}

std::shared_ptr<GWCategory> ZVBRTimedActivity::category() const
{
    return std::dynamic_pointer_cast<GWCategory>(m_model->toOneObject(QStringLiteral("category")));
}

QDateTime ZVBRTimedActivity::date() const
{
    if (const auto task = std::dynamic_pointer_cast<GWTask>(m_model))
        return task->completeDate();
    if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(m_model))
        return appointment->startDate();
    const QVariant invoiceDate = m_model->customValueForKey(ExpenseKey).toMap().value(QStringLiteral("invoiceDate"));
    if (invoiceDate.metaType().id() == QMetaType::QDateTime)
        return invoiceDate.toDateTime().toUTC();
    return ReferenceDate::dateFromValue(invoiceDate);
}

unsigned ZVBRTimedActivity::billingStatus() const
{
    const bool expense = isExpenseNote(*m_model);
    if (timeAndBudgetAdapterPresent() && !expense) {
        const QVariant billable = m_model->customValueForKey(QStringLiteral("iotbIsBillable"));
        if (!billable.isValid() || billable.isNull())
            return NonBillable;
    }
    if (const std::optional<Decimal> stored = decimalFromVariant(m_objectData.value(BillingStatusKey))) {
        if (const auto status = stored->toInt64(); status && *status >= 0)
            return unsigned(*status);
    }
    if (const auto cat = category())
        return zvbrTimedActivityIsBillable(*cat) ? Unbilled : NonBillable;
    return Unbilled;
}

void ZVBRTimedActivity::setBillingStatus(unsigned status)
{
    m_objectData.insert(BillingStatusKey, qint64(status));
    if (!m_connectorMap) {
        m_connectorMap = m_model->createAndAddToConnectorMaps();
        if (!m_connectorMap)
            return;
        const QString app = ZVBRConnectorMapRecord::foreignAppName();
        m_connectorMap->setForeignAppName(app);
        m_connectorMap->setForeignDatabase(app);
        m_connectorMap->setForeignEntityType(entityType());
    }
    setZvbrJSONDictionaryForForeignID(*m_connectorMap, m_objectData);
}

QVariant ZVBRTimedActivity::valueForKey(const QString &key) const
{
    if (key == QLatin1String("model"))
        return KVC::wrap(m_model);
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("category"))
        return KVC::wrap(category());
    if (key == QLatin1String("date"))
        return date();
    if (key == BillingStatusKey)
        return qint64(billingStatus());
    return {};
}
