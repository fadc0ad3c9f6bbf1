/*
 * Prepares text so that Qt labels, message boxes and tool tips show it as written and wrap it.
 * breakableAnywhere is the shared step: show() uses it for wrapping labels, and toolTip() uses it
 * before escaping the text into a pre-wrap paragraph that isToolTip() recognises.
 */
#include "PlainText.h"

#include <QLabel>

namespace {

// Runs up to this long wrap as words do; longer ones get a break opportunity this often.
constexpr int LongRun = 24;
constexpr int BreakEvery = 12;
constexpr QChar ZeroWidthSpace(0x200B);
const QLatin1String ToolTipStart("<p style=\"white-space:pre-wrap\">");
const QLatin1String ToolTipEnd("</p>");

} // namespace

QString PlainText::breakableAnywhere(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / BreakEvery);
    int run = 0;
    // The run counts characters since the last space or zero-width space. At counts 24, 36, 48 and
    // so on, a zero-width space goes before the character. A 30-letter word gets one, before its
    // 25th letter. A low surrogate or a mark is never split from what precedes it, so that break
    // moves on to the next multiple of 12.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == ZeroWidthSpace) {
            run = 0;
        } else if (run >= LongRun && run % BreakEvery == 0 && !c.isLowSurrogate()
                   && !c.isMark()) {
            result += ZeroWidthSpace;
        }
        if (!c.isSpace() && c != ZeroWidthSpace)
            ++run;
        result += c;
    }
    return result;
}

void PlainText::show(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(label->wordWrap() ? breakableAnywhere(text) : text);
    label->setToolTip(toolTip(text));
}

QString PlainText::toolTip(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QString();
    return ToolTipStart + breakableAnywhere(text).toHtmlEscaped() + ToolTipEnd;
}

bool PlainText::isToolTip(const QString &text)
{
    return text.startsWith(ToolTipStart) && text.endsWith(ToolTipEnd);
}
