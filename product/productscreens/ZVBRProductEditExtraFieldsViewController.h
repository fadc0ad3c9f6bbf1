#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class DateField;
class QLineEdit;
class ZVBRProductService;

// The host product's five free texts and its free date, written on every keystroke. Filled
// once when the tab loads.
class ZVBRProductEditExtraFieldsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditExtraFieldsViewController(std::shared_ptr<ZVBRProductService> product);

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRProductService> m_product;
    QList<QLineEdit *> m_extraFields;
    DateField *m_extraDate1TextField = nullptr;
};
