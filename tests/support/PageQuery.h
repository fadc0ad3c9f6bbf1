#pragma once

#include "TestDeadline.h"

#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <optional>

namespace TestSupport {

// Asks a web view's page a question that changes nothing (a text, a count) and returns its
// answer, undefined when none came before the deadline. The engine may forget a question asked
// while its page is changing: one left unanswered for a while is asked again, so a forgotten
// question costs some time, never the test, and a slow answer is still taken.
template<class View>
QVariant askPage(View &view, const QString &script, int deadlineMs = TestDeadline::EventMs)
{
    constexpr int AskAgainMs = 30 * 1000;
    QElapsedTimer clock;
    clock.start();
    // Every answer counts, also one to an earlier asking: the state outlives this call.
    auto answer = std::make_shared<std::optional<QVariant>>();
    for (;;) {
        view.evaluateScript(script, [answer](const QVariant &value) {
            if (!answer->has_value())
                *answer = value;
        });
        const int left = deadlineMs - int(clock.elapsed());
        if (QTest::qWaitFor([&] { return answer->has_value(); }, std::clamp(left, 0, AskAgainMs)))
            return **answer;
        if (clock.elapsed() >= deadlineMs)
            return {};
    }
}

} // namespace TestSupport
