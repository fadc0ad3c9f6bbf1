#pragma once

#include "Predicate.h"
#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// A small form that narrows a list of products and services in reporting: name,
// description, product code, model number and SKU (each "contains", ignoring case and
// accents) and the product grouping and supplier. Filled-in values become conditions joined
// with AND; values are bound into the predicate, never pasted into its text, so a quote or a
// percent sign in a field is matched as it stands.
class ZVBRProductServiceReportingFilterViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRProductServiceReportingFilterViewController();

    // One condition per filled-in field, in the form's order. A text field counts as filled
    // when it holds any text (spaces too); a pop-up when its item holds a record ("None"
    // holds none).
    QList<Predicate> filterConditions();
    // The conditions joined with AND; the predicate that matches everything when there are none.
    Predicate filterPredicate();
    // The warehouse chosen, for callers that narrow stock figures; it adds no condition.
    std::optional<qint64> selectedWarehouseID();

    QLineEdit *nameTextField();
    QLineEdit *descriptionTextField();
    QLineEdit *productCodeTextField();
    QLineEdit *modelNumberTextField();
    QLineEdit *skuTextField();
    QComboBox *productGroupingPopUp();
    QComboBox *supplierPopUp();
    QComboBox *warehousePopUp();
    QLabel *warehouseLabel();

protected:
    void viewDidLoad() override;

private:
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QLineEdit> m_descriptionTextField;
    QPointer<QLineEdit> m_productCodeTextField;
    QPointer<QLineEdit> m_modelNumberTextField;
    QPointer<QLineEdit> m_skuTextField;
    QPointer<QComboBox> m_productGroupingPopUp;
    QPointer<QComboBox> m_supplierPopUp;
    QPointer<QComboBox> m_warehousePopUp;
    QPointer<QLabel> m_warehouseLabel;
};
