#pragma once

#include "ViewController.h"

#include <QList>
#include <QPair>
#include <memory>

class DLPObject;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class ZVBRDatePicker;

// What the project and opportunity panes of the Details tab share: the host record's name,
// details, start and due dates, category, owner and status, each written to the record the
// moment its control reports a change. The host saves the record with its own saving.
class ZVBRObjectiveDetailsRecordViewController : public ViewController
{
    Q_OBJECT
public:
    // Status titles with the codes stored, in menu order.
    using StatusItems = QList<QPair<QString, qint64>>;

    std::shared_ptr<DLPObject> record() const { return m_record; }

    QLineEdit *nameField() const { return m_nameField; }
    QPlainTextEdit *detailsTextField() const { return m_detailsTextField; }
    ZVBRDatePicker *startDatePicker() const { return m_startDatePicker; }
    ZVBRDatePicker *dueDatePicker() const { return m_dueDatePicker; }
    QComboBox *categoryPopUp() const { return m_categoryPopUp; }
    QComboBox *ownerPopUp() const { return m_ownerPopUp; }
    QComboBox *statusPopUp() const { return m_statusPopUp; }

    void startDateDidChange();
    void dueDateDidChange();
    void categoryPopUpAction();
    void ownerPopUpAction();
    void statusPopUpAction();

protected:
    // `statusKey` is the record's attribute that holds the status code; `categoriesKey` the
    // options-cache list of active categories; `dueDatePickerName` the outlet of the due date.
    ZVBRObjectiveDetailsRecordViewController(std::shared_ptr<DLPObject> record, QString statusKey,
                                             StatusItems statusItems, QString categoriesKey,
                                             QString dueDatePickerName);

    void viewDidLoad() override;
    void viewWillAppear() override;
    // The record's status as its text, to select in the status pop-up.
    virtual QString statusString() const = 0;
    // The name field's editing ended, after the name was written.
    virtual void nameDidChange() { }
    // "None", a separator and the options cache's records under the key.
    static void fillWithOptions(QComboBox *popUp, const QString &optionsKey);
    // Selects the item titled with the related record's name, else "None".
    static void selectNamedItem(QComboBox *popUp, const std::shared_ptr<DLPObject> &related);

private:
    std::shared_ptr<DLPObject> m_record;
    QString m_statusKey;
    StatusItems m_statusItems;
    QString m_categoriesKey;
    QString m_dueDatePickerName;
    QLineEdit *m_nameField = nullptr;
    QPlainTextEdit *m_detailsTextField = nullptr;
    ZVBRDatePicker *m_startDatePicker = nullptr;
    ZVBRDatePicker *m_dueDatePicker = nullptr;
    QComboBox *m_categoryPopUp = nullptr;
    QComboBox *m_ownerPopUp = nullptr;
    QComboBox *m_statusPopUp = nullptr;
    bool m_showing = false; // values being shown: the controls' signals write nothing
};
