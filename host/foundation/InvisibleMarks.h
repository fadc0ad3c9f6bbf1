#pragma once

#include <QChar>
#include <QString>

// Marks a text carries that are never seen and never typed as part of a number or a date: the
// direction marks right-to-left formatters put around signs, numbers and date separators
// (Arabic dates read "١٦‏/١٢‏/٢٠٢٦" with a right-to-left mark after each part), and the
// invisible spaces, joiners and byte-order marks a paste brings along. Whoever reads typed
// figures or dates drops them, from the text and from the form it reads it in alike.
namespace InvisibleMarks {

bool isMark(QChar c);
QString removed(QString text);

} // namespace InvisibleMarks
