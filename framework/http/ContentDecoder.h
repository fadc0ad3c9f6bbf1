#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// A gzip or deflate body decoded as it arrives. Unlike the transport's own decoding it knows
// whether the compressed stream came to its end, so that a body cut short inside it is told
// apart from a whole one.
class ContentDecoder
{
public:
    // A decoder for the Content-Encoding value; none for an identity or unknown encoding
    // (the body is then taken as it comes).
    static std::unique_ptr<ContentDecoder> forEncoding(const QByteArray &contentEncoding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Appends what `chunk` decodes to; false with the reason when it is not such a stream.
    bool decode(const QByteArray &chunk, QByteArray &decoded, QString *error);
    // Whether any compressed byte came, and whether the last stream begun has ended.
    bool hasInput() const { return m_hasInput; }
    bool isComplete() const { return m_ended; }

private:
    explicit ContentDecoder(bool deflate);
    bool inflateChunk(const QByteArray &chunk, QByteArray &decoded, QString *error);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_deflate = false;
    bool m_hasInput = false;
    bool m_ended = false;
    bool m_producedOutput = false;
    bool m_triedRaw = false;
};
