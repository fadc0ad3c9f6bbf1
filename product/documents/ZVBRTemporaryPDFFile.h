#pragma once

#include <QByteArray>
#include <QString>

// PDFs handed to another program (the default viewer, the mail program) are written into
// a folder only this user can read, so a document never lies open in the shared temporary
// folder.
class ZVBRTemporaryPDFFile
{
public:
    // "<temp>/vendamo-pdf-<user name>", made with owner-only rights when missing.
    static QString folder();
    // Writes the data as "<baseName>.pdf" there, replacing an earlier file of that name.
    // Empty (error set) when it cannot be written.
    static QString writePDF(const QByteArray &data, const QString &baseName, QString *error = nullptr);
    // "<baseName><extension>" as a file can be named: file systems take at most 255 bytes (and
    // a safe save names its temporary file with a suffix), so a longer base name is cut at the
    // end, between whole characters.
    static QString fittedFileName(const QString &baseName, const QString &extension);
};
