#pragma once

#include "HostApplication.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A started host program on a demo database of its own (no plug-ins loaded), signed in or
// at its login window.
class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes and starts the program (SetUp does it once).
    void startHost();
    // Signs the first user of the demo database in; fails the test when that fails.
    void signIn();
    QString databasePath() const;

    QTemporaryDir folder;
    std::unique_ptr<HostApplication> host;
};
