#pragma once

#include "ViewController.h"
#include "ZVBRNumberFormatter.h"

#include <QList>
#include <memory>
#include <optional>

class Decimal;
class GWCategory;
class GWUser;
class QLineEdit;
class QTableView;
class ZVBRColumnTableModel;

// One user's hourly rates: the cost of an hour, the default charge for an hour and a charge
// per activity category. Each edit is written at once; a category without a rate of its own
// shows the default charge greyed, and an emptied field removes its rate.
class ZVBRUserTimedActivityRatesViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *RateColumn = "rate";
    static constexpr const char *InvalidAmountMessage
        = "Please enter an amount, such as 120.00, or leave the field empty.";
    static constexpr const char *RefusedRateMessage = "The rate could not be saved.";

    explicit ZVBRUserTimedActivityRatesViewController(std::shared_ptr<GWUser> user);
    ~ZVBRUserTimedActivityRatesViewController() override;
    // None for no user.
    static std::shared_ptr<ZVBRUserTimedActivityRatesViewController>
    initForUser(std::shared_ptr<GWUser> user);

    const std::shared_ptr<GWUser> &user() const { return m_user; }
    const QList<std::shared_ptr<GWCategory>> &categories() const { return m_categories; }
    const ZVBRNumberFormatter &currencyFormatter() const { return m_currencyFormatter; }
    QLineEdit *costTextField();
    QLineEdit *chargeTextField();
    QTableView *tableView();
    // The greyed text a category without its own rate shows: the default charge.
    QString categoryRatePlaceholder() const { return m_placeholder; }

    // End of editing in the cost or charge field: the rate is stored (an empty field
    // removes it; text that is no amount is refused with a message and the stored rate
    // shows again).
    void controlTextDidEndEditing(QLineEdit *field);
    // An edit in the rate column: the number its cell read, or text read as the cell reads
    // it; false when the text is no amount (nothing is stored).
    bool setCategoryRate(int row, const QVariant &value);

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

private:
    // nullopt in `ok` = not an amount.
    std::optional<Decimal> parse(const QString &text, bool *ok) const;
    QString format(const std::optional<Decimal> &value) const;
    void refreshPlaceholder();
    void refreshFields();

    std::shared_ptr<GWUser> m_user;
    QList<std::shared_ptr<GWCategory>> m_categories;
    ZVBRNumberFormatter m_currencyFormatter;
    QString m_placeholder;
    ZVBRColumnTableModel *m_model = nullptr;
};
