#pragma once

#include "ViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <memory>

class ZVBRAccountingConnector;
#include "ZVBRContainerView.h"
#include "ZVBRDatePicker.h"
class ZVBRDocumentSummaryViewController;

// The document summary side bar: one document summary table at a time, chosen by type, with
// the creation-date range, search text and won-opportunity filter shared by all of them, and
// the accounting connector's session status.
class ZVBRGlobalSummaryViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRGlobalSummaryViewController();
    ~ZVBRGlobalSummaryViewController() override;

    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    // The tables in pop-up order, made once.
    const QList<std::shared_ptr<ZVBRDocumentSummaryViewController>> &tables() const
    {
        return m_tables;
    }
    std::shared_ptr<ZVBRDocumentSummaryViewController> currentTable() const;

    QComboBox *viewSelectionPopUp() const { return m_viewSelectionPopUp; }
    ZVBRDatePicker *startDatePicker() const { return m_startDatePicker; }
    ZVBRDatePicker *endDatePicker() const { return m_endDatePicker; }
    QLineEdit *searchField() const { return m_searchField; }
    QCheckBox *wonOpportunityFilterCheckBox() const { return m_wonOpportunityFilterCheckBox; }
    QLabel *accountingStatusLabel() const { return m_accountingStatusLabel; }
    QPushButton *disconnectAccountingButton() const { return m_disconnectAccountingButton; }
    ZVBRContainerView *mainView() const { return m_mainView; }

    void viewSelectionDidChange();
    // A new start is taken from the beginning of its day, a new end to the end of its day.
    void startDatePickerDidChange();
    void endDatePickerDidChange();
    void searchFieldDidChange();
    void wonOpportunityFilterCheckBoxDidChange();
    void disconnectAccountingButtonAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void pushDatesAndRefresh();

    QDateTime m_startDate;
    QDateTime m_endDate;
    std::shared_ptr<ZVBRAccountingConnector> m_accountingPlugin;
    QList<std::shared_ptr<ZVBRDocumentSummaryViewController>> m_tables;
    QPointer<ZVBRContainerView> m_mainView;
    QPointer<QComboBox> m_viewSelectionPopUp;
    QPointer<ZVBRDatePicker> m_startDatePicker;
    QPointer<ZVBRDatePicker> m_endDatePicker;
    QPointer<QLabel> m_toLabel;
    QPointer<QLabel> m_dateRangeLabel;
    QPointer<QLineEdit> m_searchField;
    QPointer<QCheckBox> m_wonOpportunityFilterCheckBox;
    QPointer<QLabel> m_accountingStatusLabel;
    QPointer<QPushButton> m_disconnectAccountingButton;
};
