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

    // Appends the plain ASCII at the start of `bytes` to `out` and returns how many bytes that
    // was: all of them, or up to the first byte above 0x7F. For a decoder holding no bytes back.
    qsizetype decodeASCII(QByteArrayView bytes, std::u16string &out);

    // How far bytes read as UTF-8, counted piece by piece over blocks given in turn: the
    // well-formed multi-byte characters, those of them that stand alone outside the Latin
    // script and common punctuation, and the ill-formed pieces. A character cut at the end of
    // a block is completed by the next; one cut at the end of all counts as nothing.
    class Tally
    {
    public:
        void add(QByteArrayView bytes);
        qsizetype multiByte() const { return m_multiByte; }
        qsizetype illFormed() const { return m_illFormed; }
        // Multi-byte characters that are not Latin letters, accents, common punctuation or
        // symbols, with no multi-byte character next to them, whose bytes read in Mac OS Roman
        // as a sign before an accented letter: what a text in a single-byte encoding makes by
        // accident ("’é" in Mac OS Roman is an Armenian letter in UTF-8), where a text in
        // another script has its letters side by side.
        qsizetype lone() const { return m_lone + (m_lastMayBeLone ? 1 : 0); }
        qsizetype pieces() const { return m_multiByte + m_illFormed; }

    private:
        void count(int length, char32_t code);

        unsigned char m_cut[4] = {};
        qsizetype m_cutSize = 0;
        qsizetype m_multiByte = 0;
        qsizetype m_illFormed = 0;
        qsizetype m_lone = 0;
        bool m_afterMultiByte = false; // the last piece was a multi-byte character
        bool m_lastMayBeLone = false;  // ... of another script, with none before it
    };

    // Bytes of an unfinished character held back from the blocks decoded so far.
    qsizetype pendingBytes() const { return m_pendingSize; }

private:
    bool m_replacesBadBytes = false;
    unsigned char m_pending[4] = {};
    qsizetype m_pendingSize = 0;
};
