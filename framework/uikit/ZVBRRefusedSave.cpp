#include "ZVBRRefusedSave.h"

#include "Alert+ZVBR.h"
#include "Logging.h"

#include <optional>
#include <utility>

namespace {

struct Telling
{
    int depth = 0;
    // The message to tell and how deep it was told.
    std::optional<QString> message;
    int toldAtDepth = 0;
};

// Alerts are shown on the main thread only, so one state serves.
Telling &telling()
{
    static Telling state;
    return state;
}

} // namespace

void zvbrTellRefusedSave(const QString &message, const QString &reason)
{
    HLOG(QStringLiteral("error: %1 %2").arg(message, reason).trimmed());
    Telling &state = telling();
    if (state.depth == 0) {
        zvbrRunAlert(zvbrAlertWithMessage(message));
        return;
    }
    if (!state.message || state.depth < state.toldAtDepth) {
        state.message = message;
        state.toldAtDepth = state.depth;
    }
}

ZVBRRefusalTelling::ZVBRRefusalTelling()
{
    ++telling().depth;
}

ZVBRRefusalTelling::~ZVBRRefusalTelling()
{
    Telling &state = telling();
    if (--state.depth > 0)
        return;
    const std::optional<QString> message = std::exchange(state.message, std::nullopt);
    if (message)
        zvbrRunAlert(zvbrAlertWithMessage(*message));
}

bool ZVBRRefusalTelling::hasTold()
{
    return telling().message.has_value();
}
