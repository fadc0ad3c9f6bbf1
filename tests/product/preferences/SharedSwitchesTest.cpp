// Administrators switching one feature at once, each in a process of their own on one database:
// what they switched on together one of them can switch off again.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRSupplierPreferencePanel.h"

#include <QCheckBox>
#include <functional>

namespace {

constexpr int Users = 4;

using SharedSwitches = SharedDatabaseFixture;

struct Switch
{
    const char *name;
    std::function<void(bool on)> set; // as its user sets it
    std::function<bool()> isOn;
};

// The Suppliers panel's box, ticked as an administrator ticks it: a panel opened afresh.
void tickSupplierOrders(bool on)
{
    ZVBRSupplierPreferencePanel panel;
    panel.view()->show();
    if (panel.enabledCheckbox()->isChecked() != on)
        panel.enabledCheckbox()->click();
}

std::shared_ptr<GWUser> signedInUser()
{
    return ZVBRLocalHelper::objectContext()->user();
}

const Switch Switches[] = {
    {"supplier orders, for all users", tickSupplierOrders,
     [] { return ZVBRLocalHelper::supplierOrdersEnabled(); }},
    // A restriction is a feature switched on for one user.
    {"a user kept from reports",
     [](bool on) { EXPECT_TRUE(setZvbrIsAllowedToViewReports(signedInUser(), !on)); },
     [] { return !zvbrIsAllowedToViewReports(signedInUser()); }},
};

} // namespace

TEST_F(SharedSwitches, AFeatureSwitchedOnByUsersAtOnceGoesOffWhenOneSwitchesItOff)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        for (const Switch &s : Switches) {
            for (int round = 0; round < Rounds; ++round) {
                const QString step = QStringLiteral("%1 %2").arg(QLatin1String(s.name)).arg(round);
                ASSERT_TRUE(UserProcesses::meet(step + QStringLiteral(" on")));
                s.set(true);
                ASSERT_TRUE(UserProcesses::meet(step + QStringLiteral(" off")));
                if (user == 0) {
                    ASSERT_TRUE(s.isOn()) << s.name;
                    s.set(false);
                    ASSERT_TRUE(UserProcesses::markDone(step));
                } else {
                    ASSERT_TRUE(UserProcesses::waitUntilDone(step));
                }
                EXPECT_FALSE(s.isOn()) << s.name << ", round " << round << ": switched off, yet still on";
            }
        }
        return;
    }
    ASSERT_TRUE(ZVBRLocalHelper::setSupplierOrdersEnabled(false));
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);
    for (const Switch &s : Switches)
        EXPECT_FALSE(s.isOn()) << s.name;
}
