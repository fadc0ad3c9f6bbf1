#pragma once

#include "ViewController.h"
#include "ZVKFNavigationItemViewController.h"

#include <memory>

class GWOpportunity;
class QComboBox;
class QLineEdit;
class ZVBRDayliteBridgingObject;
class ZVBRLumafenObjectiveStatistics;

// "Job Statistics" of an opportunity or project: the measurements and direct costs of a
// window job and its framing system, glazing system, energy rating and bushfire attack level.
// Every edit is saved to the job at once; the three glass areas keep each other whole, so an
// area edit shows the other two again.
class ZVBRLumafenObjectiveStatisticsViewController : public ViewController,
                                                     public ZVKFNavigationItemViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Job Statistics";
    static constexpr const char *NoSystemTitle = "No system selected...";
    static constexpr const char *NoRatingTitle = "No rating selected...";
    static constexpr const char *NoLevelTitle = "No level selected...";

    explicit ZVBRLumafenObjectiveStatisticsViewController(
        std::shared_ptr<GWOpportunity> opportunity);
    ~ZVBRLumafenObjectiveStatisticsViewController() override;
    // nullptr unless the object is an objective.
    static std::shared_ptr<ZVBRLumafenObjectiveStatisticsViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);

    std::shared_ptr<GWOpportunity> opportunity() const { return m_opportunity; }
    // Made afresh each time the view is shown.
    std::shared_ptr<ZVBRLumafenObjectiveStatistics> statistics() const { return m_statistics; }

    // The field of a statistics value ("numberOfWindows", "frameArea", "glassArea"...), and
    // the pop-up of a system kind ("framing", "glazing", "energy", "bushfire").
    QLineEdit *textFieldForKey(const QString &key);
    QComboBox *popUpForTypeCode(const QString &typeCode);

    // The field's number goes to the job (empty removes the value; text that is no number
    // changes nothing and the stored value shows again); the job is saved.
    void controlTextDidEndEditing(QLineEdit *field);
    // The chosen system goes to the job (the placeholder clears it); the job is saved.
    void popUpDidChange(QComboBox *sender);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;

private:
    struct Field;
    static const QList<Field> &fields();
    void showField(const Field &field);
    void saveStatistics();

    std::shared_ptr<GWOpportunity> m_opportunity;
    std::shared_ptr<ZVBRLumafenObjectiveStatistics> m_statistics;
};
