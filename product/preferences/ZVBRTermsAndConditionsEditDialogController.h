#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>
#include <QVariantMap>
#include <memory>

class QLineEdit;
class QTextEdit;
class ZVBRTermsAndConditions;

// Edits the name and the formatted text of one terms-and-conditions record. The name goes
// into the record as soon as its field ends editing; the text is converted to HTML and the
// record saved only on Save. Cancel saves nothing.
class ZVBRTermsAndConditionsEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    // A new record when `termsAndConditions` is null.
    explicit ZVBRTermsAndConditionsEditDialogController(
        std::shared_ptr<ZVBRTermsAndConditions> termsAndConditions = nullptr);
    static std::shared_ptr<ZVBRTermsAndConditionsEditDialogController>
    initWithTermsAndConditions(std::shared_ptr<ZVBRTermsAndConditions> termsAndConditions);

    const std::shared_ptr<ZVBRTermsAndConditions> &termsAndConditions() const
    {
        return m_termsAndConditions;
    }
    QLineEdit *nameTextField();
    QTextEdit *termsAndConditionsTextView();

    void controlTextDidEndEditing(QObject *field);
    void saveButtonAction();
    void cancelButtonAction();

protected:
    void windowDidLoad() override;

private:
    void connectFormatButtons();
    void updateFormatButtons();

    std::shared_ptr<ZVBRTermsAndConditions> m_termsAndConditions;
    // The record as the dialog found it: Save writes only what changed since, over the record
    // as stored now.
    QVariantMap m_before;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QTextEdit> m_termsAndConditionsTextView;
};
