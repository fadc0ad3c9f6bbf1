#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

// What WebView sends into its pages: kept apart from the view so that the page's script and
// the value format it reads can be read (and changed) together.
namespace WebViewBridge {

// The script that defines the global `bridgeName` in a page; its calls go out through
// window.prompt() carrying `marker`.
QString bridgeScriptSource(const QString &marker, const QString &bridgeName);

// The script that tells, through window.prompt() carrying `marker`, each time a frame of the
// document it runs in has loaded (a link followed in the frame, a frame a script added). It
// runs in every frame, in a world of its own that the pages' scripts cannot see.
QString frameLoadScriptSource(const QString &marker);

// A host value as the bridge script reads it: plain values and arrays as they are, the rest
// tagged. Nesting deeper than 64 levels reads as undefined.
QJsonValue encodeValue(const QVariant &value, int depth = 0);

} // namespace WebViewBridge
