/*
 * A developer dialog built from its own form. windowDidLoad fills the pop-up from the host's
 * detail-edit configuration; choosing an entry builds that detail-edit item, gives it a sample
 * record from the current object context and places it in the container view.
 * showDetailEditTestDialog creates the controller through a shared_ptr and runs it as a plain
 * window, which lets the run hold the controller alive until it closes.
 */
#include "ZVBRDetailViewTestDialog.h"

#include "DLDetailEditView.h"
#include "DLPObjectContext.h"
#include "MCDetailEditView.h"
#include "OrderedVariantMap.h"
#include "ZVBRContainerView.h"
#include "ZVBRHelper.h"
#include "ZVBRInterfaceKit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>

ZVBRDetailViewTestDialog::ZVBRDetailViewTestDialog()
    : ZVBRDialogController(QStringLiteral("ZVBRDetailViewTestDialog"))
{
    zvbrRegisterInterfaceKitWidgets();
}

std::shared_ptr<ZVBRDetailViewTestDialog> ZVBRDetailViewTestDialog::showDetailEditTestDialog()
{
    auto dialog = std::make_shared<ZVBRDetailViewTestDialog>();
    // Made as a shared_ptr before running, so beginRun can lock weak_from_this and keep the dialog
    // alive; the empty completion means nothing is called back on close.
    dialog->runWindow({});
    return dialog;
}

std::pair<QString, bool>
ZVBRDetailViewTestDialog::sampleEntityForIdentifier(const QString &identifier)
{
    // Several identifiers share one entity: "ContactProjectRolePicker" samples a Contact, "Form"
    // samples a CustomRecordSet. An identifier missing from the table gets an empty QString from
    // value(), meaning no sample.
    static const QHash<QString, QString> entities = {
        {QStringLiteral("Contact"), QStringLiteral("Contact")},
        {QStringLiteral("ContactProjectRolePicker"), QStringLiteral("Contact")},
        {QStringLiteral("ContactRelationshipPicker"), QStringLiteral("Contact")},
        {QStringLiteral("Organization"), QStringLiteral("Organization")},
        {QStringLiteral("OrganizationOpportunityRolePicker"), QStringLiteral("Organization")},
        {QStringLiteral("Timeblock"), QStringLiteral("Timeblock")},
        {QStringLiteral("TimeblockLinkingSearch"), QStringLiteral("Timeblock")},
        {QStringLiteral("Task"), QStringLiteral("Task")},
        {QStringLiteral("TaskLinkingSearch"), QStringLiteral("Task")},
        {QStringLiteral("Email"), QStringLiteral("Email")},
        {QStringLiteral("Note"), QStringLiteral("Note")},
        {QStringLiteral("Opportunity"), QStringLiteral("Opportunity")},
        {QStringLiteral("Project"), QStringLiteral("Project")},
        {QStringLiteral("ProjectQuickSearch"), QStringLiteral("Project")},
        {QStringLiteral("LineItem"), QStringLiteral("LineItem")},
        {QStringLiteral("Form"), QStringLiteral("CustomRecordSet")},
        {QStringLiteral("ZVBRLineItem"), QStringLiteral("LineItem")},
    };
    // Only "ZVBRLineItem" takes the last record; "LineItem" and "ZVBRLineItem" both sample
    // LineItem, the first and the last record respectively.
    return {entities.value(identifier), identifier == QLatin1String("ZVBRLineItem")};
}

void ZVBRDetailViewTestDialog::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_popUpButton = outlet<QComboBox>(QStringLiteral("popUpButton"));
    m_containerView = outlet<ZVBRContainerView>(QStringLiteral("containerView"));
    // The button box is optional in the form; when present, rejecting it cancels the dialog.
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, &ZVBRDialogController::cancel);
    // The pop-up's signals are blocked while it is cleared and refilled, so rebuilding the list
    // reports no change of selection.
    const QSignalBlocker blocker(m_popUpButton);
    m_popUpButton->clear();
    const OrderedVariantMap &configuration = MCDetailEditView::detailEditConfiguration();
    // Items follow the configuration's order, each carrying its configuration value as item data.
    for (const QString &key : configuration.keys())
        m_popUpButton->addItem(key, configuration.value(key));
    // Index -1 leaves nothing chosen, so no form shows until the user picks one.
    m_popUpButton->setCurrentIndex(-1);
    connect(m_popUpButton, &QComboBox::activated, this,
            &ZVBRDetailViewTestDialog::popUpButtonAction);
}

void ZVBRDetailViewTestDialog::popUpButtonAction()
{
    // The shown text is the configuration key the item was added under.
    const QString identifier = m_popUpButton->currentText();
    DLPObjectContext *context = ZVBRHelper::objectContext();
    DLDetailEditView *item
        = DLDetailEditView::detailEditItemForConfigurationIdentifier(identifier, context);
    // A null item or context skips the sample, but the container still receives the item, so a
    // null item clears what was shown.
    if (item && context) {
        const auto [entity, last] = sampleEntityForIdentifier(identifier);
        if (!entity.isEmpty()) {
            // The context answers for entities it knows; an unknown one has no sample.
            const auto records = context->objectsForEntityNamed(entity);
            if (!records.isEmpty())
                item->setModel(last ? records.constLast() : records.constFirst());
        }
    }
    // Kept even when null, so shownItem() always reports what the container holds.
    m_shownItem = item;
    m_containerView->setContentView(item);
}
