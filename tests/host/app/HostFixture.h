#pragma once

#include "HostApplication.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A started host program on a demo database of its own (no plug-ins loaded), signed in or
// at its login window: the program's own demo file, or with VENDAMO_TEST_DATABASE_URL the
// test process's PostgreSQL database, emptied and given the same demo data.
class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes and starts the program (SetUp does it once).
    void startHost();
    // Signs the first user of the demo database in; fails the test when that fails.
    void signIn();
    // The file or URL the program opens (another connection opens it too).
    QString databaseLocation() const;

    QTemporaryDir folder;
    std::unique_ptr<HostApplication> host;

private:
    QString m_databaseUrl; // empty on a file
};
