#include "ZVBRProductServiceReportingFilterViewController.h"

#include "Logging.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRLocalHelper.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Each pop-up starts with "None" (no record) and a separator.
void resetPopUp(QComboBox *popUp)
{
    popUp->clear();
    zvbrAddPopUpItem(popUp, QStringLiteral("None"));
    zvbrAddPopUpSeparator(popUp);
}

void addCondition(QList<Predicate> &conditions, const char *format, const QVariant &value)
{
    const PredicateParseResult parsed = Predicate::parse(QString::fromLatin1(format), {value});
    if (parsed.ok())
        conditions.append(*parsed.predicate);
    else
        HLOG(QStringLiteral("error: %1").arg(parsed.error));
}

} // namespace

ZVBRProductServiceReportingFilterViewController::ZVBRProductServiceReportingFilterViewController()
{
    zvbrInitFromNIB(*this);
}

void ZVBRProductServiceReportingFilterViewController::viewDidLoad()
{
    m_nameTextField = outlet<QLineEdit>(QStringLiteral("nameTextField"));
    m_descriptionTextField = outlet<QLineEdit>(QStringLiteral("descriptionTextField"));
    m_productCodeTextField = outlet<QLineEdit>(QStringLiteral("productCodeTextField"));
    m_modelNumberTextField = outlet<QLineEdit>(QStringLiteral("modelNumberTextField"));
    m_skuTextField = outlet<QLineEdit>(QStringLiteral("skuTextField"));
    m_productGroupingPopUp = outlet<QComboBox>(QStringLiteral("productGroupingPopUp"));
    m_supplierPopUp = outlet<QComboBox>(QStringLiteral("supplierPopUp"));
    m_warehousePopUp = outlet<QComboBox>(QStringLiteral("warehousePopUp"));
    m_warehouseLabel = outlet<QLabel>(QStringLiteral("warehouseLabel"));

    resetPopUp(m_productGroupingPopUp);
    ZVBRLocalHelper::addProductGroupingItemsToMenu(m_productGroupingPopUp);
    resetPopUp(m_supplierPopUp);
    ZVBRLocalHelper::addSupplierMenuItemsToMenu(m_supplierPopUp);
    resetPopUp(m_warehousePopUp);
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_warehousePopUp);
}

QList<Predicate> ZVBRProductServiceReportingFilterViewController::filterConditions()
{
    loadViewIfNeeded();
    QList<Predicate> conditions;
    const struct
    {
        QLineEdit *field;
        const char *format;
    } texts[] = {
        {m_nameTextField, "(name contains[cd] %@)"},
        {m_descriptionTextField, "(details contains[cd] %@)"},
        {m_productCodeTextField, "(idCode contains[cd] %@)"},
        {m_modelNumberTextField, "(modelCode contains[cd] %@)"},
        {m_skuTextField, "(sku contains[cd] %@)"},
    };
    for (const auto &text : texts) {
        if (!text.field->text().isEmpty())
            addCondition(conditions, text.format, text.field->text());
    }
    const struct
    {
        QComboBox *popUp;
        const char *format;
    } popUps[] = {
        {m_productGroupingPopUp, "(productGroupingID == %@)"},
        {m_supplierPopUp, "(supplierOrgID == %@)"},
    };
    for (const auto &popUp : popUps) {
        if (zvbrSelectedRepresentedObject(popUp.popUp).isValid())
            addCondition(conditions, popUp.format, zvbrSelectedTag(popUp.popUp));
    }
    return conditions;
}

Predicate ZVBRProductServiceReportingFilterViewController::filterPredicate()
{
    return Predicate::andPredicate(filterConditions());
}

std::optional<qint64> ZVBRProductServiceReportingFilterViewController::selectedWarehouseID()
{
    loadViewIfNeeded();
    if (!zvbrSelectedRepresentedObject(m_warehousePopUp).isValid())
        return std::nullopt;
    return zvbrSelectedTag(m_warehousePopUp);
}

QLineEdit *ZVBRProductServiceReportingFilterViewController::nameTextField()
{
    loadViewIfNeeded();
    return m_nameTextField;
}

QLineEdit *ZVBRProductServiceReportingFilterViewController::descriptionTextField()
{
    loadViewIfNeeded();
    return m_descriptionTextField;
}

QLineEdit *ZVBRProductServiceReportingFilterViewController::productCodeTextField()
{
    loadViewIfNeeded();
    return m_productCodeTextField;
}

QLineEdit *ZVBRProductServiceReportingFilterViewController::modelNumberTextField()
{
    loadViewIfNeeded();
    return m_modelNumberTextField;
}

QLineEdit *ZVBRProductServiceReportingFilterViewController::skuTextField()
{
    loadViewIfNeeded();
    return m_skuTextField;
}

QComboBox *ZVBRProductServiceReportingFilterViewController::productGroupingPopUp()
{
    loadViewIfNeeded();
    return m_productGroupingPopUp;
}

QComboBox *ZVBRProductServiceReportingFilterViewController::supplierPopUp()
{
    loadViewIfNeeded();
    return m_supplierPopUp;
}

QComboBox *ZVBRProductServiceReportingFilterViewController::warehousePopUp()
{
    loadViewIfNeeded();
    return m_warehousePopUp;
}

QLabel *ZVBRProductServiceReportingFilterViewController::warehouseLabel()
{
    loadViewIfNeeded();
    return m_warehouseLabel;
}
