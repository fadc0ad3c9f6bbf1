/*
 * Builds the tab's content for the selected record. setModel wraps the record as a contact or an
 * objective, and navItemClassNames picks the screen class names for that kind, the switched-on
 * features and the user's rights. navItems turns each name into a view controller through
 * factories kept in one registry keyed by class name and shared by every stack view. The resulting
 * navigation goes into the "mainView" container found once the nib has loaded. A name with no
 * working factory becomes a titled placeholder and a log line, so the item still shows.
 */
#include "ZVBRBidrellStackView.h"

#include "Logging.h"

#include "DLPObject.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContact.h"
#include "ZVBRContainerView.h"
#include "ZVBRFeature.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRMessageViewController.h"
#include "ZVBRNavigationViewController.h"
#include "ZVBRObjective.h"

#include <QHash>

namespace {
// A function-local static, so the registry exists on first use whatever order registrations run
// in. Every stack view reads the same registry, so a change affects only navigations built after
// it.
QHash<QString, ZVBRBidrellStackView::ItemFactory> &factories()
{
    static QHash<QString, ZVBRBidrellStackView::ItemFactory> registered;
    return registered;
}

} // namespace

ZVBRBidrellStackView::ZVBRBidrellStackView(QWidget *parent)
    : ZVBRCustomTabView(parent)
{ }

ZVBRBidrellStackView::~ZVBRBidrellStackView()
{
    // The navigation's view sits in the main view; hand it back before the widgets go.
    if (m_mainView)
        m_mainView->setContentViewController(nullptr);
}

void ZVBRBidrellStackView::registerNavigationItemClass(const QString &className,
                                                       ItemFactory factory)
{
    // Registering a class name that is already present replaces its earlier factory.
    factories().insert(className, std::move(factory));
}

void ZVBRBidrellStackView::unregisterNavigationItemClass(const QString &className)
{
    // Removing a name that was never registered leaves the registry as it is.
    factories().remove(className);
}

QString ZVBRBidrellStackView::titleForNavigationItemClass(const QString &className)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("ZVBRContactObjectiveListViewController"), QStringLiteral("Objectives")},
        {QStringLiteral("ZVBRIncomingPaymentSummaryViewController"), QStringLiteral("Finance")},
        {QStringLiteral("ZVBROutgoingPaymentSummaryViewController"),
         QStringLiteral("Supplier Finance")},
        {QStringLiteral("ZVBRRetainerPaymentSummaryViewController"), QStringLiteral("Retainers")},
        {QStringLiteral("ZVBRObjectiveDetailsGlobalViewController"), QStringLiteral("Details")},
        {QStringLiteral("ZVBRLumafenObjectiveStatisticsViewController"),
         QStringLiteral("Job Statistics")},
        {QStringLiteral("ZVBRLumafenObjectiveBudgetViewController"), QStringLiteral("Budget")},
        {QStringLiteral("ZVBRObjectiveActivitiesViewController"), QStringLiteral("Activities")},
        {QStringLiteral("ZVBRObjectiveDocumentsViewController"), QStringLiteral("Documents")},
    };
    // A class name not in the table is its own title.
    return titles.value(className, className);
}

void ZVBRBidrellStackView::mcAwakeFromNib()
{
    ZVBRCustomTabView::mcAwakeFromNib();
    // Stays null when the nib has no child of that name; setModel then keeps the record but builds
    // no navigation.
    m_mainView = findChild<ZVBRContainerView *>(QStringLiteral("mainView"));
    if (m_mainView)
        m_mainView->setBackgroundColor(QColor::fromRgbF(0.9, 0.9, 0.9, 1.0));
}

void ZVBRBidrellStackView::setModel(const std::shared_ptr<DLPObject> &model)
{
    // Must come first so that mcAwakeFromNib has looked up m_mainView before it is tested below.
    awakeFromNibIfNeeded();
    m_model = model;
    // The contact wrap is tried first; otherwise the objective wrap's result, whatever it is,
    // becomes the bridging object.
    if (auto contact = ZVBRContact::contactForObject(model))
        m_bridgingObject = contact;
    else
        m_bridgingObject = ZVBRObjective::objectiveForObject(model);
    // Dropped before any early return, so without a main view navigationViewController answers
    // nullptr instead of a navigation for the previous record.
    m_navigation.reset();
    if (!m_mainView)
        return;
    // Only a record with a primary key gets a navigation, and its items are made anew on each
    // call.
    if (model && model->hasPrimaryKey()) {
        QList<ZVBRNavigationViewController::Item> items;
        for (const auto &item : navItems())
            items.append(item);
        m_navigation = ZVBRNavigationViewController::initWithItems(
            items, ZVBRNavigationViewController::SegmentedControlStyle);
        m_mainView->setContentViewController(m_navigation);
    } else if (model) {
        m_mainView->setContentViewController(
            ZVBRMessageViewController::messageViewControllerWithMessage(
                QString::fromLatin1(UnsavedMessage), QString::fromLatin1(UnsavedSubject)));
    } else {
        // No record (nothing selected in the list): nothing to extend, and nothing to say.
        m_mainView->setContentViewController(nullptr);
    }
}

bool ZVBRBidrellStackView::isSupplier() const
{
    const QVariant supplierCategoryID = ZVBRLocalHelper::supplierCategoryID();
    // Without a stored supplier category no record counts as a supplier.
    if (!supplierCategoryID.isValid() || supplierCategoryID.toString().isEmpty())
        return false;
    std::shared_ptr<GWCategory> category;
    if (auto organization = std::dynamic_pointer_cast<GWOrganization>(m_model))
        category = organization->category();
    else if (auto person = std::dynamic_pointer_cast<GWContact>(m_model))
        category = person->category();
    // A record that is neither an organization nor a person has no category here and is not a
    // supplier.
    if (!category)
        return false;
    bool numeric = false;
    const qint64 stored = supplierCategoryID.toString().toLongLong(&numeric);
    // The stored setting must parse as an integer: a setting of "12" matches category ID 12, while
    // a non-numeric setting matches nothing.
    return numeric && category->categoryID().toLongLong() == stored;
}

QStringList ZVBRBidrellStackView::navItemClassNames() const
{
    QStringList names;
    // For a contact, the outgoing-payment screen is added only for a supplier and a user who may
    // view costs.
    if (std::dynamic_pointer_cast<ZVBRContact>(m_bridgingObject)) {
        names << QStringLiteral("ZVBRContactObjectiveListViewController")
              << QStringLiteral("ZVBRIncomingPaymentSummaryViewController");
        if (ZVBRLocalHelper::currentUserCanViewCosts() && isSupplier())
            names << QStringLiteral("ZVBROutgoingPaymentSummaryViewController");
        names << QStringLiteral("ZVBRRetainerPaymentSummaryViewController");
    } else if (auto objective = std::dynamic_pointer_cast<ZVBRObjective>(m_bridgingObject)) {
        names << QStringLiteral("ZVBRObjectiveDetailsGlobalViewController");
        if (ZVBRFeature::currentUserHasFeatureWithID(
                QString::fromLatin1(ZVBRLumafenHelper::LumafenFeatureID))) {
            names << QStringLiteral("ZVBRLumafenObjectiveStatisticsViewController")
                  << QStringLiteral("ZVBRLumafenObjectiveBudgetViewController");
        }
        if (ZVBRLocalHelper::activitiesEnabled())
            names << QStringLiteral("ZVBRObjectiveActivitiesViewController");
        names << QStringLiteral("ZVBRObjectiveDocumentsViewController");
        if (objective->project()) {
            names << QStringLiteral("ZVBRIncomingPaymentSummaryViewController");
            // Unlike the contact branch, supplier orders being enabled decides this item here, not
            // the supplier category.
            if (ZVBRLocalHelper::supplierOrdersEnabled()
                && ZVBRLocalHelper::currentUserCanViewCosts())
                names << QStringLiteral("ZVBROutgoingPaymentSummaryViewController");
            names << QStringLiteral("ZVBRRetainerPaymentSummaryViewController");
        }
    }
    // A bridging object that is neither kind gets an empty list.
    return names;
}

QList<std::shared_ptr<ViewController>> ZVBRBidrellStackView::navItems() const
{
    QList<std::shared_ptr<ViewController>> items;
    for (const QString &className : navItemClassNames()) {
        // An unknown name gives an empty function, which tests false below.
        const ItemFactory factory = factories().value(className);
        // A registered factory can still return nullptr, for example a contact-only screen handed
        // an objective, and that also gets the placeholder.
        std::shared_ptr<ViewController> item = factory ? factory(m_bridgingObject) : nullptr;
        if (!item) {
            HLOG(QStringLiteral("No tab view of class \"%1\" is registered.").arg(className));
            item = zvbrUnavailableViewController(titleForNavigationItemClass(className));
        }
        // Set on placeholders too, so every item carries the class name it was meant to be.
        item->setIdentifier(className);
        items.append(item);
    }
    return items;
}
