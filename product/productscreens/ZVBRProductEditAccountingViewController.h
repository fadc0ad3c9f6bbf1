#pragma once

#include "ViewController.h"

#include <memory>

class QLineEdit;
class ZVBRProductService;

// The account codes an accounting connector books the product to: sales (for a sold
// product), cost of sales (bought) and stock on hand (inventoried). A code that does not
// apply shows "N/A" and stays stored untouched.
class ZVBRProductEditAccountingViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *NotApplicablePlaceholder = "N/A";

    explicit ZVBRProductEditAccountingViewController(std::shared_ptr<ZVBRProductService> product);

    // What the tab does each time it has appeared.
    void refresh();

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    std::shared_ptr<ZVBRProductService> m_product;
    QLineEdit *m_salesAccountTextField = nullptr;
    QLineEdit *m_cosAccountTextField = nullptr;
    QLineEdit *m_sohAccountTextField = nullptr;
};
