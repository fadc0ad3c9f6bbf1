#pragma once

#include "PartiesFixture.h"

#include <QCoreApplication>
#include <QEvent>

// The sample database for panels that open dialogs. A closed dialog lets go of itself on the
// next turn of the event loop; that turn is taken before the database goes, so no dialog is
// left for the application's own teardown.
class PreferenceDialogsFixture : public PartiesFixture
{
protected:
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        PartiesFixture::TearDown();
    }
};
