/*
 * Opportunity pane of the Details tab, built on the shared record pane. It hands the base the
 * state attribute, the five state items, the opportunity category list and the forecast date
 * outlet, and adds a type pop-up and a probability field. viewDidLoad fills and wires those two
 * controls after the base has bound its own. viewWillAppear shows their values, and every edit is
 * written to the opportunity as soon as it is made.
 */
#include "ZVBRObjectiveDetailsOpportunityDetailsViewController.h"

#include "Decimal.h"
#include "GWOpportunity.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// Titles and stored state codes in menu order; the shown state is found by matching statusString()
// against these titles.
ZVBRObjectiveDetailsRecordViewController::StatusItems opportunityStates()
{
    return {{QStringLiteral("Open"), GWOpportunity::Open},
            {QStringLiteral("Won"), GWOpportunity::Won},
            {QStringLiteral("Suspended"), GWOpportunity::Suspended},
            {QStringLiteral("Abandoned"), GWOpportunity::Abandoned},
            {QStringLiteral("Lost"), GWOpportunity::Lost}};
}
} // namespace

ZVBRObjectiveDetailsOpportunityDetailsViewController::ZVBRObjectiveDetailsOpportunityDetailsViewController(
    const std::shared_ptr<GWOpportunity> &opportunity)
    : ZVBRObjectiveDetailsRecordViewController(opportunity, QStringLiteral("opportunityStateType"),
                                               opportunityStates(),
                                               QStringLiteral("activeOpportunityCategories"),
                                               QStringLiteral("forecastDatePicker"))
    , m_opportunity(opportunity)
{
    zvbrInitFromNIB(*this);
}

std::shared_ptr<ZVBRObjectiveDetailsOpportunityDetailsViewController>
ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(
    const std::shared_ptr<GWOpportunity> &opportunity)
{
    return opportunity ? std::make_shared<ZVBRObjectiveDetailsOpportunityDetailsViewController>(opportunity)
                       : nullptr;
}

void ZVBRObjectiveDetailsOpportunityDetailsViewController::viewDidLoad()
{
    // The base runs first so that the shared outlets and pop-ups exist before this pane adds its
    // own.
    ZVBRObjectiveDetailsRecordViewController::viewDidLoad();
    m_probabilityTextField = outlet<QLineEdit>(QStringLiteral("probabilityTextField"));
    m_typePopUp = outlet<QComboBox>(QStringLiteral("typePopUp"));
    // "None", a separator, then the active opportunity types from the options cache.
    fillWithOptions(m_typePopUp, QStringLiteral("activeOpportunityTypes"));
    connect(m_typePopUp, &QComboBox::activated, this, [this] { typePopUpAction(); });
    connect(m_probabilityTextField, &QLineEdit::editingFinished, this, [this] { probabilityDidChange(); });
}

void ZVBRObjectiveDetailsOpportunityDetailsViewController::viewWillAppear()
{
    ZVBRObjectiveDetailsRecordViewController::viewWillAppear();
    // Read raw so that a missing probability shows an empty field instead of the text for zero.
    const QVariant probability = m_opportunity->valueForKey(QStringLiteral("probability"));
    m_probabilityTextField->setText(probability.isValid() && !probability.isNull()
                                        ? NumberReader::plainText(m_opportunity->probability())
                                        : QString());
    // An opportunity without a type selects "None".
    selectNamedItem(m_typePopUp, m_opportunity->opportunityType());
}

QString ZVBRObjectiveDetailsOpportunityDetailsViewController::statusString() const
{
    return m_opportunity->opportunityStateString();
}

void ZVBRObjectiveDetailsOpportunityDetailsViewController::typePopUpAction()
{
    // The "None" item carries no object, so choosing it clears the opportunity's type.
    m_opportunity->setOpportunityType(zvbrSelectedRepresentedObject(m_typePopUp).value<DLPObjectPtr>());
}

void ZVBRObjectiveDetailsOpportunityDetailsViewController::probabilityDidChange()
{
    const QString text = m_probabilityTextField->text();
    // An emptied field takes the probability away; text that is no number is refused.
    if (text.trimmed().isEmpty()) {
        // A null value removes the probability rather than storing zero.
        m_opportunity->setStoredValue(QStringLiteral("probability"), QVariant());
        return;
    }
    // Percent input is also accepted; text that does not parse, such as "abc", is overwritten with
    // the stored probability, so the field never keeps a value that was not saved.
    if (const std::optional<Decimal> value = NumberReader().acceptingPercent().read(text))
        m_opportunity->setProbability(*value);
    else
        m_probabilityTextField->setText(NumberReader::plainText(m_opportunity->probability()));
}
