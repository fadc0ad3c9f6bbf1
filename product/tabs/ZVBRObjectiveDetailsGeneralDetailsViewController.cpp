/*
 * Edits the opportunity's client order number, sales currency, location and, with stock control,
 * warehouse through a text field and three pop-ups. viewDidLoad fills the pop-ups and wires each
 * control to an action that writes the value at once through the opportunity's setters. When a
 * write is refused, showStoredValues puts the controls back to what is stored. viewWillAppear
 * enables the currency and location pop-ups only when the opportunity has no estimates, then shows
 * the stored values. Choosing a location also pushes that location's default currency through the
 * currency action.
 */
#include "ZVBRObjectiveDetailsGeneralDetailsViewController.h"

#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

ZVBRObjectiveDetailsGeneralDetailsViewController::ZVBRObjectiveDetailsGeneralDetailsViewController(
    const std::shared_ptr<GWOpportunity> &opportunity)
    : m_opportunity(opportunity)
{
    zvbrInitFromNIB(*this);
}

std::shared_ptr<ZVBRObjectiveDetailsGeneralDetailsViewController>
ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    // Same test as the contact pane's factory: a missing opportunity, or one without a valid,
    // non-null ID, gets no pane.
    if (!opportunity || !opportunity->opportunityID().isValid() || opportunity->opportunityID().isNull())
        return nullptr;
    return std::make_shared<ZVBRObjectiveDetailsGeneralDetailsViewController>(opportunity);
}

void ZVBRObjectiveDetailsGeneralDetailsViewController::viewDidLoad()
{
    m_externalReferenceTextField = outlet<QLineEdit>(QStringLiteral("externalReferenceTextField"));
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    m_locationPopUp = outlet<QComboBox>(QStringLiteral("locationPopUp"));
    m_warehousePopUp = outlet<QComboBox>(QStringLiteral("warehousePopUp"));
    m_warehouseLabel = outlet<QLabel>(QStringLiteral("warehouseLabel"));

    m_currencyPopUp->clear();
    auto currencies = ZVBRCurrency::offeredCurrencies();
    // Sorted by currency code, and stable so equal codes keep their offered order; each item is
    // titled by its code and carries the currency object.
    std::stable_sort(currencies.begin(), currencies.end(),
                     [](const auto &a, const auto &b) { return a->currencyCode() < b->currencyCode(); });
    for (const auto &currency : currencies)
        zvbrAddPopUpItem(m_currencyPopUp, currency->currencyCode(), QVariant::fromValue(currency));
    m_locationPopUp->clear();
    ZVBRLocalHelper::addLocationItemsToMenu(m_locationPopUp);
    const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
    // Without stock control the warehouse pop-up and its label are hidden and the pop-up stays
    // empty.
    m_warehousePopUp->setVisible(stockControl);
    m_warehouseLabel->setVisible(stockControl);
    m_warehousePopUp->clear();
    if (stockControl)
        ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_warehousePopUp);

    connect(m_externalReferenceTextField, &QLineEdit::editingFinished, this, [this] {
        // Writes only when the text differs from the stored number; a refused write puts the
        // stored number back in the field.
        if (m_externalReferenceTextField->text() != zvbrClientOrderNumber(*m_opportunity)
            && !setZvbrClientOrderNumber(*m_opportunity, m_externalReferenceTextField->text()))
            showStoredValues();
    });
    // activated fires only on the user's choice, not on setCurrentIndex, so showStoredValues
    // selecting items never triggers a write.
    connect(m_currencyPopUp, &QComboBox::activated, this, [this] { currencyPopUpAction(); });
    connect(m_locationPopUp, &QComboBox::activated, this, [this] { locationPopUpAction(); });
    connect(m_warehousePopUp, &QComboBox::activated, this, [this] { warehousePopUpAction(); });
}

void ZVBRObjectiveDetailsGeneralDetailsViewController::viewWillAppear()
{
    // Documents already made keep the currency and location they were made with.
    if (m_opportunity->estimates().isEmpty()) {
        m_currencyPopUp->setEnabled(true);
        m_locationPopUp->setEnabled(true);
    }
    showStoredValues();
}

void ZVBRObjectiveDetailsGeneralDetailsViewController::showStoredValues()
{
    m_externalReferenceTextField->setText(zvbrClientOrderNumber(*m_opportunity));
    // The currency item is matched by its title, which is the currency code.
    zvbrSelectItemTitledOrAddInactive(m_currencyPopUp, zvbrSalesCurrencyCode(*m_opportunity));
    // By the location's ID, which each item carries as its tag: two locations may share a
    // name, and choosing the other one would move the opportunity and its currency.
    if (const auto location = zvbrLocation(*m_opportunity))
        zvbrSelectItemWithTagOrAddInactive(m_locationPopUp, location->locationID().value_or(0),
                                           location->name(), QVariant::fromValue(location));
    if (ZVBRLocalHelper::stockControlEnabled()) {
        // Only when a warehouse ID is stored; if no warehouse has that ID, the item is added with
        // an empty name.
        if (const auto warehouseID = zvbrWarehouseID(*m_opportunity)) {
            const auto warehouse = ZVBRWarehouse::warehouseWithID(QVariant::fromValue(*warehouseID));
            zvbrSelectItemWithTagOrAddInactive(m_warehousePopUp, *warehouseID, warehouse ? warehouse->name() : QString(),
                                               QVariant::fromValue(warehouse));
        }
    }
}

void ZVBRObjectiveDetailsGeneralDetailsViewController::warehousePopUpAction()
{
    // With no warehouse selected, nothing is written.
    const auto warehouse = zvbrSelectedRepresentedObject(m_warehousePopUp).value<std::shared_ptr<ZVBRWarehouse>>();
    if (warehouse && !setZvbrWarehouseID(*m_opportunity, warehouse->warehouseID()))
        showStoredValues();
}

void ZVBRObjectiveDetailsGeneralDetailsViewController::currencyPopUpAction()
{
    // An index of -1 means the pop-up is empty, so nothing is written.
    if (m_currencyPopUp->currentIndex() >= 0
        && !setZvbrSalesCurrencyCode(*m_opportunity, zvbrSelectedItemTitle(m_currencyPopUp)))
        showStoredValues();
}

void ZVBRObjectiveDetailsGeneralDetailsViewController::locationPopUpAction()
{
    const auto location = zvbrSelectedRepresentedObject(m_locationPopUp).value<std::shared_ptr<ZVBRLocation>>();
    if (!location)
        return;
    // The location is stored first; if it is refused, the currency is left unchanged.
    if (!setZvbrLocationID(*m_opportunity, location->locationID())) {
        showStoredValues();
        return;
    }
    const auto currency = location->defaultCurrency();
    // A location with no default currency falls back to the primary currency code.
    const QString code = currency ? currency->currencyCode() : ZVBRCurrency::primaryCurrencyCode();
    // If no item has that code the currency stays as it is; currencyPopUpAction is called directly
    // because setCurrentIndex does not emit activated.
    const int index = m_currencyPopUp->findText(code);
    if (index >= 0) {
        m_currencyPopUp->setCurrentIndex(index);
        currencyPopUpAction();
    }
}
