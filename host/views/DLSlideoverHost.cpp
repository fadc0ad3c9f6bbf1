/*
 * Finds the widget a slide-over should attach to by walking up the parent chain.
 */
#include "DLSlideoverHost.h"

#include <QWidget>

DLSlideoverHost::~DLSlideoverHost() = default;

QWidget *mcFirstEnclosingSlideoverHost(QWidget *view)
{
    for (QWidget *candidate = view; candidate; candidate = candidate->parentWidget()) {
        // Uses dynamic_cast because DLSlideoverHost is not a QObject; a host that ignores
        // slide-overs is passed over for its ancestors.
        auto *host = dynamic_cast<DLSlideoverHost *>(candidate);
        if (host && !host->ignoreForSlideoverUse())
            return candidate;
    }
    return nullptr;
}
