#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class QIODevice;
class ZVBRTextEncoder;

// Writes delimited text to a byte stream, a field or a line at a time, in any encoding and with
// any single character as delimiter. A field is quoted (its double quotes doubled) when it holds
// a newline character, the delimiter or a double quote; nothing else is quoted. Lines end in a
// line feed.
//
// Every write reports failure: once a write to the stream fails (full disk, closed stream, a
// character the encoding lacks) the writer stops writing and returns false from then on, with
// errorString() telling why. A file written through the path initialiser replaces the old file
// only when closeStream() succeeds, so a failed export never destroys what was there.
class ZVBRCSVWriter
{
public:
    enum class ByteOrderMark {
        FromEncoding, // the mark the encoding's converter makes ("UTF-16", "UTF-32"), else none
        Always,       // U+FEFF in front in every encoding (spreadsheets read UTF-8 so)
    };

    // UTF-8 with ',' to the file at the path, which is replaced when the writer closes.
    explicit ZVBRCSVWriter(const QString &path);
    // The designated initialiser. The stream is opened for writing when it is not open yet and
    // closed by closeStream() or the destructor; it stays the caller's object. `encoding` is an
    // ICU converter name (see ZVBRTextEncoding). An unknown encoding or a stream that does not
    // open leaves the writer failed.
    ZVBRCSVWriter(QIODevice *stream, const QByteArray &encoding, char16_t delimiter,
                  ByteOrderMark mark = ByteOrderMark::FromEncoding);
    ~ZVBRCSVWriter();
    ZVBRCSVWriter(const ZVBRCSVWriter &) = delete;
    ZVBRCSVWriter &operator=(const ZVBRCSVWriter &) = delete;

    // One field; an invalid QVariant is the empty text, a boolean "1" or "0", anything else
    // its text form.
    bool writeField(const QVariant &field);
    // Ends the line with a line feed.
    bool finishLine();
    // One whole line (ending a line already begun first); an empty list writes an empty line.
    bool writeLineOfFields(const QVariantList &fields);
    bool writeLineOfFields(const QStringList &fields);
    // One comment line ("#text") per line of the text.
    bool writeComment(const QString &text);
    // Flushes and closes the stream (committing a file written through a path); false when
    // anything written was lost. Writes after it go nowhere and return false.
    bool closeStream();

    bool hasFailed() const { return m_failed; }
    QString errorString() const { return m_errorString; }

private:
    ZVBRCSVWriter(std::unique_ptr<QIODevice> stream, const QByteArray &encoding,
                  char16_t delimiter);
    bool writeText(QStringView text);
    bool writeBytes(const QByteArray &bytes);
    bool fail(const QString &why);
    bool needsQuotes(QStringView text) const;

    QIODevice *m_stream = nullptr;
    std::unique_ptr<QIODevice> m_ownedStream;
    QByteArray m_encoding;
    std::unique_ptr<ZVBRTextEncoder> m_encoder;
    char16_t m_delimiter = u',';
    QByteArray m_delimiterBytes;
    QByteArray m_newlineBytes;
    QByteArray m_scratch;
    quint64 m_currentField = 0;
    bool m_lineHasText = false;
    bool m_wroteAnything = false;
    bool m_failed = false;
    QString m_errorString;
};
