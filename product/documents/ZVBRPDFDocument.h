#pragma once

#include <QByteArray>
#include <QString>

// A PDF as the plug-in hands it around: its bytes and the title it is shown and saved under.
struct ZVBRPDFDocument
{
    QByteArray data;
    QString title;
};
