/*
 * Edits one tax in a dialog: the name, rate, paid and collected flags, and for a plain tax also
 * the compound flag, registration code and currency. For a consolidated tax, edits a table of
 * component taxes with an add menu and a remove control. Edits go into the tax object as each
 * control finishes, and nothing is stored until save. Save checks the rate, places a new tax last,
 * stores the tax and closes, then warns when documents already sent keep the old rate. Cancel puts
 * back the data snapshot taken when the dialog was made.
 */
#include "ZVBRTaxEditDialogController.h"

#include "Action+ZVBR.h"
#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTax.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <algorithm>

namespace {

// The table's columns in order; ComponentRateColumn names the third one, which the model treats as
// its first numeric column.
const QStringList ComponentColumnTitles
    = {QStringLiteral("Name"), QStringLiteral("Compound"), QStringLiteral("Rate (%)")};
constexpr int ComponentRateColumn = 2;
// Turns a typed percent into the stored fraction: 7.5 becomes 0.075.
const Decimal Hundred(100);
// What a tax's rate, or a consolidated tax's folded rate, is made of.
const QStringList RateKeys
    = {QStringLiteral("rate"), QStringLiteral("active"), QStringLiteral("compoundTax"),
       QStringLiteral("isConsolidated"), QStringLiteral("consolidatedTaxComponentIDs")};

} // namespace

// A consolidated tax loads its own window layout. A null tax is replaced by a new one, so m_tax is
// never null afterwards. m_originalData holds the tax's data before any edit, for cancel and for
// save's rate check.
ZVBRTaxEditDialogController::ZVBRTaxEditDialogController(std::shared_ptr<ZVBRTax> tax)
    : ZVBRDialogController(tax && tax->isConsolidated()
                               ? QString::fromLatin1(ConsolidatedWindowNibName)
                               : QStringLiteral("ZVBRTaxEditDialogController"))
    , m_tax(tax ? std::move(tax) : std::make_shared<ZVBRTax>())
    , m_originalData(m_tax->objectData())
{ }

// The model's callbacks read this controller's rows, and the model is parented to it, so the table
// must drop it before both go.
ZVBRTaxEditDialogController::~ZVBRTaxEditDialogController()
{
    // The window outlives this class's rows.
    if (auto *window = windowIfLoaded()) {
        if (auto *table = window->findChild<QTableView *>(QStringLiteral("tableView")))
            table->setModel(nullptr);
    }
}

// Unlike the constructor, which makes a new tax for a null one, this factory gives no controller
// for a null tax.
std::shared_ptr<ZVBRTaxEditDialogController>
ZVBRTaxEditDialogController::initForTax(std::shared_ptr<ZVBRTax> tax)
{
    if (!tax)
        return nullptr;
    return std::make_shared<ZVBRTaxEditDialogController>(std::move(tax));
}

namespace {
// The decimals a rate field takes and shows.
constexpr int RateFieldFractionDigits = 8;
} // namespace

// For the component table, with at most 2 decimals: a whole-number rate of 7.125 shows fewer
// digits here than in the rate field, which keeps up to 8.
QString ZVBRTaxEditDialogController::percentText(const Decimal &wholeNumber)
{
    ZVBRNumberFormatter formatter;
    formatter.setMaximumFractionDigits(2);
    return formatter.stringFromNumber(wholeNumber);
}

QString ZVBRTaxEditDialogController::rateFieldText(const Decimal &wholeNumber)
{
    ZVBRNumberFormatter formatter;
    formatter.setMaximumFractionDigits(RateFieldFractionDigits);
    return formatter.stringFromNumber(wholeNumber);
}

bool ZVBRTaxEditDialogController::isConsolidated() const
{
    return m_tax->isConsolidated();
}

// Each accessor loads the window first; the two layouts do not share every control, so most
// callers test the result for null.
QLineEdit *ZVBRTaxEditDialogController::nameTextField()
{
    window();
    return optionalOutlet<QLineEdit>(QStringLiteral("nameTextField"));
}
QLineEdit *ZVBRTaxEditDialogController::rateTextField()
{
    window();
    return optionalOutlet<QLineEdit>(QStringLiteral("rateTextField"));
}
QCheckBox *ZVBRTaxEditDialogController::compoundedCheckBox()
{
    window();
    return optionalOutlet<QCheckBox>(QStringLiteral("compoundedCheckBox"));
}
QLineEdit *ZVBRTaxEditDialogController::registrationTextField()
{
    window();
    return optionalOutlet<QLineEdit>(QStringLiteral("registrationTextField"));
}
QComboBox *ZVBRTaxEditDialogController::currencyPopUp()
{
    window();
    return optionalOutlet<QComboBox>(QStringLiteral("currencyPopUp"));
}
QCheckBox *ZVBRTaxEditDialogController::isPaidCheckBox()
{
    window();
    return optionalOutlet<QCheckBox>(QStringLiteral("isPaidCheckBox"));
}
QCheckBox *ZVBRTaxEditDialogController::isCollectedCheckBox()
{
    window();
    return optionalOutlet<QCheckBox>(QStringLiteral("isCollectedCheckBox"));
}
QMenu *ZVBRTaxEditDialogController::addComponentMenu()
{
    window();
    return m_addMenu;
}

QTableView *ZVBRTaxEditDialogController::tableView()
{
    window();
    return optionalOutlet<QTableView>(QStringLiteral("tableView"));
}

// Fills and wires the controls both layouts share, then takes one of two branches: plain tax or
// consolidated tax.
void ZVBRTaxEditDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    // Parented to the window, so the menu goes when the window does.
    m_addMenu = new QMenu(windowIfLoaded());
    auto *name = outlet<QLineEdit>(QStringLiteral("nameTextField"));
    auto *rate = outlet<QLineEdit>(QStringLiteral("rateTextField"));
    auto *paid = outlet<QCheckBox>(QStringLiteral("isPaidCheckBox"));
    auto *collected = outlet<QCheckBox>(QStringLiteral("isCollectedCheckBox"));
    name->setText(m_tax->name());
    m_shownRateText = rateFieldText(m_tax->rateAsWholeNumber());
    rate->setText(m_shownRateText);
    paid->setChecked(m_tax->isPaid());
    collected->setChecked(m_tax->isCollected());
    // Name, paid and collected are written into the tax at once; only saveAction stores them.
    connect(name, &QLineEdit::editingFinished, this,
            [this, name] { m_tax->setName(name->text()); });
    connect(paid, &QCheckBox::toggled, this, [this](bool on) { m_tax->setIsPaid(on); });
    connect(collected, &QCheckBox::toggled, this, [this](bool on) { m_tax->setIsCollected(on); });
    connect(outlet<QPushButton>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            [this] { saveAction(); });
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelAction(); });

    // A plain tax returns at the end of this branch, so only a consolidated tax reaches the table
    // code below.
    if (!isConsolidated()) {
        auto *compound = outlet<QCheckBox>(QStringLiteral("compoundedCheckBox"));
        auto *registration = outlet<QLineEdit>(QStringLiteral("registrationTextField"));
        auto *currency = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
        compound->setChecked(m_tax->compoundTax());
        registration->setText(m_tax->registrationCode());
        ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(currency);
        // A new tax is in the primary currency until another is chosen.
        if (m_tax->currencyCode().isEmpty())
            m_tax->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
        zvbrSelectItemTitledOrAddInactive(currency, m_tax->currencyCode());
        // The rate is taken through takeRateField, which alerts and restores the field on bad
        // text.
        connect(rate, &QLineEdit::editingFinished, this, [this] { takeRateField(); });
        connect(compound, &QCheckBox::toggled, this,
                [this](bool on) { m_tax->setCompoundTax(on); });
        connect(registration, &QLineEdit::editingFinished, this,
                [this, registration] { m_tax->setRegistrationCode(registration->text()); });
        // An item with a currency object gives that currency's code; otherwise the item's title is
        // used as the code.
        connect(currency, &QComboBox::activated, this, [this, currency] {
            const auto chosen
                = zvbrSelectedRepresentedObject(currency).value<std::shared_ptr<ZVBRCurrency>>();
            m_tax->setCurrencyCode(chosen ? chosen->currencyCode() : zvbrSelectedItemTitle(currency));
        });
        return;
    }

    // The combined rate follows from the components; it is not typed.
    rate->setReadOnly(true);
    // The model has no rows of its own: its row count and cells come from m_tableData through
    // these callbacks.
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    m_model = new ZVBRColumnTableModel(
        ComponentColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return componentData(row, column, role); }, this);
    m_model->setFirstNumberColumn(ComponentRateColumn);
    table->setModel(m_model);
    zvbrShareColumnWidths(table, 0);
    // Segment 0 opens the add menu and segment 1 removes the selected component.
    connect(outlet<QAbstractButton>(QStringLiteral("tableControlAdd")), &QAbstractButton::clicked,
            this, [this] { tableControlAction(0); });
    connect(outlet<QAbstractButton>(QStringLiteral("tableControlRemove")),
            &QAbstractButton::clicked, this, [this] { tableControlAction(1); });
    reloadComponents();
    rebuildAddMenu();
}

// Only the compound column has a tooltip, and only for a compounding component; any other role
// besides display gives an empty value.
QVariant ZVBRTaxEditDialogController::componentData(int row, int column, int role) const
{
    const auto &component = m_tableData.at(row);
    if (role == Qt::ToolTipRole && column == 1)
        return component->compoundTax() ? QStringLiteral("Compounds on the taxes above it")
                                        : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return component->name();
    case 1:
        return component->compoundTax() ? QStringLiteral("✓") : QString();
    case ComponentRateColumn:
        return percentText(component->rateAsWholeNumber());
    }
    return {};
}

// The combined rate depends on the components, so the read-only rate field is refreshed too.
// m_shownRateText is updated with it, so takeRateField treats that text as unchanged.
void ZVBRTaxEditDialogController::reloadComponents()
{
    m_tableData = m_tax->consolidatedTaxComponents();
    if (m_model)
        m_model->reload();
    m_shownRateText = rateFieldText(m_tax->rateAsWholeNumber());
    if (auto *rate = optionalOutlet<QLineEdit>(QStringLiteral("rateTextField")))
        rate->setText(m_shownRateText);
}

// Lists each active tax that is not consolidated. Each item carries its tax and adds it when
// chosen.
void ZVBRTaxEditDialogController::rebuildAddMenu()
{
    m_addMenu->clear();
    for (const auto &tax : ZVBRTax::activeTaxes()) {
        if (tax->isConsolidated())
            continue;
        QAction *item = m_addMenu->addAction(zvbrMenuItemTitle(tax->name()));
        item->setData(QVariant::fromValue(tax));
        connect(item, &QAction::triggered, this, [this, tax] { addTaxComponent(tax); });
    }
}

void ZVBRTaxEditDialogController::addTaxComponent(const std::shared_ptr<ZVBRTax> &component)
{
    // The tax refuses consolidated taxes and ones already listed.
    if (component && m_tax->addToConsolidatedTaxComponents(component.get()))
        reloadComponents();
}

// Add opens the menu just below the button with its first item active, or at the cursor when there
// is no button. Remove takes only the first selected row and ignores a row past the list's end.
void ZVBRTaxEditDialogController::tableControlAction(int segment)
{
    window();
    if (!isConsolidated())
        return;
    if (segment == 0) {
        auto *add = optionalOutlet<QWidget>(QStringLiteral("tableControlAdd"));
        const QPoint origin = add ? add->mapToGlobal(QPoint(4, add->height() + 5)) : QCursor::pos();
        m_addMenu->popup(origin, m_addMenu->actions().value(0));
    } else if (segment == 1) {
        const QModelIndexList selected = tableView()->selectionModel()->selectedRows();
        if (selected.isEmpty() || selected.first().row() >= m_tableData.size())
            return;
        m_tax->removeFromConsolidatedTaxComponents(m_tableData.at(selected.first().row()).get());
        reloadComponents();
    }
}

// Returns false only for text that is no number or is below 0. It returns true without reading
// anything when there is no field, when the tax is consolidated (read-only rate) or when the text
// is as shown. Example: "7.5" sets the rate to 0.075, and the field then shows the rate as a whole
// number again.
bool ZVBRTaxEditDialogController::takeRateField()
{
    auto *field = rateTextField();
    if (!field || isConsolidated())
        return true;
    const QString text = field->text().trimmed();
    // Unchanged text is not read again, so a shown rate is never altered by parsing its formatted
    // form.
    if (text == m_shownRateText)
        return true;
    const std::optional<Decimal> percent = NumberReader().acceptingPercent().read(text);
    if (!percent || *percent < Decimal(0)) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Please enter the tax rate as a percentage of 0 or more, for example "
                           "10 for 10 %.")));
        field->setText(m_shownRateText);
        return false;
    }
    m_tax->setRate(*percent / Hundred);
    m_shownRateText = rateFieldText(m_tax->rateAsWholeNumber());
    field->setText(m_shownRateText);
    return true;
}

// Save takes these fields directly, because editingFinished may not have fired before the save
// button was pressed.
void ZVBRTaxEditDialogController::takeTextFields()
{
    if (auto *name = nameTextField())
        m_tax->setName(name->text());
    if (auto *registration = registrationTextField())
        m_tax->setRegistrationCode(registration->text());
}

// Order matters: text fields first, then the rate, which stops the save on bad text. A new tax
// gets its display order next, then the tax is stored, and only a stored change is compared with
// the snapshot.
void ZVBRTaxEditDialogController::saveAction()
{
    window();
    takeTextFields();
    if (!takeRateField())
        return;
    // A tax without an ID is placed after all others: orders 0, 1 and 4 give 5, and no taxes give
    // 0.
    if (!m_tax->taxID()) {
        // A new tax goes to the end of the list.
        qint64 last = -1;
        for (const auto &tax : ZVBRTax::allTaxes())
            last = std::max(last, tax->displayOrder());
        m_tax->setDisplayOrder(last + 1);
    }
    if (!m_tax->saveChanges()) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The tax rate could not be saved.")));
        return;
    }
    // A new tax is used by no document yet.
    const bool rateChanged = m_originalData.contains(QStringLiteral("taxID"))
        && std::any_of(RateKeys.cbegin(), RateKeys.cend(), [this](const QString &key) {
               return m_originalData.value(key) != m_tax->objectData().value(key);
           });
    // After a save, a later cancel restores the saved state rather than the state before the
    // dialog opened.
    m_originalData = m_tax->objectData();
    // Told once the sheet is closed; closing may let go of this controller.
    const auto saved = m_tax;
    closeWithResult(1);
    if (rateChanged)
        tellDocumentsKeepingRates({saved});
}

// Lists each tax that has documents keeping its rate. Documents are counted once per estimate ID,
// so a document using two such taxes counts once. With no such document there is no alert.
void ZVBRTaxEditDialogController::tellDocumentsKeepingRates(
    const QList<std::shared_ptr<ZVBRTax>> &taxes)
{
    QStringList names;
    QSet<QString> documents;
    for (const auto &tax : taxes) {
        if (!tax)
            continue;
        const auto keeping = ZVBRDocument::documentsKeepingRateOfTax(*tax);
        if (keeping.isEmpty())
            continue;
        names.append(tax->name());
        for (const auto &document : keeping)
            documents.insert(document->estimateID().toString());
    }
    if (!documents.isEmpty())
        zvbrRunAlert(zvbrAlertWithMessage(documentsKeepingRatesMessage(names, documents.size())));
}

// Wording follows the count: 1 gives the singular sentence, and 3 with names A and B gives "3
// documents … use “A”, “B”: …".
QString ZVBRTaxEditDialogController::documentsKeepingRatesMessage(const QStringList &taxNames,
                                                                  qsizetype documents)
{
    QStringList quoted;
    for (const QString &name : taxNames)
        quoted.append(QStringLiteral("“%1”").arg(name));
    const QString used = quoted.join(QStringLiteral(", "));
    if (documents == 1)
        return QStringLiteral("1 document that has gone out (its PDF stored, sent or paid) uses "
                              "%1: it keeps the tax rate it went out with. Drafts follow the "
                              "change.")
            .arg(used);
    return QStringLiteral("%1 documents that have gone out (their PDF stored, sent or paid) use "
                          "%2: they keep the tax rates they went out with. Drafts follow the "
                          "change.")
        .arg(documents)
        .arg(used);
}

// Keys the tax gained since the snapshot are set to an empty value first. Then every key in the
// snapshot gets its old value back.
void ZVBRTaxEditDialogController::cancelAction()
{
    // The panel lists this same object and saves every row when the list is reordered: put
    // back what the tax held, so nothing cancelled is stored later.
    const QVariantMap current = m_tax->objectData();
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!m_originalData.contains(it.key()))
            m_tax->setValueForKey(QVariant(), it.key());
    }
    for (auto it = m_originalData.cbegin(); it != m_originalData.cend(); ++it)
        m_tax->setValueForKey(it.value(), it.key());
    closeWithResult(0);
}
