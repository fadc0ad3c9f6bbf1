#pragma once

#include "Decimal.h"
#include "ViewController.h"

#include <QHash>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class ZVBRProductService;

// The supplier part of the Buying tab: supplier, their item code, normal order quantity,
// lead time and item weight. Exists only while supplier orders are switched on.
class ZVBRProductEditBuyingSupplierSubViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditBuyingSupplierSubViewController(
        std::shared_ptr<ZVBRProductService> product);
    // A new sub-view loading its form, or nullptr while supplier orders are off.
    static std::shared_ptr<ZVBRProductEditBuyingSupplierSubViewController>
    create(std::shared_ptr<ZVBRProductService> product);

    void refresh();
    void refreshUnitLabels();
    void supplierPopUpAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void controlTextDidChange(QLineEdit *field);
    void controlTextDidEndEditing(QLineEdit *field);
    std::optional<Decimal> storedNumber(QLineEdit *field) const;
    void storeNumber(QLineEdit *field, const std::optional<Decimal> &value);

    std::shared_ptr<ZVBRProductService> m_product;
    QLineEdit *m_normalOrderQtyTextField = nullptr;
    QLabel *m_buyingUnitLabel = nullptr;
    QComboBox *m_supplierPopUp = nullptr;
    QLineEdit *m_supplierItemCodeTextField = nullptr;
    QLineEdit *m_leadTimeTextField = nullptr;
    QLineEdit *m_itemWeightTextField = nullptr;
    // What a number field held before its editing stored a keystroke's number: put back when
    // the text the editing ends with is no number.
    QHash<QLineEdit *, std::optional<Decimal>> m_numbersBeforeEditing;
};
