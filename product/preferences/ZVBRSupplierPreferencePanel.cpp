#include "ZVBRSupplierPreferencePanel.h"

#include "DLPObjectContext.h"
#include "DLPOptionsCache.h"
#include "GWCategory.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

ZVBRSupplierPreferencePanel::ZVBRSupplierPreferencePanel() = default;

ZVBRSupplierPreferencePanel::~ZVBRSupplierPreferencePanel() = default;

QCheckBox *ZVBRSupplierPreferencePanel::enabledCheckbox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("enabledCheckbox"));
}

QLabel *ZVBRSupplierPreferencePanel::orgCategoryLabel()
{
    view();
    return outlet<QLabel>(QStringLiteral("orgCategoryLabel"));
}

QComboBox *ZVBRSupplierPreferencePanel::orgCategoryPopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("orgCategoryPopUp"));
}

void ZVBRSupplierPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    QComboBox *popUp = orgCategoryPopUp();
    popUp->clear();
    zvbrAddPopUpItem(popUp, QString::fromLatin1(NoCategoryTitle));
    zvbrAddPopUpSeparator(popUp);
    if (DLPObjectContext *context = ZVBRLocalHelper::objectContext()) {
        const auto categories
            = context->optionsCache().objectsForKey(QStringLiteral("activeOrganizationCategories"));
        for (const DLPObjectPtr &object : categories) {
            if (const auto category = std::dynamic_pointer_cast<GWCategory>(object))
                zvbrAddPopUpItem(popUp, category->name(), QVariant::fromValue(category),
                                 category->primaryKey());
        }
    }
    // activated, not currentIndexChanged: only the user's choice counts as one.
    connect(popUp, &QComboBox::activated, this, [this] { m_categoryChosen = true; });
    // clicked, not toggled: only the user's click switches the feature.
    connect(enabledCheckbox(), &QCheckBox::clicked, this, [this] { enabledCheckboxAction(); });
}

void ZVBRSupplierPreferencePanel::viewWillAppear()
{
    ZVBRAbstractPreferencePanel::viewWillAppear();
    showSupplierOrdersState();
}

void ZVBRSupplierPreferencePanel::showSupplierOrdersState()
{
    const bool enabled = ZVBRLocalHelper::supplierOrdersEnabled();
    enabledCheckbox()->setChecked(enabled);
    orgCategoryLabel()->setVisible(enabled);
    orgCategoryPopUp()->setVisible(enabled);
    if (!enabled)
        return;
    m_preferenceData = ZVBRLocalHelper::preferenceData();
    const QVariant categoryID = m_preferenceData->value(QString::fromLatin1(SupplierCategoryIDKey));
    QComboBox *popUp = orgCategoryPopUp();
    // A stored category that no longer exists leaves the first item ("No category defined...").
    popUp->setCurrentIndex(0);
    m_storedCategoryNotOffered = false;
    m_categoryChosen = false;
    m_shownCategoryID = categoryID;
    m_shownCategoryIndex = 0;
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (!context || !categoryID.isValid())
        return;
    const auto category = std::dynamic_pointer_cast<GWCategory>(
        context->objectForEntityNamed(QStringLiteral("Category"), categoryID));
    if (!category)
        return;
    // By the category's key: two categories can share a name.
    if (!zvbrSelectItemWithTag(popUp, category->primaryKey()) || popUp->currentIndex() <= 1) {
        popUp->setCurrentIndex(0);
        m_storedCategoryNotOffered = true;
    }
    m_shownCategoryIndex = popUp->currentIndex();
}

void ZVBRSupplierPreferencePanel::enabledCheckboxAction()
{
    const bool on = enabledCheckbox()->isChecked();
    // Refused, the user is told, and the box shows what is stored again.
    if (!ZVBRLocalHelper::setSupplierOrdersEnabled(on))
        zvbrTellRefusedSave(QStringLiteral("Supplier orders could not be switched %1.").arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    showSupplierOrdersState();
}

void ZVBRSupplierPreferencePanel::savePreferences()
{
    // Nothing read, nothing written: the other settings are never lost.
    if (!isViewLoaded() || !enabledCheckbox()->isChecked() || !m_preferenceData)
        return;
    if (m_storedCategoryNotOffered && !m_categoryChosen)
        return;
    const auto category
        = zvbrSelectedRepresentedObject(orgCategoryPopUp()).value<std::shared_ptr<GWCategory>>();
    const QString key = QString::fromLatin1(SupplierCategoryIDKey);
    const bool changed
        = m_categoryChosen || orgCategoryPopUp()->currentIndex() != m_shownCategoryIndex;
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return;
    // Other users share the setting: only this key is written, over the settings as stored
    // now, and only when this user chose a category, or to drop a stored category that no
    // longer exists (unless another user has chosen one meanwhile).
    bool written = false;
    const bool stored = zvbrUpdateDictionaryForKey(
        *defaults, QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey), [&](QVariantMap &dictionary) {
            written = false;
            if (changed) {
                if (category)
                    dictionary.insert(key, category->categoryID());
                else
                    dictionary.remove(key);
                written = true;
            } else if (!category && m_shownCategoryID.isValid() && dictionary.value(key) == m_shownCategoryID) {
                dictionary.remove(key);
                written = true;
            }
        });
    // The panel saves again on its way out (the host's hook, then its view going). A category
    // another user chose meanwhile, which this save left alone, must not become what the panel
    // showed: the next save would take it for a stale one of this panel's and drop it.
    tellWhetherSaved(stored, category ? category->categoryID() : QVariant(),
                     QStringLiteral("The supplier settings could not be saved."));
    if (!stored || !written)
        return;
    m_shownCategoryID = category ? category->categoryID() : QVariant();
    m_shownCategoryIndex = orgCategoryPopUp()->currentIndex();
    m_categoryChosen = false;
}
