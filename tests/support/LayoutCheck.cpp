/*
 * Reports, as one readable line each, what a user of a screen would see as wrong: label, button
 * and column texts cut short, buttons clipped by a parent further up, widgets sticking out of
 * their parent or overlapping a sibling, list cells cut though room is spare, a dialog's buttons
 * inside a scrolling area, a window beyond the screen's available area, amounts without currency
 * or with too many decimals, and a Tab order that runs backwards. Each line begins with the
 * widget's path from pathOf, and every size test allows Slack.
 * layoutProblemsAtOpeningAndMinimumSize shows the window, settles it and runs layoutProblems at
 * its opening size and then at its minimum size.
 */
#include "LayoutCheck.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QtMath>
#include <functional>

namespace TestSupport {

namespace {

// Rounding of fonts and frames: a pixel either way is not a cut a user sees.
constexpr int Slack = 1;

// The object name when it has one, else the class name; used as one step of a path and alone for
// the second widget of a pair.
QString describe(const QWidget *widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return name;
}

// Walks from the widget up through its parents to its window, stopping after the first ancestor
// whose object name starts with "ZV"; the widget itself never stops the walk, even with such a
// name.
QString pathOf(const QWidget *widget)
{
    QStringList parts;
    // The screen (the nearest view named after its controller) and the widget's last steps.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        parts.prepend(describe(w));
        if (w != widget && w->objectName().startsWith(QLatin1String("ZV")))
            break;
    }
    // Long paths keep the outermost step and the last two: [Window, A, B, C, Label] gives
    // "Window/…/C/Label".
    if (parts.size() > 4)
        parts = parts.mid(0, 1) + QStringList {QStringLiteral("…")} + parts.mid(parts.size() - 2);
    return parts.join(QLatin1Char('/'));
}

// Newlines become spaces, so that each problem stays on a single line of the test's output.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))
        + QLatin1Char('"');
}

// A doubled ampersand shows as one literal "&", so it is parked as \x01 while the single mnemonic
// marks are removed: "Save && &Close" becomes "Save \x01 &Close", then "Save \x01 Close", then
// "Save & Close".
QString withoutMnemonics(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width of multi-line text is that of its widest line; an empty text gives 0.
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// Qt's own parts of a widget (a scroll area's viewport, a spin box's line edit) are laid out
// by Qt; only what the program places is judged.
bool isQtInternal(const QWidget *widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

// Below these, Qt draws and places everything itself.
bool skipsChildren(const QWidget *widget)
{
    return qobject_cast<const QCalendarWidget *>(widget) != nullptr
        || qobject_cast<const QAbstractSpinBox *>(widget) != nullptr
        || widget->inherits("QComboBox") || widget->inherits("QWebEngineView")
        || widget->inherits("QPdfView");
}

// Skips labels with no visible text and labels showing a pixmap. A word-wrapped label is judged
// only by the height it needs at its current width. Other labels are measured as rich text through
// a QTextDocument or as plain text through font metrics, and at most one problem is reported per
// label.
void checkLabel(const QLabel *label, QStringList &problems)
{
    const QString text = label->text();
    if (text.trimmed().isEmpty() || !label->pixmap().isNull())
        return;
    // The room for the text is the contents rect shrunk by the label's margin on every side.
    const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    int neededWidth = 0;
    int neededHeight = 0;
    // Wrapped text cannot be too wide; it can only need more lines than the height holds.
    if (label->wordWrap()) {
        neededHeight = label->heightForWidth(label->width());
        if (neededHeight > label->height() + Slack)
            problems << QStringLiteral("%1: text %2 needs %3 px of height, has %4")
                            .arg(pathOf(label), quoted(text))
                            .arg(neededHeight)
                            .arg(label->height());
        return;
    }
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // With no document margin, only the text itself is measured, as with the plain-text
        // branch.
        document.setDocumentMargin(0);
        document.setHtml(text);
        neededWidth = qCeil(document.idealWidth());
        neededHeight = qCeil(document.size().height());
    } else {
        const QFontMetrics metrics = label->fontMetrics();
        const QString shown = withoutMnemonics(text);
        neededWidth = textWidth(metrics, shown);
        // Plain text needs one line height per line: a text with two newlines needs three.
        neededHeight = metrics.height() * int(shown.count(QLatin1Char('\n')) + 1);
    }
    // The indent is added only when positive; a negative indent is left to the style.
    if (label->indent() > 0)
        neededWidth += label->indent();
    // The width is judged first, so a label that is too narrow is not also reported as too short.
    // The height gets 2 * Slack plus the font's descent of leeway before a shortfall counts.
    if (neededWidth > contents.width() + Slack)
        problems << QStringLiteral("%1: text %2 needs %3 px, has %4")
                        .arg(pathOf(label), quoted(text))
                        .arg(neededWidth)
                        .arg(contents.width());
    else if (neededHeight > contents.height() + 2 * Slack + label->fontMetrics().descent())
        problems << QStringLiteral("%1: text %2 needs %3 px of height, has %4")
                        .arg(pathOf(label), quoted(text))
                        .arg(neededHeight)
                        .arg(contents.height());
}

// Judges a button's width against what its text needs and its height against one line of its font.
// Mnemonic marks are removed before measuring, but messages quote the text as it is set.
void checkButton(const QAbstractButton *button, QStringList &problems)
{
    const QString text = withoutMnemonics(button->text());
    if (text.trimmed().isEmpty())
        return;
    int needed = 0;
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        // The text and icon inside the bevel, without the style's wish for wide buttons.
        QStyleOptionButton option;
        option.initFrom(push);
        const QStyle *style = push->style();
        // The text plus the style's button margin and a frame on each side: a 60 px text, a 6 px
        // margin and a 2 px frame need 70 px.
        needed = textWidth(push->fontMetrics(), text)
            + style->pixelMetric(QStyle::PM_ButtonMargin, &option, push)
            + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, push);
        // An icon adds its width and a 4 px gap before the text.
        if (!push->icon().isNull())
            needed += push->iconSize().width() + 4;
        if (push->menu())
            needed += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
    } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        // A tool button without an icon shows its text, whatever its style.
        if (!tool->icon().isNull()
            && (tool->toolButtonStyle() == Qt::ToolButtonIconOnly
                || tool->toolButtonStyle() == Qt::ToolButtonFollowStyle))
            return;
        // A tool button that shows text is judged by its own size hint, which covers icon, text
        // and arrow as its style lays them out.
        needed = tool->sizeHint().width();
    } else {
        // Check boxes and radio buttons: box, gap and text, as the style lays them out.
        needed = button->sizeHint().width();
    }
    if (needed > button->width() + Slack)
        problems << QStringLiteral("%1: text %2 needs %3 px, has %4")
                        .arg(pathOf(button), quoted(button->text()))
                        .arg(needed)
                        .arg(button->width());
    // Only one line of text is checked for height, whatever the text holds.
    if (button->fontMetrics().height() > button->height() + Slack)
        problems << QStringLiteral("%1: text %2 needs %3 px of height, has %4")
                        .arg(pathOf(button), quoted(button->text()))
                        .arg(button->fontMetrics().height())
                        .arg(button->height());
}

// A button cut by a parent further up, which the button's own parent overhangs (a pane
// squeezed below what its bar needs); inside scrolled content it is only out of sight.
void checkButtonInSight(const QAbstractButton *button, QStringList &problems)
{
    // Compares the button's rectangle with each ancestor's rectangle, all in window coordinates,
    // walking up to the window. The walk ends at a scroll area's viewport, where a clipped button
    // is only scrolled out of sight.
    const QRect own(button->mapTo(button->window(), QPoint(0, 0)), button->size());
    for (const QWidget *w = button->parentWidget(); w;
         w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->objectName() == QLatin1String("qt_scrollarea_viewport"))
            break;
        const QRect area(w->mapTo(button->window(), QPoint(0, 0)), w->size());
        const QRect shown = own.intersected(area);
        // A button of 80x24 of which an ancestor shows 60x24 is reported, since 60 < 79.
        if (shown.width() < own.width() - Slack || shown.height() < own.height() - Slack) {
            problems << QStringLiteral("%1: button %2 is cut by %3 (%4x%5 of %6x%7 shown)")
                            .arg(pathOf(button), quoted(button->text()), describe(w))
                            .arg(qMax(0, shown.width()))
                            .arg(qMax(0, shown.height()))
                            .arg(own.width())
                            .arg(own.height());
            // Only the nearest ancestor that cuts the button is named.
            break;
        }
    }
}

// Checks each visible, non-empty section title of a horizontal header against the section's width;
// vertical headers and headers with no model are skipped.
void checkHeader(const QHeaderView *header, QStringList &problems)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    QStyleOptionHeader option;
    option.initFrom(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    const int arrow
        = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, &option, header) + margin;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
            continue;
        const QString title
            = header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.trimmed().isEmpty())
            continue;
        QFont font = header->font();
        const QVariant sectionFont = header->model()->headerData(section, Qt::Horizontal, Qt::FontRole);
        if (sectionFont.canConvert<QFont>())
            font = qvariant_cast<QFont>(sectionFont).resolve(font);
        int needed = textWidth(QFontMetrics(font), title) + 2 * margin;
        // Only the sorted section needs room for the sort mark plus one more margin.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            needed += arrow;
        if (needed > header->sectionSize(section) + Slack)
            problems << QStringLiteral("%1: column %2 needs %3 px, has %4")
                            .arg(pathOf(header), quoted(title))
                            .arg(needed)
                            .arg(header->sectionSize(section));
    }
}

// A figure: digits with at most short words beside them ("A$ 1,735.00", "3 ea", "INV-0042").
bool looksLikeFigure(const QString &text)
{
    // "INV-0042" is a figure (its letter run has three letters), while "3 documents" is not,
    // because of its nine-letter word.
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression longWord(QStringLiteral("\\p{L}{4,}"));
    return text.contains(digit) && !text.contains(longWord);
}

// The width a cell's text takes on one line, with its icon and check box.
int cellWidth(const QAbstractItemView *view, const QModelIndex &index,
              const QStyleOptionViewItem &option, int margin)
{
    // The one-line width of a cell: its text with a margin on each side (0 for an empty text),
    // plus an icon and a check indicator when the cell has them.
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = view->font();
    const QVariant cellFont = index.data(Qt::FontRole);
    if (cellFont.canConvert<QFont>())
        font = qvariant_cast<QFont>(cellFont).resolve(font);
    int needed = text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
    if (!index.data(Qt::DecorationRole).isNull())
        needed += view->iconSize().isValid() ? view->iconSize().width() + margin : 16 + margin;
    if (index.data(Qt::CheckStateRole).isValid())
        needed += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, view) + margin;
    return needed;
}

// Gives 0 for a blank title or a hidden header, so such a column's least width then rests on its
// cells alone.
int headerTitleWidth(const QHeaderView *header, int section)
{
    const QString title
        = header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.trimmed().isEmpty() || header->isHidden())
        return 0;
    QStyleOptionHeader option;
    option.initFrom(header);
    QFont font = header->font();
    const QVariant sectionFont = header->model()->headerData(section, Qt::Horizontal, Qt::FontRole);
    if (sectionFont.canConvert<QFont>())
        font = qvariant_cast<QFont>(sectionFont).resolve(font);
    return textWidth(QFontMetrics(font), title)
        + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
}

// The rows a view shows: a table's, a tree's with those of its open branches; no more than
// enough for what any list of a test shows.
QList<QModelIndex> shownRows(const QAbstractItemView *view)
{
    // The cap of 2000 rows counts rows at every level together.
    constexpr int Most = 2000;
    QList<QModelIndex> rows;
    const QAbstractItemModel *model = view->model();
    const auto *tree = qobject_cast<const QTreeView *>(view);
    std::function<void(const QModelIndex &)> add = [&](const QModelIndex &parent) {
        // The recursion goes depth first, so the rows come in the order the tree shows them, each
        // open branch's rows right after their parent.
        for (int row = 0; row < model->rowCount(parent) && rows.size() < Most; ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            rows << index;
            if (tree && tree->isExpanded(index))
                add(index);
        }
    };
    add(view->rootIndex());
    return rows;
}

// Cells a view cuts short ("A$ 1,735…", "3 docume…") in the rows in sight. A figure is never
// cut; a text only when the list has no room for it: none spare beside its columns, and none
// that another column holds beyond its own texts. A list that scrolls sideways although its
// figures and its titles would fit hides columns behind its scroll bar for nothing.
void checkCells(const QAbstractItemView *view, QStringList &problems)
{
    // Makes two passes over the visible columns. The first finds each column's natural width (its
    // title or its widest cell, with a tree's indentation) and whether it holds only figures; the
    // second judges every cut cell in sight. A last check asks whether sideways scrolling was
    // needed at all.
    const auto *table = qobject_cast<const QTableView *>(view);
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const QHeaderView *header = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
    const QAbstractItemModel *model = view->model();
    if (!header || !model)
        return;
    QStyleOptionViewItem option;
    option.initFrom(view);
    // One focus-frame margin plus a pixel on each side of a cell's text.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1;
    // The viewport's own rect, in the same coordinates as visualRect.
    const QRect sight = view->viewport()->rect();
    const QList<QModelIndex> rows = shownRows(view);
    struct Column
    {
        int section = 0, width = 0, natural = 0, title = 0;
        bool figures = true;
    };
    QList<Column> columns;
    int used = 0;
    for (int section = 0; section < model->columnCount(); ++section) {
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
            continue;
        Column c;
        c.section = section;
        c.width = header->sectionSize(section);
        c.title = headerTitleWidth(header, section);
        c.natural = c.title;
        for (const QModelIndex &first : rows) {
            const QModelIndex index = first.siblingAtColumn(section);
            // A tree's branches take their indentation from the column's width too.
            int indent = 0;
            // Only the column that draws the tree is indented: one step per ancestor, plus one
            // more when the root is decorated.
            if (tree && section == tree->treePosition()) {
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                    indent += tree->indentation();
                if (tree->rootIsDecorated())
                    indent += tree->indentation();
            }
            c.natural = qMax(c.natural, indent + cellWidth(view, index, option, margin));
            const QString text = index.data(Qt::DisplayRole).toString().trimmed();
            // An empty cell leaves the figure flag as it was; a single non-figure text clears it
            // for the whole column.
            if (!text.isEmpty() && !looksLikeFigure(text))
                c.figures = false;
        }
        used += c.width;
        columns << c;
    }
    // Viewport width left over after all columns: a 600 px viewport with 520 px of columns leaves
    // 80.
    const int spareBeside = qMax(0, sight.width() - used);
    for (const Column &c : columns) {
        // Room other columns hold beyond their natural width; a column narrower than its content
        // gives none, never a negative amount.
        int heldByOthers = 0;
        for (const Column &other : columns)
            if (other.section != c.section)
                heldByOthers += qMax(0, other.width - other.natural);
        const QString title
            = model->headerData(c.section, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const QModelIndex &first : rows) {
            const QModelIndex index = first.siblingAtColumn(c.section);
            const int row = index.row();
            const QRect rect = view->visualRect(index);
            if (!rect.isValid() || !sight.intersects(rect))
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const int needed = cellWidth(view, index, option, margin);
            const int missing = needed - rect.width();
            // A cell short by no more than Slack is not reported.
            if (missing <= Slack)
                continue;
            QString why;
            if (looksLikeFigure(text))
                why = QStringLiteral("a figure is never cut");
            else if (spareBeside + heldByOthers >= missing)
                why = QStringLiteral("%1 px lie spare beside it").arg(spareBeside + heldByOthers);
            if (!why.isEmpty())
                problems << QStringLiteral(
                                "%1: column %2, cell %3 (row %4) needs %5 px, has %6; %7")
                                .arg(pathOf(view), quoted(title), quoted(text))
                                .arg(row)
                                .arg(needed)
                                .arg(rect.width())
                                .arg(why);
        }
    }
    // Figure columns count at their natural width and text columns only at their title's width,
    // since text may be cut. When those fit the viewport but the columns as set do not, the
    // scrolling is reported.
    if (used > sight.width() + Slack) {
        int least = 0;
        for (const Column &c : columns)
            least += c.figures ? c.natural : c.title;
        if (least <= sight.width())
            problems << QStringLiteral(
                            "%1: scrolls sideways (%2 px of columns in %3) although its figures "
                            "and titles fit in %4 px")
                            .arg(pathOf(view))
                            .arg(used)
                            .arg(sight.width())
                            .arg(least);
    }
}

// A dialog's own buttons: its button box, its default button and the buttons that end it.
bool isDialogButton(const QWidget *widget)
{
    // A button is the dialog's own when it sits in a button box, is a default push button, or is a
    // push button whose text is one of the listed closing words.
    if (widget->parentWidget() && qobject_cast<QDialogButtonBox *>(widget->parentWidget()))
        return true;
    auto *push = qobject_cast<const QPushButton *>(widget);
    if (!push)
        return false;
    if (push->isDefault())
        return true;
    static const QStringList closing = {QStringLiteral("OK"),   QStringLiteral("Cancel"),
                                        QStringLiteral("Save"), QStringLiteral("Done"),
                                        QStringLiteral("Close"), QStringLiteral("Apply")};
    // The text is compared after removing mnemonics and trimming, so "&OK" matches "OK".
    return closing.contains(withoutMnemonics(push->text()).trimmed());
}

// The nearest ancestor that is a scroll area, without looking past the window.
const QAbstractScrollArea *scrollingAncestor(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w))
            return area;
    }
    return nullptr;
}

// Only direct children of a scroll area's viewport count as scrolled content.
bool insideScrolledContent(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return parent && parent->objectName() == QLatin1String("qt_scrollarea_viewport");
}

// Checks the widget by its kind, then its visible children recursively. Children that are windows
// of their own are skipped.
void checkTree(QWidget *widget, QStringList &problems)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        checkLabel(label, problems);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        checkButton(button, problems);
        checkButtonInSight(button, problems);
    } else if (auto *header = qobject_cast<QHeaderView *>(widget))
        checkHeader(header, problems);

    // When the nearest scrolling ancestor is an item view, the button is not reported here.
    if (isDialogButton(widget) && scrollingAncestor(widget)
        && !qobject_cast<const QAbstractItemView *>(scrollingAncestor(widget)))
        problems << QStringLiteral("%1: the dialog's button %2 is inside a scrolling area")
                        .arg(pathOf(widget), quoted(static_cast<QAbstractButton *>(widget)->text()));

    // Composite widgets and item views end the walk; an item view gets the cell check and its
    // direct visible headers checked instead.
    if (skipsChildren(widget) || qobject_cast<QAbstractItemView *>(widget)) {
        // An item view's header is the one part of it judged here.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            checkCells(view, problems);
            for (QHeaderView *header : view->findChildren<QHeaderView *>(Qt::FindDirectChildrenOnly))
                if (header->isVisible())
                    checkHeader(header, problems);
        }
        return;
    }

    // Collects the children judged for overlap. Qt's internal parts, scrolled content and widgets
    // with no area are left out of both the outside and the overlap tests, yet still walked into.
    QList<QWidget *> shown;
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        const bool internal = isQtInternal(child);
        // A widget of no area (an empty slot) shows nothing that could be cut.
        if (!internal && !insideScrolledContent(child) && !child->geometry().isEmpty()) {
            // The parent's rect is widened by Slack on every side, so a child one pixel over is
            // not reported.
            const QRect inParent = widget->rect().adjusted(-Slack, -Slack, Slack, Slack);
            if (!inParent.contains(child->geometry()))
                problems << QStringLiteral("%1: lies partly outside its parent (%2,%3 %4x%5 in %6x%7)")
                                .arg(pathOf(child))
                                .arg(child->x())
                                .arg(child->y())
                                .arg(child->width())
                                .arg(child->height())
                                .arg(widget->width())
                                .arg(widget->height());
            shown << child;
        }
        // Every visible child is walked into, internal ones too, so the widgets inside them are
        // still judged.
        checkTree(child, problems);
    }
    // Overlap is tested only among siblings of one parent. It must exceed Slack in both
    // directions: 2x30 px is reported, 1x30 px is not.
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect overlap = shown.at(i)->geometry().intersected(shown.at(j)->geometry());
            if (overlap.width() > Slack && overlap.height() > Slack)
                problems << QStringLiteral("%1 and %2 overlap (%3x%4 px)")
                                .arg(pathOf(shown.at(i)), describe(shown.at(j)))
                                .arg(overlap.width())
                                .arg(overlap.height());
        }
    }
}

// Brings a window to its laid-out state before it is judged: layout first, then pending combo-box
// resizes, then events, then header sections sized by content.
void settle(QWidget *window)
{
    if (QLayout *layout = window->layout())
        layout->activate();
    // A combo box still due to size itself to new items would lie outside its layout for the
    // turn after its timer fires: a check must not depend on whether it meets that turn.
    runPendingComboBoxResizes(window);
    // Three rounds, because handling one posted layout request can post another.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Columns sized to their content are sized on the next paint; judge them as painted.
    for (QHeaderView *header : window->findChildren<QHeaderView *>())
        if (header->isVisible())
            QMetaObject::invokeMethod(header, "resizeSections");
    QApplication::processEvents();
}

enum class Figure { Other, Money, Percentage };

// Percent wins first; then any word from the not-money list makes the column Other before the
// money words are tried, so "Due date" and "Tax rate" are Other while "Amount due" is Money. Words
// match anywhere in the lower-cased title.
Figure figureOfColumn(const QString &title)
{
    const QString t = title.toLower();
    if (t.contains(QLatin1Char('%')) || t.contains(QLatin1String("percent")))
        return Figure::Percentage;
    // Dates, counts and names that share a word with money.
    static const char *const notMoney[] = {"date", "days", "code", "rate", "tax name", "status",
                                           "currency", "qty", "quantity", "number", "#"};
    for (const char *word : notMoney)
        if (t.contains(QLatin1String(word)))
            return Figure::Other;
    static const char *const money[] = {"amount", "price", "total", "cost", "balance", "paid",
                                        "value", "outstanding", "owing", "subtotal", "budget",
                                        "revenue", "profit", "invoiced", "due"};
    for (const char *word : money)
        if (t.contains(QLatin1String(word)))
            return Figure::Money;
    return Figure::Other;
}

// Digits after the decimal point of a number in the text (the last "." or locale point
// followed by digits only); -1 when the text holds no fraction.
int fractionDigits(const QString &text)
{
    // The last digit followed by "." or "," and digits only up to the end of the number: "A$
    // 1,735.00" gives 2 and "12.5%" gives 1, while "42" gives -1.
    static const QRegularExpression fraction(QStringLiteral("\\d[.,](\\d+)\\D*$"));
    const auto match = fraction.match(text.trimmed());
    return match.hasMatch() ? int(match.capturedLength(1)) : -1;
}

bool isBareNumber(const QString &text)
{
    // A number with no currency or words: an optional sign or opening parenthesis, digits with
    // commas, points and spaces (no-break spaces included), and an optional closing parenthesis.
    // "(1,200.50)" is bare, while "A$ 1,200" is not.
    static const QRegularExpression bare(QStringLiteral("^[-+(]?[0-9][0-9,. \u00a0]*\\)?$"));
    return bare.match(text.trimmed()).hasMatch();
}

} // namespace

// Reads each cell of the model's top-level rows, with rows numbered from 0, and reports at most
// one fault per cell, the first that matches. A column of type Other with no fraction is never
// reported.
QStringList figureProblems(const QAbstractItemModel *model, const QString &what)
{
    QStringList problems;
    if (!model)
        return problems;
    // Without a given name, the model's class name stands in the messages.
    const QString name = what.isEmpty() ? QString::fromLatin1(model->metaObject()->className()) : what;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const Figure figure = figureOfColumn(title);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            const int digits = fractionDigits(text);
            QString fault;
            if (figure == Figure::Money && isBareNumber(text))
                fault = QStringLiteral("an amount without its currency");
            else if (figure == Figure::Percentage && digits > 2)
                fault = QStringLiteral("a percentage with more than two decimals");
            else if (digits > 4 && (isBareNumber(text) || figure != Figure::Other))
                fault = QStringLiteral("a number with more decimals than any rounding gives");
            if (!fault.isEmpty())
                problems << QStringLiteral("%1, column %2, row %3: %4 %5")
                                .arg(name, quoted(title))
                                .arg(row)
                                .arg(fault, quoted(text));
        }
    }
    return problems;
}

// Checks the model of every visible item view below the root, headers excepted, named by the
// view's path.
QStringList figureProblemsBelow(QWidget *root)
{
    QStringList problems;
    if (!root)
        return problems;
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || qobject_cast<QHeaderView *>(view) || !view->model())
            continue;
        problems << figureProblems(view->model(), pathOf(view));
    }
    return problems;
}

// Follows the window's focus chain once around, keeping each visible, enabled, Tab-focusable
// widget within root, then judges each step between consecutive stops in window coordinates.
QStringList tabOrderProblems(QWidget *root)
{
    QStringList problems;
    if (!root)
        return problems;
    QList<QWidget *> stops;
    QWidget *start = root->window();
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        const bool inRoot = w == root || root->isAncestorOf(w);
        // A widget with a focus proxy is skipped, since the proxy takes its place in the chain.
        if (!inRoot || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)
            || w->focusProxy())
            continue;
        // A field's own parts (a spin box's editor, a pop-up's line edit) are the field.
        if (w->parentWidget() && w->parentWidget()->focusProxy() == w)
            continue;
        if (!stops.contains(w))
            stops << w;
    }
    for (int i = 1; i < stops.size(); ++i) {
        const QRect a(stops.at(i - 1)->mapTo(root->window(), QPoint(0, 0)), stops.at(i - 1)->size());
        const QRect b(stops.at(i)->mapTo(root->window(), QPoint(0, 0)), stops.at(i)->size());
        // On the same line when b's vertical centre lies within a's height. A step is reported
        // when it goes left on that line, or up to a widget that does not start right of a's right
        // edge: with a at x 300–400, y 100–124 and b at x 20–120, y 40–64 it is reported, but not
        // with b starting at x 420, a new column.
        const bool sameLine = b.center().y() >= a.top() && b.center().y() <= a.bottom();
        const bool left = sameLine && b.right() < a.left();
        const bool upWithoutNewColumn = !sameLine && b.bottom() < a.top() && b.left() <= a.right();
        if (left || upWithoutNewColumn)
            problems << QStringLiteral("Tab goes from %1 back to %2")
                            .arg(pathOf(stops.at(i - 1)), pathOf(stops.at(i)));
    }
    return problems;
}

// Walks the window's widgets and, for a top-level window, also requires its frame, decorations
// included, to lie wholly inside the screen's available area.
QStringList layoutProblems(QWidget *window)
{
    QStringList problems;
    if (!window)
        return problems;
    checkTree(window, problems);
    if (window->isWindow()) {
        // A window not yet placed on a screen is measured against the primary screen.
        const QScreen *screen = window->screen() ? window->screen() : QApplication::primaryScreen();
        const QRect available = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (!available.contains(frame))
            problems << QStringLiteral("%1: window frame %2,%3 %4x%5 is not inside the screen's "
                                       "available area %6,%7 %8x%9")
                            .arg(describe(window))
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(available.x())
                            .arg(available.y())
                            .arg(available.width())
                            .arg(available.height());
    }
    return problems;
}

// Delivers a timer event for each timer registered on a combo box's popup container, so the resize
// it was waiting to do happens now rather than on a later turn.
void runPendingComboBoxResizes(QWidget *root)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!root || !dispatcher)
        return;
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
        // The timer belongs to the frame that holds the combo's list.
        QWidget *container = combo->view() ? combo->view()->parentWidget() : nullptr;
        if (!container)
            continue;
        for (const QAbstractEventDispatcher::TimerInfo &timer : dispatcher->registeredTimers(container)) {
            QTimerEvent event(timer.timerId);
            QCoreApplication::sendEvent(container, &event);
        }
    }
}

// A size of 0 in either direction counts as unset: a minimum of 0x300 with a size hint of 420x260
// gives 420x300, and the result is never below 1x1.
QSize minimumWindowSize(QWidget *window)
{
    QSize size = window->minimumSize();
    if (size.isEmpty() || size == QSize(0, 0))
        size = window->minimumSizeHint().expandedTo(window->minimumSize());
    return size.expandedTo(QSize(1, 1));
}

// Shows the window if it is hidden and leaves it shown. Problems are prefixed with the size they
// were found at.
QStringList layoutProblemsAtOpeningAndMinimumSize(QWidget *window)
{
    QStringList problems;
    if (!window)
        return problems;
    if (!window->isVisible())
        window->show();
    settle(window);
    const QSize opened = window->size();
    for (const QString &problem : layoutProblems(window))
        problems << QStringLiteral("at %1x%2 (as it opens): %3")
                        .arg(opened.width())
                        .arg(opened.height())
                        .arg(problem);
    // Only a minimum different from the opening size is judged a second time.
    const QSize smallest = minimumWindowSize(window);
    if (smallest != opened) {
        window->resize(smallest);
        settle(window);
        for (const QString &problem : layoutProblems(window))
            problems << QStringLiteral("at %1x%2 (its minimum): %3")
                            .arg(window->width())
                            .arg(window->height())
                            .arg(problem);
        // The opening size is restored and settled, so that later checks find the window as it
        // opened.
        window->resize(opened);
        settle(window);
    }
    return problems;
}

} // namespace TestSupport
