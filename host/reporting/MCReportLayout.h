#pragma once

#include <QList>
#include <QString>

// One named element of a layout: an HTML element carrying data-name="[NAME]".
struct MCReportElement
{
    QString name;
    QString tagName;
    // The data-width attribute in points; 0 when the element has none.
    double drawingWidth = 0;
    qsizetype start = 0; // offset of the start tag in the layout's text
    qsizetype end = 0;   // offset just past the element's end tag
};

// The layout of a report template: its HTML with named elements, and the pre-extraction
// script run on a copy of it before data is merged in. The script statements are
//
//     "a comment"
//     element removeElementsWithName:'[NAME]'.
//     (element elementsWithName:'[NAME]') do:[:anElement | anElement setWidth:240.].
//
// A removed element goes with everything inside it; setWidth sets the data-width of every
// element of that name. Widths are points.
class MCReportLayout
{
public:
    MCReportLayout() = default;
    explicit MCReportLayout(const QString &html);

    QString html() const { return m_html; }
    void setHtml(const QString &html) { m_html = html; }
    QString preExtractionScript() const { return m_script; }
    void setPreExtractionScript(const QString &script) { m_script = script; }

    QList<MCReportElement> elementsWithName(const QString &name) const;
    // The drawing width of the first element of the name; 0 when there is none.
    double drawingWidthOfFirstElementWithName(const QString &name) const;
    // Gives every element with a data-width (named or not) the width attribute the
    // rich-text engine reads, which counts CSS pixels (96 an inch), not points.
    void applyDrawingWidths();
    // Marks every element whose style asks to be kept on one page ("page-break-inside:
    // avoid") with two anchors the rich-text engine keeps: KeepTogetherStart + n at its first
    // text, KeepTogetherEnd + n at the first text after it (none when nothing follows). How
    // many were marked.
    int markKeepTogetherElements();
    static constexpr const char *KeepTogetherStart = "mc-keep-start-";
    static constexpr const char *KeepTogetherEnd = "mc-keep-end-";
    // How many were removed.
    int removeElementsWithName(const QString &name);
    void setWidthOfElementsWithName(const QString &name, double width);

    // Runs the statements in order; false with the line and statement in `error` at the
    // first statement it cannot read (the layout then keeps what ran before).
    bool runScript(const QString &script, QString *error);

    // A width as the script writes it: shortest decimal form (240, 112.5).
    static QString widthString(double width);

private:
    QList<MCReportElement> allElements() const;

    QString m_html;
    QString m_script;
};
