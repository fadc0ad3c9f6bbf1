#pragma once

#include <QByteArray>

// What a PDF's text reads as when it is copied or searched comes from each font's ToUnicode
// map, which Qt's PDF writer builds glyph by glyph from the lowest character the font draws
// with that glyph. CJK fonts draw an ideograph and its Kangxi radical (木 U+6728 and ⽊ U+2F4A)
// with one glyph, so a customer's name in Chinese or Japanese read back as radicals and could
// not be found. This rewrites such maps to the ideographs, as an incremental update appended
// to the file (the pages are untouched); a PDF with nothing to rewrite comes back as it was.
QByteArray pdfWithTextMappedAsWritten(const QByteArray &pdf);
