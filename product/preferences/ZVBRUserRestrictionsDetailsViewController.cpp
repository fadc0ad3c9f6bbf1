/*
 * Shows and edits three rights of one user with check boxes, read through the zvbrIsAllowed
 * functions and written through the matching setters, which return whether the write was stored.
 * Each click writes the box's new state, then checkStored reads the right back and, when it
 * differs from the box or was not stored, restores the box and shows an alert. The edit-products
 * box depends on the costs box: refreshEditProductsCheckBox disables and clears it while costs are
 * off, so it runs at load and after every costs click.
 */
#include "ZVBRUserRestrictionsDetailsViewController.h"

#include "Alert+ZVBR.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "ViewController+ZVBR.h"

#include <QCheckBox>

ZVBRUserRestrictionsDetailsViewController::ZVBRUserRestrictionsDetailsViewController(
    std::shared_ptr<GWUser> user)
    : m_user(std::move(user))
{
    zvbrInitFromNIB(*this);
}

ZVBRUserRestrictionsDetailsViewController::~ZVBRUserRestrictionsDetailsViewController() = default;

std::shared_ptr<ZVBRUserRestrictionsDetailsViewController>
ZVBRUserRestrictionsDetailsViewController::initWithUser(std::shared_ptr<GWUser> user)
{
    // initWithUser never builds a controller without a user, so the handlers can dereference
    // m_user.
    if (!user)
        return nullptr;
    return std::make_shared<ZVBRUserRestrictionsDetailsViewController>(std::move(user));
}

QCheckBox *ZVBRUserRestrictionsDetailsViewController::canViewReportsCheckBox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("canViewReportsCheckBox"));
}

QCheckBox *ZVBRUserRestrictionsDetailsViewController::canViewCostsCheckBox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("canViewCostsCheckBox"));
}

QCheckBox *ZVBRUserRestrictionsDetailsViewController::canEditProductsCheckBox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("canEditProductsCheckBox"));
}

void ZVBRUserRestrictionsDetailsViewController::viewDidLoad()
{
    canViewReportsCheckBox()->setChecked(zvbrIsAllowedToViewReports(m_user));
    canViewCostsCheckBox()->setChecked(zvbrIsAllowedToViewCosts(m_user));
    // Runs after the costs box is filled, because it reads that box's state.
    refreshEditProductsCheckBox();
    // clicked fires only on a user action, so the setChecked calls made in
    // refreshEditProductsCheckBox and checkStored do not start these handlers again.
    connect(canViewReportsCheckBox(), &QCheckBox::clicked, this,
            &ZVBRUserRestrictionsDetailsViewController::canViewReportsClicked);
    connect(canViewCostsCheckBox(), &QCheckBox::clicked, this,
            &ZVBRUserRestrictionsDetailsViewController::canViewCostsClicked);
    connect(canEditProductsCheckBox(), &QCheckBox::clicked, this,
            &ZVBRUserRestrictionsDetailsViewController::canEditProductsClicked);
}

void ZVBRUserRestrictionsDetailsViewController::canViewReportsClicked()
{
    QCheckBox *box = canViewReportsCheckBox();
    const bool stored = setZvbrIsAllowedToViewReports(m_user, box->isChecked());
    // The right is read back after the write rather than trusting the box, so a write that was
    // stored yet left the right unchanged still shows as a mismatch.
    checkStored(box, stored, zvbrIsAllowedToViewReports(m_user));
}

void ZVBRUserRestrictionsDetailsViewController::canViewCostsClicked()
{
    QCheckBox *box = canViewCostsCheckBox();
    const bool stored = setZvbrIsAllowedToViewCosts(m_user, box->isChecked());
    checkStored(box, stored, zvbrIsAllowedToViewCosts(m_user));
    // Runs after checkStored so it reads the costs box as corrected; unticking costs disables and
    // clears the edit box without writing the stored edit right.
    refreshEditProductsCheckBox();
}

void ZVBRUserRestrictionsDetailsViewController::canEditProductsClicked()
{
    QCheckBox *box = canEditProductsCheckBox();
    const bool stored = setZvbrIsAllowedToEditProducts(m_user, box->isChecked());
    checkStored(box, stored, zvbrIsAllowedToEditProducts(m_user));
}

void ZVBRUserRestrictionsDetailsViewController::refreshEditProductsCheckBox()
{
    QCheckBox *edit = canEditProductsCheckBox();
    if (!canViewCostsCheckBox()->isChecked()) {
        edit->setEnabled(false);
        // Only the box is cleared; the user's stored edit-products right is not written here.
        edit->setChecked(false);
    } else {
        edit->setEnabled(true);
        edit->setChecked(zvbrIsAllowedToEditProducts(m_user));
    }
}

void ZVBRUserRestrictionsDetailsViewController::checkStored(QCheckBox *box, bool stored,
                                                            bool allowed)
{
    // Example: stored true, read-back right false, box ticked; the box is unticked and the
    // withheld-for-all message is shown. With stored false, the box shows the read-back right and
    // the could-not-be-saved message appears.
    if (stored && allowed == box->isChecked())
        return;
    box->setChecked(allowed);
    // A right withheld for all users cannot be given back to one of them.
    const QString message = stored
        ? QStringLiteral("This right is withheld for all users, so it cannot be given to one user.")
        : QStringLiteral("The change could not be saved.");
    zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("User Restrictions"), message));
}
