/*
 * Tests of two helpers: one opens an object browser window on a list of values, and the other
 * wraps HTML in the styling of a given font and turns HTML into a text fragment.
 */
#include "ZVBRHelper.h"
#include "FSInterpreter.h"

#include <QCoreApplication>
#include <QFont>
#include <QTextDocumentFragment>
#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(ZVBRHelper, TheObjectBrowserOpensOnTheObjectsGiven)
{
    // A QPointer becomes null if the window is deleted, so the checks below cannot touch a freed
    // window.
    QPointer<QWidget> window = ZVBRHelper::showFScriptBrowserForObjects(
        {QVariantMap {{"key", "value"}}, QStringLiteral("text")});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Object Browser"));
    QTreeWidget *tree = FSInterpreter::treeOfWindow(window);
    ASSERT_TRUE(tree);
    // There is one top-level row per object given, in order, and column 1 of the second row shows
    // the string itself.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("text"));
    window->close();
    // Runs any deferred deletions the close posted, so the window is gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// HTML shown in the given font: the size in whole pixels (a fraction cut off), the family
// and the text as given, whatever they hold.
TEST(ZVBRHelper, HTMLIsWrappedInTheFontAsGiven)
{
    const struct
    {
        const char *family;
        qreal points;
        const char *html;
        const char *size; // as asked of the parser
        const char *text; // what the styled text reads
    } cases[] = {
        {"DejaVu Sans", 12.5, "<b>Total</b>", "font-size:12px;", "Total"},
        {"DejaVu Sans", 9.99, "", "font-size:9px;", ""},
        {"Sans %1 Pro", 11, "<i>50% off</i>", "font-size:11px;", "50% off"},
        {"DejaVu Sans", 10, "Rabatt %1 für %2 Ελληνικά 漢字", "font-size:10px;", "Rabatt %1 für %2 Ελληνικά 漢字"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        QFont font(QString::fromUtf8(c.family));
        // A point size of 12.5 must come out as font-size:12px and 9.99 as 9px: the whole part is
        // kept, not rounded.
        font.setPointSizeF(c.points);
        const QString html = QString::fromUtf8(c.html);
        const QString wrapped = ZVBRHelper::htmlWrappedForFont(html, font);
        // arg fills the template's placeholder with the family text. A family that itself holds %1
        // is inserted unchanged, because arg does not rescan what it inserts.
        EXPECT_TRUE(wrapped.contains(QStringLiteral("font-family:'%1';").arg(QString::fromUtf8(c.family))))
            << wrapped.toStdString();
        EXPECT_TRUE(wrapped.contains(QString::fromLatin1(c.size))) << wrapped.toStdString();
        // The plain text must keep percent signs and non-Latin characters unchanged, and an empty
        // input gives an empty text.
        EXPECT_EQ(ZVBRHelper::stringFromHTML(html, &font).toPlainText(), QString::fromUtf8(c.text));
    }
}
