#pragma once

#include <QByteArrayView>
#include <string>
#include <vector>

// Decodes UTF-8 into UTF-16 block by block, as ZVBRTextDecoder does, for the CSV parser's
// common case: runs of ASCII are widened many bytes at a time. Every sequence is checked
// (overlong forms, surrogates, code points beyond U+10FFFF are refused), and a character cut at
// the end of one block is completed by the next.
class ZVBRCSVUTF8Decoder
{
public:
    // A decoder that replaces bytes that are not UTF-8 puts one U+FFFD in their place for each
    // ill-formed piece (the longest start of a sequence that can still be valid, or one byte)
    // and goes on; one that does not stops there.
    explicit ZVBRCSVUTF8Decoder(bool replacesBadBytes = false)
        : m_replacesBadBytes(replacesBadBytes)
    { }

    // Appends the characters of `bytes` to `out`; `flush` says no bytes follow. Stops at the
    // first sequence that is not UTF-8 and returns false with `badOffset` set to where it
    // begins, relative to the start of `bytes` (negative when it began in an earlier block);
    // the characters before it are appended. When replacing, it never fails, and `replaced`
    // (when given) gets the index in `out` of every U+FFFD put in for bad bytes.
    bool decode(QByteArrayView bytes, bool flush, std::u16string &out, qsizetype *badOffset,
                std::vector<qsizetype> *replaced = nullptr);

    // Counts the multi-byte characters and the ill-formed pieces of `bytes`; a sequence cut at
    // the end counts as neither, and `cut` says how many bytes it has.
    struct Tally
    {
        qsizetype multiByte = 0;
        qsizetype illFormed = 0;
        qsizetype cut = 0;
    };
    static Tally tally(QByteArrayView bytes);

    // Bytes of an unfinished character held back from the blocks decoded so far.
    qsizetype pendingBytes() const { return m_pendingSize; }

private:
    bool m_replacesBadBytes = false;
    unsigned char m_pending[4] = {};
    qsizetype m_pendingSize = 0;
};
