#pragma once

#include "ZVBRObjectiveDetailsRecordViewController.h"

class GWOpportunity;
class QComboBox;
class QLineEdit;

// The opportunity pane of the Details tab: the host opportunity's own fields, with its type
// and probability; its due date is the forecast close date.
class ZVBRObjectiveDetailsOpportunityDetailsViewController : public ZVBRObjectiveDetailsRecordViewController
{
    Q_OBJECT
public:
    explicit ZVBRObjectiveDetailsOpportunityDetailsViewController(const std::shared_ptr<GWOpportunity> &opportunity);
    // nullptr without an opportunity.
    static std::shared_ptr<ZVBRObjectiveDetailsOpportunityDetailsViewController>
    initForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);

    std::shared_ptr<GWOpportunity> opportunity() const { return m_opportunity; }
    QLineEdit *probabilityTextField() const { return m_probabilityTextField; }
    QComboBox *typePopUp() const { return m_typePopUp; }
    ZVBRDatePicker *forecastDatePicker() const { return dueDatePicker(); }

    void typePopUpAction();
    // The probability field's editing ended: a number is stored, anything else is refused
    // and the stored value shown again.
    void probabilityDidChange();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    QString statusString() const override;

private:
    std::shared_ptr<GWOpportunity> m_opportunity;
    QLineEdit *m_probabilityTextField = nullptr;
    QComboBox *m_typePopUp = nullptr;
};
