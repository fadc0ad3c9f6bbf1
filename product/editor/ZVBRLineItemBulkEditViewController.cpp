/*
 * Applies chosen changes to two or more line items at once. Each field is paired with a check box,
 * and only checked fields are written to every line. viewDidLoad fills the tax pop-up, unchecks
 * every box and runs its action, so all fields start disabled and empty; toggling a box enables or
 * clears its field. The edit button validates the percentage fields and writes the checked values
 * to each non-null line. It then stores the lines through their document, or through the lines'
 * own object context, and closes the window.
 */
#include "ZVBRLineItemBulkEditViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "DLRecordSaving.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWLineItem.h"
#include "Logging.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "WindowController.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorSubViewController.h"
#include "ZVBRLocalHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Disabling also empties the field, so a box unchecked and checked again starts blank rather than
// holding a value the user gave up.
void enableLineField(QLineEdit *field, bool on)
{
    field->setEnabled(on);
    if (!on)
        field->clear();
}

void enableTextView(QPlainTextEdit *view, bool on)
{
    // The text view is also made read-only while off, and emptied the same way.
    view->setEnabled(on);
    view->setReadOnly(!on);
    if (!on)
        view->setPlainText(QString());
}

// The percentage typed into a field as a fraction ("15 %" gives 0.15); none for an empty
// field, and `valid` false for a text that is no number.
std::optional<Decimal> fractionOfField(const QLineEdit *field, bool &valid)
{
    // valid starts true, so an empty field counts as valid with no value. Markup and discount
    // treat that "no value" differently.
    valid = true;
    if (field->text().trimmed().isEmpty())
        return std::nullopt;
    // Uses the single-line editor's conversion, so both editors accept the same percentage texts.
    const auto fraction = ZVBRLineItemEditorSubViewController::fractionFromPercentString(field->text());
    valid = fraction.has_value();
    return fraction;
}

} // namespace

std::shared_ptr<ZVBRLineItemBulkEditViewController> ZVBRLineItemBulkEditViewController::initWithLineItems(
    const QList<std::shared_ptr<ZVBRLineItem>> &lineItems)
{
    // Fewer than two entries gives nullptr.
    if (lineItems.size() < 2)
        return nullptr;
    return std::make_shared<ZVBRLineItemBulkEditViewController>(lineItems);
}

ZVBRLineItemBulkEditViewController::ZVBRLineItemBulkEditViewController(QList<std::shared_ptr<ZVBRLineItem>> lineItems)
    : m_lineItems(std::move(lineItems))
{
    zvbrInitFromNIB(*this);
    // The count includes null entries. The same title later labels the edit button, for example
    // "Bulk edit 3 line items...".
    setTitle(QStringLiteral("Bulk edit %1 line items...").arg(m_lineItems.size()));
}

// The comma expression calls view() only for its effect, readying the form and its outlets, before
// the member is returned. The same pattern serves each accessor below.
QCheckBox *ZVBRLineItemBulkEditViewController::nameCheckBox() { return view(), m_nameCheckBox; }
QLineEdit *ZVBRLineItemBulkEditViewController::nameTextField() { return view(), m_nameTextField; }
QCheckBox *ZVBRLineItemBulkEditViewController::descriptionCheckBox() { return view(), m_descriptionCheckBox; }
QPlainTextEdit *ZVBRLineItemBulkEditViewController::descriptionTextView() { return view(), m_descriptionTextView; }
QCheckBox *ZVBRLineItemBulkEditViewController::notesCheckBox() { return view(), m_notesCheckBox; }
QPlainTextEdit *ZVBRLineItemBulkEditViewController::notesTextView() { return view(), m_notesTextView; }
QCheckBox *ZVBRLineItemBulkEditViewController::markupCheckBox() { return view(), m_markupCheckBox; }
QLineEdit *ZVBRLineItemBulkEditViewController::markupTextField() { return view(), m_markupTextField; }
QCheckBox *ZVBRLineItemBulkEditViewController::discountCheckBox() { return view(), m_discountCheckBox; }
QLineEdit *ZVBRLineItemBulkEditViewController::discountTextField() { return view(), m_discountTextField; }
QCheckBox *ZVBRLineItemBulkEditViewController::taxCheckBox() { return view(), m_taxCheckBox; }
QComboBox *ZVBRLineItemBulkEditViewController::taxPopUp() { return view(), m_taxPopUp; }
QPushButton *ZVBRLineItemBulkEditViewController::editButton() { return view(), m_editButton; }

void ZVBRLineItemBulkEditViewController::loadOutlets()
{
    // These outlets are dereferenced later without null checks, so the form must provide all of
    // them. Only the cancel button is looked up as optional.
    m_nameCheckBox = outlet<QCheckBox>(QStringLiteral("nameCheckBox"));
    m_nameTextField = outlet<QLineEdit>(QStringLiteral("nameTextField"));
    m_descriptionCheckBox = outlet<QCheckBox>(QStringLiteral("descriptionCheckBox"));
    m_descriptionTextView = outlet<QPlainTextEdit>(QStringLiteral("descriptionTextView"));
    m_notesCheckBox = outlet<QCheckBox>(QStringLiteral("notesCheckBox"));
    m_notesTextView = outlet<QPlainTextEdit>(QStringLiteral("notesTextView"));
    m_markupCheckBox = outlet<QCheckBox>(QStringLiteral("markupCheckBox"));
    m_markupTextField = outlet<QLineEdit>(QStringLiteral("markupTextField"));
    m_discountCheckBox = outlet<QCheckBox>(QStringLiteral("discountCheckBox"));
    m_discountTextField = outlet<QLineEdit>(QStringLiteral("discountTextField"));
    m_taxCheckBox = outlet<QCheckBox>(QStringLiteral("taxCheckBox"));
    m_taxPopUp = outlet<QComboBox>(QStringLiteral("taxPopUp"));
    m_editButton = outlet<QPushButton>(QStringLiteral("editButton"));
}

void ZVBRLineItemBulkEditViewController::viewDidLoad()
{
    loadOutlets();
    // Cleared first so the pop-up lists only the tax items added next.
    m_taxPopUp->clear();
    ZVBRLocalHelper::addTaxMenuItemsToMenu(m_taxPopUp);
    m_editButton->setText(title());
    // The lines of a document whose PDF is made are what the PDF shows.
    const auto document = this->document();
    // Lines with no document can always be edited. A locked document disables the button, and
    // editButtonAction consults that state again.
    m_editButton->setEnabled(!document || !document->isLocked());

    const std::pair<QCheckBox *, void (ZVBRLineItemBulkEditViewController::*)()> boxes[] = {
        {m_nameCheckBox, &ZVBRLineItemBulkEditViewController::nameCheckBoxAction},
        {m_descriptionCheckBox, &ZVBRLineItemBulkEditViewController::descriptionCheckBoxAction},
        {m_notesCheckBox, &ZVBRLineItemBulkEditViewController::notesCheckBoxAction},
        {m_markupCheckBox, &ZVBRLineItemBulkEditViewController::markupCheckBoxAction},
        {m_discountCheckBox, &ZVBRLineItemBulkEditViewController::discountCheckBoxAction},
        {m_taxCheckBox, &ZVBRLineItemBulkEditViewController::taxCheckBoxAction},
    };
    // Each box is unchecked before it is connected, so no toggled signal fires. Its action is
    // therefore called directly, leaving every field disabled and empty at start.
    for (const auto &[box, action] : boxes) {
        box->setChecked(false);
        connect(box, &QCheckBox::toggled, this, action);
        (this->*action)();
    }
    connect(m_editButton, &QPushButton::clicked, this, &ZVBRLineItemBulkEditViewController::editButtonAction);
    // Cancel is closing the window: result 0, no line touched.
    if (auto *cancelButton = optionalOutlet<QPushButton>(QStringLiteral("cancelButton"))) {
        connect(cancelButton, &QPushButton::clicked, this, [this] {
            if (WindowController *windowController = this->windowController())
                windowController->close();
        });
    }
}

void ZVBRLineItemBulkEditViewController::nameCheckBoxAction()
{
    enableLineField(nameTextField(), m_nameCheckBox->isChecked());
}

void ZVBRLineItemBulkEditViewController::descriptionCheckBoxAction()
{
    enableTextView(descriptionTextView(), m_descriptionCheckBox->isChecked());
}

void ZVBRLineItemBulkEditViewController::notesCheckBoxAction()
{
    enableTextView(notesTextView(), m_notesCheckBox->isChecked());
}

void ZVBRLineItemBulkEditViewController::markupCheckBoxAction()
{
    enableLineField(markupTextField(), m_markupCheckBox->isChecked());
}

void ZVBRLineItemBulkEditViewController::discountCheckBoxAction()
{
    enableLineField(discountTextField(), m_discountCheckBox->isChecked());
}

void ZVBRLineItemBulkEditViewController::taxCheckBoxAction()
{
    // Unlike the text fields, the pop-up keeps its selection while disabled; applyTax reads the
    // box, not the pop-up's state.
    taxPopUp()->setEnabled(m_taxCheckBox->isChecked());
}

std::shared_ptr<ZVBRDocument> ZVBRLineItemBulkEditViewController::document() const
{
    // Only the first non-null line is asked. The result is null when every entry is null.
    for (const auto &line : m_lineItems) {
        if (line)
            return line->document();
    }
    return nullptr;
}

void ZVBRLineItemBulkEditViewController::editButtonAction()
{
    // Makes sure the outlets exist even if the action runs before the view was shown.
    loadViewIfNeeded();
    const auto document = this->document();
    // The helper is told whether the button was already disabled. When it refuses, the button is
    // disabled so later presses stop here too.
    if (document && zvbrRefuseEditSinceLocked(*document, !m_editButton->isEnabled())) {
        m_editButton->setEnabled(false);
        return;
    }
    const bool applyName = m_nameCheckBox->isChecked();
    const bool applyDescription = m_descriptionCheckBox->isChecked();
    const bool applyNotes = m_notesCheckBox->isChecked();
    const bool applyMarkup = m_markupCheckBox->isChecked();
    const bool applyDiscount = m_discountCheckBox->isChecked();
    // Without an active tax there is nothing to choose, so nothing to apply.
    const bool applyTax = m_taxCheckBox->isChecked() && m_taxPopUp->currentIndex() >= 0;

    bool markupValid = true;
    bool discountValid = true;
    // An unchecked markup or discount stays nullopt and keeps its valid flag true, so only checked
    // fields can fail.
    const auto markup = applyMarkup ? fractionOfField(m_markupTextField, markupValid) : std::nullopt;
    const auto discount = applyDiscount ? fractionOfField(m_discountTextField, discountValid) : std::nullopt;
    // With both invalid, the message names the markup, because the discount is named only when the
    // markup was valid.
    if (!markupValid || !discountValid) {
        // Half-applied changes could not be told apart afterwards: change nothing.
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Please enter the %1 as a percentage, for example \"15 %\".")
                .arg(markupValid ? QStringLiteral("discount") : QStringLiteral("markup")),
            {QStringLiteral("OK")}));
        return;
    }

    const QString name = m_nameTextField->text();
    const QString description = m_descriptionTextView->toPlainText();
    const QString notes = m_notesTextView->toPlainText();
    // Read even when tax is not applied; used only under applyTax.
    const qint64 taxID = zvbrSelectedTag(m_taxPopUp);
    // Null entries are skipped, so the other lines are still edited.
    for (const auto &line : m_lineItems) {
        if (!line)
            continue;
        // Name, description and notes are written even when empty: a checked empty field clears
        // that text on every line.
        if (applyName)
            line->setName(name);
        if (applyDescription)
            line->setDetails(description);
        if (applyNotes)
            line->setNotes(notes);
        // Lines without a cost keep their price: a markup of nothing is nothing.
        if (markup && line->costOfGoods().sign() > 0)
            line->setMarkup(*markup);
        // Lines keep their discount as a percentage; an empty field means no discount.
        if (applyDiscount)
            line->setDiscount(discount ? *discount * Decimal(100) : Decimal(0));
        if (applyTax)
            line->setTaxID(QVariant::fromValue(taxID));
    }
    // Pressing the button is the commit: the lines are stored at once, unless another user
    // has locked the document meanwhile. A save the database refuses is told, the lines read
    // as stored, and the window stays with what was chosen, to be applied again.
    if (document) {
        // A refused save returns with the window still open.
        if (!zvbrSaveDocumentEdits(*document))
            return;
    } else if (!m_lineItems.isEmpty() && m_lineItems.first()) {
        QList<std::shared_ptr<DLPObject>> own;
        for (const auto &line : std::as_const(m_lineItems)) {
            if (line)
                own << line->lineItem()
                    << std::static_pointer_cast<DLPObject>(line->connectorMap());
        }
        // Drops null records before saving.
        own.removeAll(nullptr);
        if (!DLRecordSaving::saveChanges(m_lineItems.first()->lineItem()->objectContext(), own))
            return;
    }

    WindowController *windowController = this->windowController();
    // A dialog closes with result 1, so its completion can tell a commit from Cancel's 0. Any
    // other window is simply closed.
    if (auto *dialog = dynamic_cast<ZVBRDialogController *>(windowController))
        dialog->closeWithResult(1);
    else if (windowController)
        windowController->close();
}
