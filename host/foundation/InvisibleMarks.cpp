#include "InvisibleMarks.h"

namespace InvisibleMarks {

bool isMark(QChar c)
{
    const char16_t u = c.unicode();
    // Direction marks and embeddings: LRM, RLM, the Arabic letter mark, LRE..RLO, LRI..PDI.
    if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069))
        return true;
    // The zero-width space, the word joiner and the byte-order mark (a zero-width no-break
    // space). Joiners that shape letters (U+200C, U+200D) are part of words and stay.
    return u == 0x200B || u == 0x2060 || u == 0xFEFF;
}

QString removed(QString text)
{
    text.removeIf(isMark);
    return text;
}

} // namespace InvisibleMarks
