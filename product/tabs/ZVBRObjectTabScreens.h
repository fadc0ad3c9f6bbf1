#pragma once

// Registers the object-tab screens built so far with the tab host, in place of its placeholders.
void zvbrInstallObjectTabScreens();
