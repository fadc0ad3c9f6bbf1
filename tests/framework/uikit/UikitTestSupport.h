#pragma once

#include <QString>
#include <ostream>

class Bundle;

namespace UikitTest {

// The fixture bundle tests/framework/uikit/fixtures/TestBundle.
const Bundle *fixtureBundle();
// A bundle whose Resources are the product's own resources/ folder.
const Bundle *productBundle();
// Runs queued calls and deferred deletions (what the next turn of the event loop would).
void runPostedEvents();

} // namespace UikitTest

// Readable QStrings in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
