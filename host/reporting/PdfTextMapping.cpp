/*
 * Rewrites a PDF's ToUnicode maps so that glyphs mapped to CJK radicals or to Arabic and Hebrew
 * presentation forms read as the ideographs and plain letters. PdfFile first reads the newest
 * cross-reference table and trailer, and stream() finds and inflates each map that a "/ToUnicode N
 * 0 R" reference names. rewrittenMap() parses and rewrites each map, and withUpdates() writes the
 * changed streams after the original bytes with a new table whose /Prev points at the old one. Any
 * step that cannot read its input gives up on that map, and if no map changes the input comes back
 * unchanged.
 */
#include "PdfTextMapping.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace {

// Kangxi radicals and the CJK radicals supplement: characters a CJK font draws with the glyph
// of the ideograph they stand for.
bool isRadical(char32_t c)
{
    return c >= 0x2E80 && c <= 0x2FDF;
}

// Decodes the hex as big-endian UTF-16 units, e.g. "6728" gives 木; a trailing odd byte is dropped.
QString fromUtf16Hex(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    return text;
}

// Writes each UTF-16 unit as four upper-case hex digits, e.g. 木 gives "6728"; a character outside
// the BMP comes out as its two surrogates, eight digits.
QByteArray toUtf16Hex(const QString &text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// Presentation forms: the shaped letters (initial, medial, final, ligatures) of Arabic,
// Persian and Hebrew text that a font's glyph is mapped to, where the text had the plain letter.
bool isPresentationForm(char32_t c)
{
    return (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
}

// The text a glyph stands for, with radicals read as their ideographs and shaped letters as
// the letters written.
QString asWritten(const QString &mapped)
{
    QString text;
    // Each code point is normalized on its own, and only radicals and presentation forms are, so
    // all other text keeps its exact form; NFKC takes ⽊ U+2F4A to 木 U+6728 and the isolated alef
    // U+FE8D to U+0627.
    for (const char32_t c : mapped.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        text += isRadical(c) || isPresentationForm(c) ? one.normalized(QString::NormalizationForm_KC) : one;
    }
    return text;
}

// A ToUnicode map rewritten with radicals read as ideographs; nullopt when it maps none or
// cannot be read.
std::optional<QByteArray> rewrittenMap(const QByteArray &cmap)
{
    // Tokens are hex strings (group 1 holds their digits), the brackets of a bfrange array,
    // keywords and decimal numbers; characters matching none of these, such as slashes, fall
    // between matches and are ignored.
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]|[A-Za-z]+|\\d+"));
    const QString text = QString::fromLatin1(cmap);
    // Maps source code to target text; a QMap lists codes in ascending order on output, and a code
    // mapped twice keeps its last target.
    QMap<uint, QString> mapping;
    // The hex width of the source codes, taken from the last entry read, so the rewritten entries
    // keep it: with "0003" each code is padded to four digits.
    int sourceDigits = 4;
    // Everything from the first block (its leading count included) to the end of the last end
    // keyword is replaced by the rewritten blocks; the text before and after is copied unchanged.
    qsizetype firstBlock = -1;
    qsizetype afterLastBlock = -1;
    enum class State { Outside, Chars, Ranges } state = State::Outside;
    QStringList pending; // tokens of the entry being read
    bool inArray = false;
    QList<QString> arrayItems;
    qsizetype countStart = -1; // where the number before a block keyword starts
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString word = match.captured(0);
        if (state == State::Outside) {
            if (word == QLatin1String("beginbfchar") || word == QLatin1String("beginbfrange")) {
                if (firstBlock < 0)
                    firstBlock = countStart >= 0 ? countStart : match.capturedStart();
                state = word == QLatin1String("beginbfchar") ? State::Chars : State::Ranges;
                pending.clear();
            }
            // Only a number directly before the keyword counts; any other token in between resets
            // this.
            countStart = word.front().isDigit() ? match.capturedStart() : -1;
            continue;
        }
        // Either end keyword closes the block whatever kind it opened; the last one read sets
        // where the copied tail begins.
        if (word == QLatin1String("endbfchar") || word == QLatin1String("endbfrange")) {
            afterLastBlock = match.capturedEnd();
            state = State::Outside;
            countStart = -1;
            continue;
        }
        if (word == QLatin1String("[")) {
            inArray = true;
            arrayItems.clear();
            continue;
        }
        // A range with an array target, "<lo> <hi> [<t1> <t2> ...]", must list one target per
        // code: <0003> <0005> with three strings maps 3, 4 and 5 in order, and any other count
        // gives up on the whole map.
        if (word == QLatin1String("]")) {
            inArray = false;
            if (pending.size() != 2)
                return std::nullopt;
            bool ok1 = false, ok2 = false;
            const uint low = pending[0].toUInt(&ok1, 16);
            const uint high = pending[1].toUInt(&ok2, 16);
            if (!ok1 || !ok2 || high < low || qsizetype(high - low + 1) != arrayItems.size())
                return std::nullopt;
            for (uint code = low; code <= high; ++code)
                mapping.insert(code, fromUtf16Hex(arrayItems[code - low].toLatin1()));
            pending.clear();
            continue;
        }
        if (match.capturedStart(1) < 0)
            return std::nullopt; // a word inside a block: not a map this reads
        const QString hex = match.captured(1);
        if (inArray) {
            arrayItems << hex;
            continue;
        }
        pending << hex;
        // A bfchar entry is two hex strings, source then target.
        if (state == State::Chars && pending.size() == 2) {
            bool ok = false;
            const uint code = pending[0].toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            sourceDigits = int(pending[0].size());
            mapping.insert(code, fromUtf16Hex(pending[1].toLatin1()));
            pending.clear();
        } else if (state == State::Ranges && pending.size() == 3) {
            bool ok1 = false, ok2 = false;
            const uint low = pending[0].toUInt(&ok1, 16);
            const uint high = pending[1].toUInt(&ok2, 16);
            QString first = fromUtf16Hex(pending[2].toLatin1());
            // An empty target has no unit to count up, so it ends the read.
            if (!ok1 || !ok2 || high < low || first.isEmpty())
                return std::nullopt;
            sourceDigits = int(pending[0].size());
            // The last UTF-16 unit counts up along the range.
            for (uint code = low; code <= high; ++code) {
                mapping.insert(code, first);
                first.back() = QChar(char16_t(first.back().unicode() + 1));
            }
            pending.clear();
        }
    }
    // No block found, no end after the last one, or a block still open: the map is not one this
    // can rewrite.
    if (firstBlock < 0 || afterLastBlock < 0 || state != State::Outside)
        return std::nullopt;
    // Only a map where at least one target changes is rewritten; otherwise the caller keeps the
    // stream untouched.
    bool changed = false;
    for (auto entry = mapping.begin(); entry != mapping.end(); ++entry) {
        const QString written = asWritten(entry.value());
        if (written != entry.value()) {
            entry.value() = written;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    // Every entry, ranges included, comes out as a bfchar entry, at most 100 to a block, so 250
    // codes give blocks of 100, 100 and 50; text between the first and last block is not carried
    // over.
    QByteArray out = cmap.left(firstBlock);
    const QList<uint> codes = mapping.keys();
    for (qsizetype start = 0; start < codes.size(); start += 100) {
        const qsizetype count = qMin<qsizetype>(100, codes.size() - start);
        out += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = start; i < start + count; ++i)
            out += '<' + QByteArray::number(codes[i], 16).rightJustified(sourceDigits, '0').toUpper() + "> <"
                + toUtf16Hex(mapping.value(codes[i])) + ">\n";
        out += "endbfchar\n";
    }
    out += cmap.mid(afterLastBlock);
    return out;
}

struct Stream
{
    QByteArray dictionary;
    QByteArray data;
};

// Reads objects from a PDF with a classic cross-reference table and writes an incremental update.
// readCrossReferences must succeed first, because stream() and withUpdates() rely on the offsets,
// trailer and startxref it fills.
class PdfFile
{
public:
    explicit PdfFile(const QByteArray &pdf)
        : m_pdf(pdf)
    {}

    // Reads the cross-reference table the last "startxref" names; false for a file this does
    // not read (a cross-reference stream, a damaged table).
    bool readCrossReferences()
    {
        const qsizetype at = m_pdf.lastIndexOf("startxref");
        if (at < 0)
            return false;
        bool ok = false;
        // The number after "startxref" is read from its own line and must point inside the file at
        // an "xref" keyword.
        m_startxref = m_pdf.mid(at + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
        if (!ok || m_startxref <= 0 || m_startxref >= m_pdf.size() || !m_pdf.mid(m_startxref).startsWith("xref"))
            return false;
        qsizetype position = m_startxref + 4;
        const qsizetype trailer = m_pdf.indexOf("trailer", position);
        if (trailer < 0)
            return false;
        // The table is a series of subsections: a "first count" line, then count lines of "offset
        // generation n|f"; e.g. "0 3" makes the next three lines objects 0, 1 and 2.
        const QList<QByteArray> lines = m_pdf.mid(position, trailer - position).split('\n');
        qint64 object = -1;
        qint64 left = 0;
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            const QList<QByteArray> parts = line.split(' ');
            if (left == 0) {
                if (parts.size() != 2)
                    return false;
                object = parts[0].toLongLong(&ok);
                left = ok ? parts[1].toLongLong(&ok) : 0;
                if (!ok)
                    return false;
                continue;
            }
            if (parts.size() != 3)
                return false;
            // Only in-use entries are kept; free ("f") entries just advance the object number.
            if (parts[2] == "n")
                m_offsets.insert(object, parts[0].toLongLong());
            ++object;
            --left;
        }
        // The trailer dictionary lies between the first "<<" after "trailer" and the last ">>"
        // before "startxref"; it is kept without the outer brackets so withUpdates can add a /Prev
        // inside it.
        const qsizetype open = m_pdf.indexOf("<<", trailer);
        const qsizetype close = m_pdf.lastIndexOf(">>", at);
        if (open < 0 || close < open)
            return false;
        m_trailer = m_pdf.mid(open + 2, close - open - 2);
        // A table listing no in-use object counts as unreadable.
        return !m_offsets.isEmpty();
    }

    // The text of an object after its "N 0 obj" header; empty when there is no such object.
    QByteArray objectBody(qint64 number) const
    {
        const qint64 offset = m_offsets.value(number, -1);
        if (offset < 0 || offset >= m_pdf.size())
            return {};
        const QByteArray header = QByteArray::number(number) + " 0 obj";
        // The header must sit exactly at the recorded offset, and only generation 0 is looked for.
        if (!m_pdf.mid(offset, header.size()) .startsWith(header))
            return {};
        const qsizetype end = m_pdf.indexOf("endobj", offset);
        return end < 0 ? QByteArray() : m_pdf.mid(offset + header.size(), end - offset - header.size());
    }

    // Returns the object's dictionary and data, inflated when the filter is FlateDecode; nullopt
    // for an object without a stream, an unreadable /Length or any other filter.
    std::optional<Stream> stream(qint64 number) const
    {
        const qint64 offset = m_offsets.value(number, -1);
        const QByteArray body = objectBody(number);
        const qsizetype keyword = body.indexOf("stream");
        if (body.isEmpty() || keyword < 0)
            return std::nullopt;
        Stream stream;
        stream.dictionary = body.left(keyword);
        static const QRegularExpression lengthEntry(QStringLiteral("/Length\\s+(\\d+)(\\s+(\\d+)\\s+R)?"));
        const auto length = lengthEntry.match(QString::fromLatin1(stream.dictionary));
        if (!length.hasMatch())
            return std::nullopt;
        bool ok = false;
        qint64 size = length.captured(1).toLongLong(&ok);
        // A /Length given as "N 0 R" is read from the body of object N, e.g. "/Length 12 0 R"
        // reads the number held in object 12.
        if (length.capturedStart(2) >= 0)
            size = objectBody(size).trimmed().toLongLong(&ok);
        if (!ok || size < 0)
            return std::nullopt;
        // The data starts after the end-of-line that must follow the keyword, CRLF or LF; anything
        // else fails.
        qsizetype start = keyword + 6;
        if (body.mid(start, 2) == "\r\n")
            start += 2;
        else if (body.mid(start, 1) == "\n")
            start += 1;
        else
            return std::nullopt;
        const QByteArray header = QByteArray::number(number) + " 0 obj";
        // Positions in body count from the end of the object header, so the object's offset plus
        // the header length turns them back into file positions.
        const qint64 dataStart = offset + header.size() + start;
        if (dataStart + size > m_pdf.size())
            return std::nullopt;
        stream.data = m_pdf.mid(dataStart, size);
        if (stream.dictionary.contains("/FlateDecode")) {
            // qUncompress reads a four-byte big-endian length before the zlib data; the PDF stream
            // has none, so a guess of eight times the packed size plus 64, capped below 2^31, is
            // put in front.
            QByteArray sized(4, '\0');
            const quint32 guess = quint32(qMin<qint64>(size * 8 + 64, 0x7fffffff));
            sized[0] = char(guess >> 24);
            sized[1] = char(guess >> 16);
            sized[2] = char(guess >> 8);
            sized[3] = char(guess);
            stream.data = qUncompress(sized + stream.data);
            if (stream.data.isEmpty())
                return std::nullopt;
        } else if (stream.dictionary.contains("/Filter")) {
            return std::nullopt;
        }
        return stream;
    }

    // Appends each given stream as a new version of its object under the same number, compressed
    // with FlateDecode. It then writes a cross-reference section listing only those objects and a
    // trailer whose /Prev points at the previous table, so readers take the new objects and reach
    // all others through the old table.
    QByteArray withUpdates(const QMap<qint64, QByteArray> &streams) const
    {
        QByteArray out = m_pdf;
        if (!out.endsWith('\n'))
            out += '\n';
        QMap<qint64, qint64> offsets;
        for (auto it = streams.cbegin(); it != streams.cend(); ++it) {
            // qCompress puts Qt's four-byte length before the zlib data; dropping it leaves the
            // zlib stream that FlateDecode expects.
            const QByteArray packed = qCompress(it.value()).mid(4);
            offsets.insert(it.key(), out.size());
            out += QByteArray::number(it.key()) + " 0 obj\n<< /Length " + QByteArray::number(packed.size())
                + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream\nendobj\n";
        }
        const qint64 xref = out.size();
        out += "xref\n";
        // Each object gets a one-entry subsection, e.g. "12 1" followed by its ten-digit offset,
        // generation 00000 and "n"; with the space and LF each entry is 20 bytes.
        for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
            out += QByteArray::number(it.key()) + " 1\n" + QByteArray::number(it.value()).rightJustified(10, '0')
                + " 00000 n \n";
        static const QRegularExpression previous(QStringLiteral("/Prev\\s+\\d+"));
        // Any old /Prev is removed before the new one is added, so the dictionary holds only one.
        const QByteArray trailer = QString::fromLatin1(m_trailer).remove(previous).toLatin1();
        out += "trailer\n<<" + trailer + " /Prev " + QByteArray::number(m_startxref) + " >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    // Refers to the caller's bytes, so a PdfFile must not outlive the array it was built from.
    const QByteArray &m_pdf;
    QMap<qint64, qint64> m_offsets;
    QByteArray m_trailer;
    qint64 m_startxref = 0;
};

} // namespace

// Scans the raw bytes for indirect /ToUnicode references, read as Latin-1 so that each byte is one
// character. A map referenced by several fonts is rewritten once, and one that cannot be read or
// needs no change is skipped.
QByteArray pdfWithTextMappedAsWritten(const QByteArray &pdf)
{
    PdfFile file(pdf);
    // Without a readable table, nothing is changed.
    if (!file.readCrossReferences())
        return pdf;
    static const QRegularExpression reference(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    QMap<qint64, QByteArray> rewritten;
    auto it = reference.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const qint64 number = it.next().captured(1).toLongLong();
        if (rewritten.contains(number))
            continue;
        const auto stream = file.stream(number);
        if (!stream)
            continue;
        if (auto map = rewrittenMap(stream->data))
            rewritten.insert(number, *map);
    }
    return rewritten.isEmpty() ? pdf : file.withUpdates(rewritten);
}
