#pragma once

// Installs the product chooser and the product editor as the presenters products open.
// Called at class registration.
void zvbrInstallProductScreens();
