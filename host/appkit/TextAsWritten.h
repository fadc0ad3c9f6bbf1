#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;
class QHelpEvent;
class QWidget;

// Text a user or a record wrote is shown as written in every window of the program, without
// each screen asking for it:
// - a label shows its text as plain text (markup as its characters) unless its code made it
//   rich on purpose (setTextFormat(Qt::RichText));
// - a tool tip, a list cell's and a column heading's tool tip included, shows its text as
//   written, its line breaks kept and a long word wrapped, unless its widget was marked as
//   having rich tool tips;
// - a window title shows "[*]" as those three characters, unless its window was marked as
//   using it as the place of the modified mark;
// - an "&" in a button's text is shown, and never becomes a keyboard shortcut, unless the
//   button was marked as having that text's shortcut on purpose (a form's own texts are);
// - a label, button or list cell whose text its space cuts shows the whole text as its tool
//   tip when it has none of its own.
// It watches the application, installed once by the program and by the first view or window
// controller made.
class TextAsWritten : public QObject
{
    Q_OBJECT
public:
    // Installs the watch on the application (once; nothing without an application).
    static void ensureInstalled();
    static bool isInstalled();

    // The widget's tool tips (for a list, its cells' and headings' tool tips) are markup on
    // purpose.
    static void allowRichToolTips(QWidget *widget);
    // The window's title uses "[*]" as the place of the modified mark.
    static void allowTitlePlaceholder(QWidget *window);
    // The button's present text carries a keyboard shortcut on purpose ("&Save"); a text set
    // later shows its "&" as written.
    static void allowMnemonic(QAbstractButton *button);

    // The title to give a window for it to show `title` as written: every "[*]" doubled.
    static QString windowTitleAsWritten(const QString &title);
    // The text to give a button for it to show `text` as written: every "&" doubled.
    static QString buttonTextAsWritten(const QString &text);
    // What a button or a tab shows for its text: a single "&" gone, a double one single.
    static QString shownMnemonicText(const QString &text);

    // What the widget's tool tip at the event's position shows as written, "" for none:
    // its own tool tip, the cell's or heading's, else the whole of a text its space cuts.
    static QString toolTipText(QWidget *widget, const QHelpEvent *event);
    // Whether a label, button or cell of this size cuts the text.
    static bool cutsText(const QWidget *widget, const QString &text, const QSize &room);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TextAsWritten(QObject *parent);
};
