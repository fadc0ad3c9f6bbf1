#pragma once

#include "ViewController.h"

#include <memory>

class GWUser;
class QCheckBox;

// The rights of one user: view reports, view costs, edit products. Each box is stored for
// the user the moment it changes. Editing products needs the costs right, so that box is
// off and disabled while costs are withheld (the stored edit right stays as it was).
class ZVBRUserRestrictionsDetailsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRUserRestrictionsDetailsViewController(std::shared_ptr<GWUser> user);
    ~ZVBRUserRestrictionsDetailsViewController() override;

    // nullptr without a user.
    static std::shared_ptr<ZVBRUserRestrictionsDetailsViewController>
    initWithUser(std::shared_ptr<GWUser> user);

    const std::shared_ptr<GWUser> &user() const { return m_user; }
    QCheckBox *canViewReportsCheckBox();
    QCheckBox *canViewCostsCheckBox();
    QCheckBox *canEditProductsCheckBox();

protected:
    void viewDidLoad() override;

private:
    void canViewReportsClicked();
    void canViewCostsClicked();
    void canEditProductsClicked();
    void refreshEditProductsCheckBox();
    // When the stored right differs from the box (not written, or withheld for all users),
    // shows the stored right and says why.
    void checkStored(QCheckBox *box, bool stored, bool allowed);

    std::shared_ptr<GWUser> m_user;
};
