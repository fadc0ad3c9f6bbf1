#pragma once

#include "ViewController.h"

#include <memory>

class GWOpportunity;
class QComboBox;
class QLabel;
class QLineEdit;

// The plug-in's own fields of an opportunity on the Details tab: external reference, sales
// currency, trading location and, with stock control, warehouse; kept in the opportunity's
// job settings and written at once.
class ZVBRObjectiveDetailsGeneralDetailsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRObjectiveDetailsGeneralDetailsViewController(const std::shared_ptr<GWOpportunity> &opportunity);
    // nullptr unless the opportunity exists and has an ID.
    static std::shared_ptr<ZVBRObjectiveDetailsGeneralDetailsViewController>
    initForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);

    std::shared_ptr<GWOpportunity> opportunity() const { return m_opportunity; }
    QLineEdit *externalReferenceTextField() const { return m_externalReferenceTextField; }
    QComboBox *currencyPopUp() const { return m_currencyPopUp; }
    QComboBox *locationPopUp() const { return m_locationPopUp; }
    QComboBox *warehousePopUp() const { return m_warehousePopUp; }
    QLabel *warehouseLabel() const { return m_warehouseLabel; }

    // Each choice is stored at once; one the database refuses (told by the object context)
    // leaves the pane showing what is stored.
    void warehousePopUpAction();
    void currencyPopUpAction();
    // The location's default currency becomes the sales currency too.
    void locationPopUpAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void showStoredValues();

    std::shared_ptr<GWOpportunity> m_opportunity;
    QLineEdit *m_externalReferenceTextField = nullptr;
    QComboBox *m_currencyPopUp = nullptr;
    QComboBox *m_locationPopUp = nullptr;
    QComboBox *m_warehousePopUp = nullptr;
    QLabel *m_warehouseLabel = nullptr;
};
