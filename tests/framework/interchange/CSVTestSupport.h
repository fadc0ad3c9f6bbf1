#pragma once

#include "ZVBRCSVError.h"
#include "ZVBRCSVParser.h"
#include "ZVBRCSVParserDelegate.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <optional>

// Records every event of a parse, in order, for the tests to compare.
class CSVRecorder : public ZVBRCSVParserDelegate
{
public:
    QStringList events;
    QList<QStringList> records;
    QStringList comments;
    std::optional<ZVBRCSVError> error;
    bool ended = false;
    // When set, cancels the parse as record `cancelAfterRecord` ends.
    quint64 cancelAfterRecord = 0;

    void parserDidBeginDocument(ZVBRCSVParser *) override { events << QStringLiteral("begin"); }
    void parserDidBeginLine(ZVBRCSVParser *, quint64 record) override
    {
        events << QStringLiteral("line %1").arg(record);
        records.append(QStringList());
    }
    void parserDidReadFieldAtIndex(ZVBRCSVParser *, QStringView field, qint64 index) override
    {
        events << QStringLiteral("field %1 [%2]").arg(index).arg(field);
        records.last().append(field.toString());
    }
    void parserDidReadComment(ZVBRCSVParser *, QStringView comment) override
    {
        events << QStringLiteral("comment [%1]").arg(comment);
        comments << comment.toString();
    }
    void parserDidEndLine(ZVBRCSVParser *parser, quint64 record) override
    {
        events << QStringLiteral("endline %1").arg(record);
        if (cancelAfterRecord && record == cancelAfterRecord)
            parser->cancelParsing();
    }
    void parserDidEndDocument(ZVBRCSVParser *) override
    {
        events << QStringLiteral("end");
        ended = true;
    }
    void parserDidFailWithError(ZVBRCSVParser *, const ZVBRCSVError &e) override
    {
        events << QStringLiteral("fail %1").arg(e.code());
        error = e;
    }

    // Records as "[a][b]" lines joined by "\n", for compact expectations.
    QString rendered() const
    {
        QStringList lines;
        for (const QStringList &record : records) {
            QString line;
            for (const QString &field : record)
                line += QLatin1Char('[') + field + QLatin1Char(']');
            lines << line;
        }
        return lines.join(QLatin1Char('\n'));
    }
};

// Parses the bytes from memory with the options (those that are parser properties).
struct CSVParse
{
    CSVRecorder recorder;
    QByteArray encoding;
    quint64 totalBytesRead = 0;
    quint64 replacedByteCount = 0;
    std::vector<quint64> linesWithReplacedBytes;
};

std::unique_ptr<CSVParse> parseBytes(const QByteArray &bytes, ZVBRCSVParser::Options options = {},
                                     char16_t delimiter = u',',
                                     const QByteArray &encoding = QByteArray(),
                                     quint64 cancelAfterRecord = 0);

// Parses the bytes handed over a few at a time by a stream that cannot be read again, the
// encoding sniffed, with no options.
std::unique_ptr<CSVParse> parseTrickled(const QByteArray &bytes);

// Hands its bytes over a few at a time, as a pipe may, and cannot go back.
class TrickleDevice : public QIODevice
{
public:
    explicit TrickleDevice(QByteArray data)
        : m_data(std::move(data))
    {
    }
    bool isSequential() const override { return true; }
    bool waitForReadyRead(int) override { return m_at < m_data.size(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>({max, 1 + (m_at * 7) % 5, m_data.size() - m_at});
        std::memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};
