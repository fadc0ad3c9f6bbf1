/*
 * Stores where a CSV error happened and formats it as one line, leaving out each position that is
 * marked unknown.
 */
#include "ZVBRCSVError.h"

ZVBRCSVError::ZVBRCSVError(int code, const QString &description, quint64 recordNumber,
                           qint64 fieldIndex, qint64 byteOffset, quint64 lineNumber)
    : m_code(code)
    , m_description(description)
    , m_recordNumber(recordNumber)
    , m_fieldIndex(fieldIndex)
    , m_byteOffset(byteOffset)
    , m_lineNumber(lineNumber)
{
}

QString ZVBRCSVError::describe() const
{
    QString where;
    if (m_lineNumber > 0)
        where = QStringLiteral("line %1, ").arg(m_lineNumber);
    where += QStringLiteral("record %1").arg(m_recordNumber);
    if (m_fieldIndex >= 0)
        where += QStringLiteral(", field %1").arg(m_fieldIndex);
    if (m_byteOffset >= 0)
        where += QStringLiteral(", byte %1").arg(m_byteOffset);
    // Without a description the code stands in, e.g. "CSV error 3".
    const QString text = m_description.isEmpty()
        ? QStringLiteral("CSV error %1").arg(m_code)
        : m_description;
    return QStringLiteral("%1 (%2)").arg(text, where);
}
