#pragma once

#include <QByteArrayView>
#include <string>

// Decodes UTF-8 into UTF-16 block by block, as ZVBRTextDecoder does, for the CSV parser's
// common case: runs of ASCII are widened many bytes at a time. Every sequence is checked
// (overlong forms, surrogates, code points beyond U+10FFFF are refused), and a character cut at
// the end of one block is completed by the next.
class ZVBRCSVUTF8Decoder
{
public:
    // Appends the characters of `bytes` to `out`; `flush` says no bytes follow. Stops at the
    // first sequence that is not UTF-8 and returns false with `badOffset` set to where it
    // begins, relative to the start of `bytes` (negative when it began in an earlier block);
    // the characters before it are appended.
    bool decode(QByteArrayView bytes, bool flush, std::u16string &out, qsizetype *badOffset);

    // Bytes of an unfinished character held back from the blocks decoded so far.
    qsizetype pendingBytes() const { return m_pendingSize; }

private:
    unsigned char m_pending[4] = {};
    qsizetype m_pendingSize = 0;
};
