#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>
#include <gtest/gtest.h>

namespace TestSupport {

// A web address on this machine where nothing listens: its connection is refused.
inline QUrl refusingURL()
{
    QTcpServer closed;
    EXPECT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/refused").arg(port));
}

} // namespace TestSupport
