/*
 * Inflates gzip or deflate bodies chunk by chunk with zlib. Stream owns the z_stream and remembers
 * whether it opened. forEncoding picks a decoder, and decode marks that input came, inflates the
 * chunk and, for deflate, may fall back once to a raw stream. inflateChunk runs zlib until the
 * chunk is used up. It sets m_ended at each stream end and starts again when another gzip member
 * follows.
 */
#include "ContentDecoder.h"

#include <zlib.h>

struct ContentDecoder::Stream
{
    z_stream z {};
    bool open = false;

    // Ends any earlier stream first, so switching to raw does not leave zlib state behind. It
    // returns whether the new stream opened.
    bool init(int windowBits)
    {
        end();
        z = z_stream {};
        open = inflateInit2(&z, windowBits) == Z_OK;
        return open;
    }
    void end()
    {
        if (open)
            inflateEnd(&z);
        open = false;
    }
    ~Stream() { end(); }
};

std::unique_ptr<ContentDecoder> ContentDecoder::forEncoding(const QByteArray &contentEncoding)
{
    // Trimmed and lower-cased, so " GZIP" matches too.
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(false));
    if (encoding == "deflate")
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(true));
    return nullptr;
}

ContentDecoder::ContentDecoder(bool deflate)
    : m_stream(std::make_unique<Stream>())
    , m_deflate(deflate)
{
    // Gzip or zlib framing, told by the header.
    m_stream->init(15 + 32);
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::decode(const QByteArray &chunk, QByteArray &decoded, QString *error)
{
    if (chunk.isEmpty())
        return true;
    m_hasInput = true;
    if (inflateChunk(chunk, decoded, error))
        return true;
    // Some servers send "deflate" without the zlib framing: a raw stream from the start.
    if (m_deflate && !m_triedRaw && !m_producedOutput && m_stream->init(-15)) {
        m_triedRaw = true;
        // A stream end seen in the failed attempt must not count for the raw one.
        m_ended = false;
        return inflateChunk(chunk, decoded, error);
    }
    return false;
}

bool ContentDecoder::inflateChunk(const QByteArray &chunk, QByteArray &decoded, QString *error)
{
    if (!m_stream->open) {
        if (error)
            *error = QStringLiteral("The compressed body could not be decoded.");
        return false;
    }
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
    z.avail_in = uInt(chunk.size());
    // Output is drained through a 32 KiB stack buffer, one pass at a time.
    char buffer[32768];
    // Until the input is used up and zlib holds no output back for want of room.
    bool more = z.avail_in > 0;
    while (more) {
        if (m_ended) {
            // Another gzip member may follow the one that ended; anything else after a
            // whole stream is left unread.
            if (z.avail_in < 2 || z.next_in[0] != 0x1f || z.next_in[1] != 0x8b)
                break;
            // The reset keeps the window setting, so the next member is read in the same framing.
            if (inflateReset(&z) != Z_OK)
                break;
            m_ended = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        const int result = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - z.avail_out);
        if (produced > 0) {
            decoded.append(buffer, produced);
            m_producedOutput = true;
        }
        // Another pass is needed while input remains or the buffer filled up, since zlib may still
        // hold output back.
        more = z.avail_in > 0 || z.avail_out == 0;
        if (result == Z_STREAM_END) {
            m_ended = true;
            continue;
        }
        if (result == Z_OK)
            continue;
        // No progress with no input left means zlib wants more, so the next chunk carries on.
        if (result == Z_BUF_ERROR && produced == 0 && z.avail_in == 0)
            break;
        if (result == Z_BUF_ERROR)
            continue;
        // Any other result, such as corrupt data, fails with zlib's own message when it gives one.
        if (error)
            *error = QStringLiteral("The compressed body could not be decoded: %1")
                         .arg(QString::fromLatin1(z.msg ? z.msg : "not a compressed stream"));
        return false;
    }
    return true;
}
