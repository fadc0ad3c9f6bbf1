#pragma once

#include <QString>

// Reverse-DNS domain of every error the CSV reader reports.
inline constexpr char ZVBRCSVErrorDomain[] = "com.vendamo.csv";

enum ZVBRCSVErrorCode : int {
    // A quoted field followed by something other than the delimiter or a newline.
    ZVBRCSVErrorCodeUnexpectedDelimiter = 1,
    // A record whose field count differs from the header's (first line used as keys).
    ZVBRCSVErrorCodeIncorrectNumberOfFields = 2,
    // The input ended inside a quoted field.
    ZVBRCSVErrorCodeUnterminatedQuotedField = 3,
    // Bytes that do not decode in the stream's encoding (or an encoding that is unknown).
    ZVBRCSVErrorCodeUndecodableBytes = 4,
    // The stream could not be opened or read.
    ZVBRCSVErrorCodeStreamUnreadable = 5,
};

// An error of the CSV reader: what went wrong and where. Record numbers count from 1
// (0: before the first record), field indexes from 0 within the record (-1: none), byte
// offsets from the start of the stream, byte-order mark included (-1: unknown), line numbers
// from 1 as a text editor shows them, a quoted field's line breaks included (0: unknown).
class ZVBRCSVError
{
public:
    ZVBRCSVError() = default;
    ZVBRCSVError(int code, const QString &description, quint64 recordNumber = 0,
                 qint64 fieldIndex = -1, qint64 byteOffset = -1, quint64 lineNumber = 0);

    QString domain() const { return QString::fromLatin1(ZVBRCSVErrorDomain); }
    int code() const { return m_code; }
    QString localizedDescription() const { return m_description; }
    quint64 recordNumber() const { return m_recordNumber; }
    qint64 fieldIndex() const { return m_fieldIndex; }
    qint64 byteOffset() const { return m_byteOffset; }
    quint64 lineNumber() const { return m_lineNumber; }

    // "<description> (line L, record R, field F, byte B)", for logs and the command line.
    QString describe() const;

private:
    int m_code = 0;
    QString m_description;
    quint64 m_recordNumber = 0;
    qint64 m_fieldIndex = -1;
    qint64 m_byteOffset = -1;
    quint64 m_lineNumber = 0;
};
