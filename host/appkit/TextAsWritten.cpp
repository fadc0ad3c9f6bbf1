/*
 * An application-wide event filter makes labels, button texts, window titles and tool tips show
 * their text literally. Polish, Show, Paint and WindowTitleChange events rewrite a widget's own
 * state: a label with automatic format becomes plain, an unmarked "&" in a button's text is
 * doubled, and a "[*]" in a title is doubled. ToolTip events are answered through toolTipText,
 * which takes the tip from a header section, a list cell, a tab or the widget, and falls back to
 * the whole text when cutsText finds it cut. Dynamic properties on each widget keep the allow*
 * marks and what the watch last gave, so later events do not escape a text twice.
 */
#include "TextAsWritten.h"

#include "PlainText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// Dynamic property names: the allow* functions set them on a widget, and the event handlers below
// read them.
const char *const RichToolTipsProperty = "_vendamo_richToolTips";
const char *const TitlePlaceholderProperty = "_vendamo_titlePlaceholder";
// The title this watch gave the window, so that giving it does not start over.
const char *const TitleGivenProperty = "_vendamo_titleAsWritten";
// The button text whose "&" stays a shortcut: one on purpose, or one this watch escaped.
const char *const MnemonicTextProperty = "_vendamo_mnemonicText";

// One watch per application. The QPointer goes null when the application deletes its child, and
// isInstalled then reports false.
QPointer<TextAsWritten> &installed()
{
    static QPointer<TextAsWritten> watch;
    return watch;
}

// Room a list cell's or heading's text leaves around it (the style's margins, a sort arrow).
constexpr int CellMargins = 8;

// The widget whose tool tip an event on this one asks for: a list for its viewport.
QWidget *ownerOf(QWidget *widget)
{
    // A list's viewport receives its ToolTip events. Mapping it to the list makes the cell lookup
    // and the rich-tool-tip mark the list's. A header is a view too, so its viewport maps to the
    // header.
    if (auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget()))
        if (view->viewport() == widget)
            return view;
    return widget;
}

bool richToolTips(const QWidget *widget)
{
    return widget->property(RichToolTipsProperty).toBool();
}

// Dialogs of Qt's own whose buttons carry Qt's own shortcuts.
bool isQtDialog(const QWidget *window)
{
    return window->inherits("QFileDialog") || window->inherits("QColorDialog")
        || window->inherits("QFontDialog") || window->inherits("QInputDialog")
        || window->inherits("QWizard");
}

bool hasMnemonicOnPurpose(const QAbstractButton *button)
{
    // The escaped text is stored as the mark. A button whose text still equals it is not escaped
    // again: "A&B" becomes "A&&B", and the next Paint finds "A&&B" equal to the mark and stops.
    if (button->property(MnemonicTextProperty).toString() == button->text())
        return true;
    // A standard button of a button box keeps Qt's shortcut, and so does a tool button showing its
    // default action's text.
    if (auto *box = qobject_cast<QDialogButtonBox *>(button->parentWidget()))
        if (box->standardButton(const_cast<QAbstractButton *>(button)) != QDialogButtonBox::NoButton)
            return true;
    if (auto *tool = qobject_cast<const QToolButton *>(button); tool && tool->defaultAction())
        return true;
    return isQtDialog(button->window());
}

void showButtonTextAsWritten(QAbstractButton *button)
{
    const QString text = button->text();
    // A text without "&" is left alone, and no mark is written for it.
    if (!text.contains(QLatin1Char('&')) || hasMnemonicOnPurpose(button))
        return;
    const QString escaped = TextAsWritten::buttonTextAsWritten(text);
    button->setProperty(MnemonicTextProperty, escaped);
    button->setText(escaped);
}

void showTitleAsWritten(QWidget *window)
{
    // Only top-level windows are changed. A window marked by allowTitlePlaceholder keeps its
    // "[*]".
    if (!window->isWindow() || window->property(TitlePlaceholderProperty).toBool())
        return;
    const QString title = window->windowTitle();
    // The WindowTitleChange caused by this function's own setWindowTitle finds the stored title
    // and stops. "Report [*]" becomes "Report [*][*]", which is stored, and the event it raises
    // returns here.
    if (title == window->property(TitleGivenProperty).toString())
        return;
    const QString escaped = TextAsWritten::windowTitleAsWritten(title);
    window->setProperty(TitleGivenProperty, escaped == title ? QVariant() : QVariant(escaped));
    if (escaped != title)
        window->setWindowTitle(escaped);
}

void showLabelAsWritten(QLabel *label)
{
    // The tool-tip window is a label too: it shows what the tool-tip path below gave it.
    if (label->inherits("QTipLabel"))
        return;
    // Only AutoText is changed, so a label whose code chose RichText keeps it.
    if (label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
}

QString cellText(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    // Only a string display value counts. A number or date gives an empty text, which cutsText
    // never finds cut.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// A tool tip's own text, or nothing when the model gives it as something other than text
// (Qt's own formatting of numbers and dates is left to it).
bool toolTipOf(const QVariant &value, QString *text)
{
    // A missing tool-tip value is a success with an empty tip, so the caller goes on to test
    // whether the text is cut. A value that is not a string returns false, and no tip is shown.
    if (!value.isValid()) {
        text->clear();
        return true;
    }
    if (value.typeId() != QMetaType::QString)
        return false;
    *text = value.toString();
    return true;
}

} // namespace

TextAsWritten::TextAsWritten(QObject *parent)
    : QObject(parent)
{ }

void TextAsWritten::ensureInstalled()
{
    if (installed() || !qApp)
        return;
    installed() = new TextAsWritten(qApp);
    qApp->installEventFilter(installed());
}

bool TextAsWritten::isInstalled()
{
    return !installed().isNull();
}

void TextAsWritten::allowRichToolTips(QWidget *widget)
{
    if (widget)
        widget->setProperty(RichToolTipsProperty, true);
}

void TextAsWritten::allowTitlePlaceholder(QWidget *window)
{
    if (window)
        window->setProperty(TitlePlaceholderProperty, true);
}

void TextAsWritten::allowMnemonic(QAbstractButton *button)
{
    if (button)
        button->setProperty(MnemonicTextProperty, button->text());
}

QString TextAsWritten::windowTitleAsWritten(const QString &title)
{
    QString escaped = title;
    return escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString TextAsWritten::buttonTextAsWritten(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString TextAsWritten::shownMnemonicText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    // A lone "&" is skipped, and "&&" becomes one "&" by stepping past the second. "Save && &Quit"
    // shows as "Save & Quit", and a trailing "&" is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        shown += text.at(i);
    }
    return shown;
}

bool TextAsWritten::cutsText(const QWidget *widget, const QString &text, const QSize &room)
{
    // The widest line is tested against the room's width, and the line count times the line height
    // against its height with 2 pixels of slack. Two lines of height 15 need 30 and still fit a
    // room of 28.
    if (text.isEmpty())
        return false;
    const QFontMetrics metrics = widget->fontMetrics();
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    return width > room.width() || int(lines.size()) * metrics.height() > room.height() + 2;
}

QString TextAsWritten::toolTipText(QWidget *widget, const QHelpEvent *event)
{
    QWidget *owner = ownerOf(widget);
    if (auto *header = qobject_cast<QHeaderView *>(owner)) {
        const int section = header->logicalIndexAt(event->pos());
        if (section < 0 || !header->model())
            return QString();
        QString tip;
        if (!toolTipOf(header->model()->headerData(section, header->orientation(), Qt::ToolTipRole), &tip))
            return QString();
        if (tip.isEmpty()) {
            const QString text = header->model()->headerData(section, header->orientation()).toString();
            // A section's length, less the margins, runs along the orientation, and the header's
            // full thickness runs across it.
            const QSize room = header->orientation() == Qt::Horizontal
                ? QSize(header->sectionSize(section) - CellMargins, header->height())
                : QSize(header->width() - CellMargins, header->sectionSize(section));
            if (cutsText(header, text, room))
                tip = text;
        }
        return tip;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(owner)) {
        const QModelIndex index = view->indexAt(event->pos());
        if (!index.isValid())
            return QString();
        QString tip;
        if (!toolTipOf(index.data(Qt::ToolTipRole), &tip))
            return QString();
        // A cell holding an index widget shows that widget instead, so its text is not measured.
        if (tip.isEmpty() && !view->indexWidget(index)) {
            const QString text = cellText(index);
            const QRect cell = view->visualRect(index);
            if (cutsText(view, text, cell.size() - QSize(CellMargins, 0)))
                tip = text;
        }
        return tip;
    }
    if (auto *bar = qobject_cast<QTabBar *>(owner)) {
        const int tab = bar->tabAt(event->pos());
        if (tab < 0)
            return QString();
        QString tip = bar->tabToolTip(tab);
        if (tip.isEmpty()) {
            // The tab's text is measured as shown, with its mnemonic "&" removed.
            const QString text = shownMnemonicText(bar->tabText(tab));
            if (cutsText(bar, text, bar->tabRect(tab).size() - QSize(CellMargins, 0)))
                tip = text;
        }
        return tip;
    }
    QString tip = owner->toolTip();
    if (!tip.isEmpty())
        return tip;
    if (auto *label = qobject_cast<QLabel *>(owner)) {
        const QSize room = label->contentsRect().size();
        // A word-wrapped label is cut when its height at the room's width exceeds the room's
        // height plus 2 pixels. Otherwise the lines are measured by cutsText.
        const bool cut = label->wordWrap()
            ? label->heightForWidth(room.width()) > room.height() + 2
            : cutsText(label, label->text(), room);
        if (cut && !label->text().isEmpty())
            tip = label->textFormat() == Qt::PlainText ? label->text() : QString();
    } else if (auto *button = qobject_cast<QAbstractButton *>(owner)) {
        // A button is cut when its size hint is more than 1 pixel wider than the button.
        if (button->sizeHint().width() > button->width() + 1)
            tip = shownMnemonicText(button->text());
    }
    tip.remove(QChar(0x200B));
    return tip;
}

bool TextAsWritten::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets each event go on to its widget. Only the tool tips this filter shows or
    // hides are consumed.
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    // Polish is the first chance to change a widget before it shows.
    case QEvent::Polish:
        if (auto *label = qobject_cast<QLabel *>(widget))
            showLabelAsWritten(label);
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            showButtonTextAsWritten(button);
        showTitleAsWritten(widget);
        break;
    case QEvent::Show:
        showTitleAsWritten(widget);
        break;
    case QEvent::Paint:
        // A button says nothing when its text changes; it is painted before anyone sees it.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            showButtonTextAsWritten(button);
        break;
    case QEvent::WindowTitleChange:
        showTitleAsWritten(widget);
        break;
    case QEvent::ToolTip: {
        QWidget *owner = ownerOf(widget);
        // Marked widgets, menus and calendar widgets keep Qt's own tool-tip handling.
        if (richToolTips(owner) || owner->inherits("QMenu") || owner->inherits("QCalendarWidget"))
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipText(widget, help);
        // In a list, header or tab bar, the tip belongs to the part under the cursor. When that
        // part has none, a tip still showing for another part is hidden. The event is also
        // consumed, so no parent is asked.
        const bool list = owner != widget || qobject_cast<QTabBar *>(owner);
        if (tip.isEmpty()) {
            if (!list)
                return false; // Qt passes the question on to the parent
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // A tip that PlainText already reports as a tool tip is shown as it is. Any other tip goes
        // through PlainText::toolTip.
        const QString shown = PlainText::isToolTip(tip) ? tip : PlainText::toolTip(tip);
        QRect area;
        // A list cell's tip is bound to the cell's area in global coordinates. QToolTip hides it
        // when the cursor leaves that area, so the next cell asks again.
        if (auto *view = qobject_cast<QAbstractItemView *>(owner); view && !qobject_cast<QHeaderView *>(view)) {
            const QRect cell = view->visualRect(view->indexAt(help->pos()));
            area = QRect(widget->mapToGlobal(cell.topLeft()), cell.size());
        }
        // Returning true keeps Qt from also showing the widget's raw tool tip.
        QToolTip::showText(help->globalPos(), shown, widget, area.isValid() ? area : QRect(),
                           owner->toolTipDuration());
        return true;
    }
    default:
        break;
    }
    return false;
}
