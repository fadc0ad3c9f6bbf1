#pragma once

#include "ViewController.h"
#include "ZVBRBidrellDialogController.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class QComboBox;
class QLineEdit;
class QTextEdit;
class ZVBRLumafenInstallationSystem;

// Edits one installation system: its name, its kind (framing, glazing, bushfire attack level,
// energy rating) and its general notes. Shown as the single page of a dialog whose Done
// button stores the fields into the record and saves it.
class ZVBRLumafenInstallationSystemEditViewController : public ViewController,
                                                        public ZVBRBidrellDialogPage
{
    Q_OBJECT
public:
    static constexpr const char *NewSystemName = "New Notes";

    // For no record a new one is made and saved at once ("New Notes", framing, active),
    // which gives it its ID.
    explicit ZVBRLumafenInstallationSystemEditViewController(
        std::shared_ptr<ZVBRLumafenInstallationSystem> installationSystem);
    static std::shared_ptr<ZVBRLumafenInstallationSystemEditViewController>
    initForInstallationSystem(std::shared_ptr<ZVBRLumafenInstallationSystem> installationSystem);
    ~ZVBRLumafenInstallationSystemEditViewController() override;

    std::shared_ptr<ZVBRLumafenInstallationSystem> installationSystem() const
    {
        return m_installationSystem;
    }
    QLineEdit *nameTextField();
    QComboBox *systemTypePopUp();
    QTextEdit *generalNotesTextView();

    // Name, kind and notes from the fields into the record, then the record is saved. A save
    // the database refuses is told; false then, and the fields keep what was typed.
    [[nodiscard]] bool saveChanges() override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRLumafenInstallationSystem> m_installationSystem;
    // The record as the dialog found it: Save writes only what changed since, over the record
    // as stored now.
    QVariantMap m_before;
    // The notes as the editor showed them when it loaded.
    QString m_shownNotesHtml;
};
