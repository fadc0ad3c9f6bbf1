#pragma once

#include <QString>

// Names shared across the HTTP client toolkit.
inline constexpr char ZVBRAFNetworkingErrorDomain[] = "ZVKF(AFNetworkingErrorDomain)";
inline constexpr char ZVBRAFNetworkingOperationFailingURLRequestErrorKey[] =
    "ZVKF(AFNetworkingOperationFailingURLRequestErrorKey)";
inline constexpr char ZVBRAFNetworkingOperationFailingURLResponseErrorKey[] =
    "ZVKF(AFNetworkingOperationFailingURLResponseErrorKey)";
inline constexpr char ZVBRAFNetworkingOperationDidStartNotification[] =
    "com.vendamo.networking.operation.start";
inline constexpr char ZVBRAFNetworkingOperationDidFinishNotification[] =
    "com.vendamo.networking.operation.finish";
inline constexpr char ZVBRAFNetworkingReachabilityDidChangeNotification[] =
    "com.vendamo.networking.reachability.change";
inline constexpr char ZVBRAFNetworkingReachabilityNotificationStatusItem[] =
    "ZVKF(AFNetworkingReachabilityNotificationStatusItem)";

namespace ZVBRAFNetworking {

// The strings table of the program's own bundle that translates the toolkit's messages.
inline constexpr char StringsTable[] = "ZVBRAFNetworking";
// The message in the user's language; the text itself when there is no translation.
QString localizedString(const QString &text);

} // namespace ZVBRAFNetworking
