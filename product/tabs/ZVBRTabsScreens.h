#pragma once

// Installs the finance screens as the presenters the payment records and the Time & Budget
// connector open: the payment editor and the invoicing sheet. Called at class registration.
void zvbrInstallTabsScreens();
