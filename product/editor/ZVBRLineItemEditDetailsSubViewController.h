#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;

// The descriptive side of the line: title, code, description, notes, account number and
// grouping. Title, code and account are stored with every keystroke, description and notes
// when their view ends editing. Read once when it loads.
class ZVBRLineItemEditDetailsSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditDetailsSubViewController(ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditDetailsSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void controlTextDidChange(QLineEdit *field);
    void textDidEndEditing(QTextEdit *view);
    void lineItemGroupingPopUpAction();

protected:
    void viewDidLoad() override;
    void viewWillDisappear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_titleTextField, m_productCodeTextField, m_accountNumberTextField;
    QPointer<QLabel> m_productCodeLabel;
    QPointer<QTextEdit> m_descriptionTextView, m_notesTextView;
    QPointer<QComboBox> m_lineItemGroupingPopUp;
};
