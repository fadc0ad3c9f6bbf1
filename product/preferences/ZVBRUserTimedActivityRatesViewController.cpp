/*
 * Edits one user's hourly cost, default hourly charge and per-category charges. The two line edits
 * are written through controlTextDidEndEditing when editing finishes on a modified field. Category
 * charges are edited in the fourth table column, whose figure cell reaches setCategoryRate through
 * the model's setData hook. Categories are read again from the shared defaults each time the view
 * appears. refreshPlaceholder recomputes the greyed default charge shown for categories without a
 * rate of their own and reloads the table; parse and format convert between text and Decimal with
 * the currency formatter, and parse refuses negative amounts.
 */
#include "ZVBRUserTimedActivityRatesViewController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "GWCategory.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRDefaults.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRTimedActivityCategoriesPreferencePanel.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTableView>

namespace {

// Indexed by model column; the first three identifiers name columns whose cells come from the
// categories panel's categoryCell.
const QStringList ColumnIdentifiers {
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::NameColumn),
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::TimeblockColumn),
    QString::fromLatin1(ZVBRTimedActivityCategoriesPreferencePanel::TaskColumn),
    QString::fromLatin1(ZVBRUserTimedActivityRatesViewController::RateColumn)};
// Must match the position of RateColumn above and of the "Hourly Rate" header.
constexpr int RateColumnIndex = 3;

} // namespace

ZVBRUserTimedActivityRatesViewController::ZVBRUserTimedActivityRatesViewController(
    std::shared_ptr<GWUser> user)
    : m_user(std::move(user))
    , m_currencyFormatter(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode())
{
    zvbrInitFromNIB(*this);
}

ZVBRUserTimedActivityRatesViewController::~ZVBRUserTimedActivityRatesViewController() = default;

std::shared_ptr<ZVBRUserTimedActivityRatesViewController>
ZVBRUserTimedActivityRatesViewController::initForUser(std::shared_ptr<GWUser> user)
{
    if (!user)
        return nullptr;
    return std::make_shared<ZVBRUserTimedActivityRatesViewController>(std::move(user));
}

QLineEdit *ZVBRUserTimedActivityRatesViewController::costTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("costTextField"));
}

QLineEdit *ZVBRUserTimedActivityRatesViewController::chargeTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("chargeTextField"));
}

QTableView *ZVBRUserTimedActivityRatesViewController::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRUserTimedActivityRatesViewController::viewDidLoad()
{
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Category"), QStringLiteral("Appointments"), QStringLiteral("Tasks"),
         QStringLiteral("Hourly Rate")},
        [this] { return int(m_categories.size()); },
        [this](int row, int column, int role) -> QVariant {
            if (row >= m_categories.size())
                return {};
            const GWCategory &category = *m_categories.at(row);
            if (column != RateColumnIndex)
                return ZVBRTimedActivityCategoriesPreferencePanel::categoryCell(
                    category, ColumnIdentifiers.at(column), role);
            // Empty when the user has no charge of their own for this category.
            const auto own = zvbrHourlyChargeRateForCategory(*m_user, &category);
            switch (role) {
            case Qt::DisplayRole:
                // Display falls back to the greyed default charge, while editing starts from an
                // empty text, so typing never begins from the default.
                return own ? format(own) : m_placeholder;
            case Qt::EditRole:
                return own ? format(own) : QString();
            case Qt::ForegroundRole:
                // The default charge, shown for categories without a rate of their own.
                return own
                    ? QVariant()
                    : QVariant(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
            case Qt::TextAlignmentRole:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return {};
            }
        },
        this);
    // The delegate gets the category's own stored rate, nullopt when it has none or the row is
    // past the end, together with the formatter's reader.
    m_model->setFigureColumn(RateColumnIndex, [this](int row) {
        // Emptied, the category takes the default charge again.
        return ZVBRFigureCellDelegate::Figure {
            row < m_categories.size()
                ? zvbrHourlyChargeRateForCategory(*m_user, m_categories.at(row).get())
                : std::nullopt,
            m_currencyFormatter.reader(), true};
    });
    m_model->setSetData([this](int row, int column, const QVariant &value, int role) {
        // setCategoryRate runs only for an edit in the rate column; false leaves the cell showing
        // the stored rate.
        return column == RateColumnIndex && role == Qt::EditRole && setCategoryRate(row, value);
    });
    QTableView *table = tableView();
    table->setModel(m_model);
    table->verticalHeader()->hide();
    ZVBRFigureCellDelegate::install(table);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    zvbrShareColumnWidths(table, 0);

    for (QLineEdit *field : {costTextField(), chargeTextField()}) {
        // isModified keeps a field that only gained and lost focus from writing its unchanged
        // text.
        connect(field, &QLineEdit::editingFinished, this, [this, field] {
            if (field->isModified())
                controlTextDidEndEditing(field);
        });
    }
}

void ZVBRUserTimedActivityRatesViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    // The categories are read on every appearance, not once at load; without shared defaults the
    // table is empty.
    if (ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults())
        m_categories = defaults->availableTimedActivityCategories();
    else
        m_categories.clear();
    // refreshFields must come first, because the placeholder is parsed from the charge field's
    // text.
    refreshFields();
    refreshPlaceholder();
}

void ZVBRUserTimedActivityRatesViewController::viewWillDisappear()
{
    // A value still being typed is stored: losing focus ends the edit of a field or a cell.
    if (QWidget *focus = view()->focusWidget())
        focus->clearFocus();
    ViewController::viewWillDisappear();
}

void ZVBRUserTimedActivityRatesViewController::refreshFields()
{
    const Decimal cost = zvbrHourlyCostRate(*m_user);
    const Decimal charge = zvbrDefaultHourlyChargeRate(*m_user);
    // A rate that was never set shows an empty field, not 0.
    costTextField()->setText(cost.isZero() ? QString() : format(cost));
    chargeTextField()->setText(charge.isZero() ? QString() : format(charge));
}

void ZVBRUserTimedActivityRatesViewController::refreshPlaceholder()
{
    const QString text = chargeTextField()->text();
    bool ok = false;
    const auto charge = parse(text, &ok);
    // Example: a charge field showing a valid amount such as 80 gives that amount formatted as the
    // placeholder; an empty or unreadable field gives an empty placeholder.
    m_placeholder = ok && charge ? format(charge) : QString();
    if (m_model)
        m_model->reload();
}

std::optional<Decimal> ZVBRUserTimedActivityRatesViewController::parse(const QString &text,
                                                                       bool *ok) const
{
    const QString trimmed = text.trimmed();
    // Empty text is valid and means no rate: ok is true and the result is nullopt.
    if (trimmed.isEmpty()) {
        *ok = true;
        return std::nullopt;
    }
    const auto value = m_currencyFormatter.numberFromString(trimmed);
    *ok = value.has_value() && !value->isNegative();
    return *ok ? value : std::nullopt;
}

QString ZVBRUserTimedActivityRatesViewController::format(const std::optional<Decimal> &value) const
{
    return value ? m_currencyFormatter.stringFromNumber(*value) : QString();
}

void ZVBRUserTimedActivityRatesViewController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!field)
        return;
    // Cleared before anything else, so the same text is not written again on a later
    // editingFinished unless it is typed over.
    field->setModified(false);
    bool ok = false;
    const auto rate = parse(field->text(), &ok);
    if (!ok) {
        zvbrRunAlert(zvbrAlertWithMessage(QString::fromLatin1(InvalidAmountMessage)));
        // Puts both fields back to the stored rates, discarding the text that could not be read.
        refreshFields();
        return;
    }
    const bool stored = field == costTextField()     ? setZvbrHourlyCostRate(*m_user, rate)
                        : field == chargeTextField() ? setZvbrDefaultHourlyChargeRate(*m_user, rate)
                                                     : true;
    if (!stored) {
        // The fields show what is stored, as another user reads it.
        zvbrTellRefusedSave(QString::fromLatin1(RefusedRateMessage));
        refreshFields();
    } else {
        // The field then shows the stored amount in the formatter's form.
        field->setText(format(rate));
    }
    // Runs on every path, so the greyed category text always follows what the charge field now
    // shows.
    refreshPlaceholder();
}

bool ZVBRUserTimedActivityRatesViewController::setCategoryRate(int row, const QVariant &value)
{
    if (row < 0 || row >= m_categories.size())
        return false;
    // The rate's cell hands over the number read (nothing when emptied); text set by a caller
    // is read as the cell reads it.
    bool ok = false;
    std::optional<Decimal> rate;
    // The cell delegate passes a Decimal, while other callers pass text, which goes through parse.
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        rate = value.value<Decimal>();
        ok = !rate->isNegative();
    } else {
        rate = parse(value.toString(), &ok);
    }
    if (!ok) {
        zvbrRunAlert(zvbrAlertWithMessage(QString::fromLatin1(InvalidAmountMessage)));
        return false;
    }
    // A nullopt rate is passed on as well, which removes the category's own rate.
    if (!setZvbrHourlyChargeRateForCategory(*m_user, rate, m_categories.at(row).get())) {
        // The cell keeps showing the stored rate.
        zvbrTellRefusedSave(QString::fromLatin1(RefusedRateMessage));
        return false;
    }
    return true;
}
