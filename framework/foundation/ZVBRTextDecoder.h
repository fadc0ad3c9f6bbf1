#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <string>

struct UConverter;

// Decodes a byte stream block by block into UTF-16. A character cut at the end of one block is
// kept and completed by the next, so blocks may end anywhere.
class ZVBRTextDecoder
{
public:
    explicit ZVBRTextDecoder(const QByteArray &encoding);
    ~ZVBRTextDecoder();
    ZVBRTextDecoder(const ZVBRTextDecoder &) = delete;
    ZVBRTextDecoder &operator=(const ZVBRTextDecoder &) = delete;

    // false when the encoding is unknown.
    bool isValid() const { return m_converter != nullptr; }

    // Appends the characters of `bytes` to `out`; `flush` says no bytes follow. Stops at the
    // first byte sequence that does not decode and returns false with `badOffset` set to where
    // it begins, relative to the start of `bytes` (negative when it began in an earlier block);
    // the characters before it are appended.
    bool decode(QByteArrayView bytes, bool flush, std::u16string &out, qsizetype *badOffset);

    // Bytes of an unfinished character held back from the blocks decoded so far.
    qsizetype pendingBytes() const;

private:
    UConverter *m_converter = nullptr;
};
