#include "ShownText.h"

#include "TextAsWritten.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

namespace TestSupport {

namespace {

// The walk's line however a place shows it: as written, read as markup, its "[*]" taken as a
// title's placeholder or its "&" as a shortcut; or as written up to an ellipsis.
const QRegularExpression &shownLine()
{
    static const QRegularExpression line(QStringLiteral(
        "Deposit(?:</b>)?\\s+(?:<i>)?before(?:</i>)?\\s+(?:\\[\\*+\\]|\\*)?\\s*R&*D"
        "|<b>Deposit</b> <i>before</i> \\["));
    return line;
}
const QChar ZeroWidthSpace(0x200B);
const QChar Ellipsis(0x2026);
// Rows of a list the judge looks at: the walk's text is in every row or in none.
constexpr int RowsJudged = 20;

QString longWord()
{
    return QString(300, QLatin1Char('m'));
}

QString pathOf(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            name = QString::fromLatin1(w->metaObject()->className());
        parts.prepend(name);
        if (w->isWindow())
            break;
    }
    if (parts.size() > 4)
        parts = parts.mid(0, 1) + QStringList {QStringLiteral("…")} + parts.mid(parts.size() - 3);
    return parts.join(QLatin1Char('/'));
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("⏎")).left(120);
}

bool shownIn(const QWidget *widget, const QWidget *window)
{
    return widget == window || widget->isVisibleTo(window);
}

// What a text shows once Qt's rich-text guess has read it.
QString rendered(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    QString shown = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    shown.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    shown.replace(QChar::Nbsp, QLatin1Char(' '));
    return shown.remove(ZeroWidthSpace);
}

enum class Verdict { Unjudged, AsWritten, Elided, Mangled };

// How a shown text holds the walk's line: whole, elided by the program (its tool tip must then
// hold the whole), or mangled (read as markup, a shortcut, a title's placeholder).
Verdict verdictOf(const QString &shown)
{
    if (!shown.contains(shownLine()))
        return Verdict::Unjudged;
    const QString line = hostileLine();
    if (shown.contains(line))
        return Verdict::AsWritten;
    const qsizetype start = shown.indexOf(line.left(line.indexOf(QLatin1Char('['))));
    if (start < 0)
        return Verdict::Mangled;
    const QString rest = shown.mid(start);
    const qsizetype cut = rest.indexOf(Ellipsis);
    if (cut > 0 && line.startsWith(rest.left(cut)))
        return Verdict::Elided;
    return Verdict::Mangled;
}

bool showsLine(const QString &text)
{
    return text.contains(shownLine());
}

// The tool tip the widget shows at the point, as the tool-tip window shows it; "" for none.
QString toolTipShown(QWidget *widget, const QPoint &pos)
{
    // A new tool-tip window for each question, so its text is this question's answer.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            delete top;
    // Asked as Qt asks: of the widget, then of each parent while none answers.
    const QPoint global = widget->mapToGlobal(pos);
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QHelpEvent help(QEvent::ToolTip, w->mapFromGlobal(global), global);
        QApplication::sendEvent(w, &help);
        if (help.isAccepted() || QToolTip::isVisible())
            break;
    }
    const QString shown = QToolTip::isVisible() ? rendered(QToolTip::text()) : QString();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            delete top;
    return shown;
}

class Judge
{
public:
    Judge(QWidget *window, bool lists)
        : m_window(window)
        , m_lists(lists)
    { }

    QStringList problems() const { return m_problems; }

    // A text shown; `room` whether the place cuts it; the tool tip asked at `pos`.
    void judge(QWidget *widget, const QString &what, const QString &shown, bool cut, const QPoint &pos)
    {
        const Verdict verdict = verdictOf(shown);
        if (verdict == Verdict::Unjudged)
            return;
        const QString place = pathOf(widget) + QStringLiteral(" (") + what + QStringLiteral(")");
        if (verdict == Verdict::Mangled) {
            m_problems << place + QStringLiteral(": shows \"") + oneLine(shown)
                    + QStringLiteral("\", not the text as written");
            return;
        }
        if (verdict == Verdict::Elided || cut) {
            const QString tip = toolTipShown(widget, pos);
            if (!tip.contains(hostileLine()) || !tip.contains(longWord()))
                m_problems << place + QStringLiteral(": cuts the text, and its tool tip shows \"")
                        + oneLine(tip) + QStringLiteral("\", not the whole");
        }
    }

    void judgeToolTip(QWidget *widget, const QString &what, const QString &toolTip, const QPoint &pos)
    {
        if (!showsLine(toolTip))
            return;
        const QString tip = toolTipShown(widget, pos);
        if (verdictOf(tip) != Verdict::AsWritten)
            m_problems << pathOf(widget) + QStringLiteral(" (") + what
                    + QStringLiteral(" tool tip): shows \"") + oneLine(tip)
                    + QStringLiteral("\", not the text as written");
    }

    void run()
    {
        judgeTitle();
        QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
        widgets.prepend(m_window);
        for (QWidget *widget : widgets) {
            if (!shownIn(widget, m_window) || widget->inherits("QTipLabel"))
                continue;
            const QPoint centre = widget->rect().center();
            if (auto *label = qobject_cast<QLabel *>(widget); label && showsLine(label->text()))
                judgeLabel(label);
            else if (auto *button = qobject_cast<QAbstractButton *>(widget);
                     button && showsLine(button->text()) && paint(button))
                judge(button, QStringLiteral("button"), rendered(TextAsWritten::shownMnemonicText(button->text()), Qt::PlainText),
                      button->sizeHint().width() > button->width() + 1, centre);
            else if (auto *bar = qobject_cast<QTabBar *>(widget))
                for (int i = 0; i < bar->count(); ++i)
                    judge(bar, QStringLiteral("tab"), rendered(TextAsWritten::shownMnemonicText(bar->tabText(i)), Qt::PlainText),
                          false, bar->tabRect(i).center());
            else if (auto *view = qobject_cast<QAbstractItemView *>(widget);
                     view && m_lists && !qobject_cast<QHeaderView *>(view))
                judgeList(view);
            if (!qobject_cast<QAbstractItemView *>(widget) && !widget->toolTip().isEmpty())
                judgeToolTip(widget, QString::fromLatin1(widget->metaObject()->className()), widget->toolTip(), centre);
        }
    }

private:
    // A button is judged as it is painted: what a user reads is what its painting shows.
    static bool paint(QAbstractButton *button)
    {
        if (!button->size().isEmpty()) {
            QPixmap canvas(button->size());
            button->render(&canvas);
        }
        return true;
    }

    void judgeTitle()
    {
        // What the window's frame shows: the title with its placeholder handled.
        const QWindow *handle = m_window->windowHandle();
        if (!handle)
            return;
        if (showsLine(m_window->windowTitle()))
            judge(m_window, QStringLiteral("window title"), handle->title(), false, QPoint());
    }

    void judgeLabel(QLabel *label)
    {
        QString shown = rendered(label->text(), label->textFormat());
        if (label->buddy())
            shown = TextAsWritten::shownMnemonicText(shown);
        const QSize room = label->contentsRect().size();
        const bool cut = label->wordWrap() ? label->heightForWidth(room.width()) > room.height() + 2
                                           : TextAsWritten::cutsText(label, shown, room);
        judge(label, QStringLiteral("label"), shown, cut, label->rect().center());
    }

    void judgeList(QAbstractItemView *view)
    {
        QAbstractItemModel *model = view->model();
        if (!model)
            return;
        const int rows = qMin(model->rowCount(view->rootIndex()), RowsJudged);
        const int columns = model->columnCount(view->rootIndex());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QRect cell = view->visualRect(index);
                if (!cell.isValid() || !view->viewport()->rect().contains(cell.center()))
                    continue;
                const QString what = QStringLiteral("cell %1,%2").arg(row).arg(column);
                const QVariant tip = index.data(Qt::ToolTipRole);
                if (tip.typeId() == QMetaType::QString)
                    judgeToolTip(view->viewport(), what, tip.toString(), cell.center());
                const QVariant display = index.data(Qt::DisplayRole);
                if (display.typeId() != QMetaType::QString || view->indexWidget(index))
                    continue;
                const QString text = display.toString();
                if (tip.toString().isEmpty()
                    && TextAsWritten::cutsText(view, text, cell.size() - QSize(8, 0)))
                    judge(view->viewport(), what, text, true, cell.center());
            }
        }
    }

    QWidget *m_window;
    bool m_lists;
    QStringList m_problems;
};

QSet<QString> &windowsFound()
{
    static QSet<QString> found;
    return found;
}

void judgeAndReport(QWidget *window, const char *when)
{
    if (!window || window->inherits("QTipLabel") || window->inherits("QMenu"))
        return;
    const QStringList problems = shownTextProblems(window, false);
    if (!problems.isEmpty())
        ADD_FAILURE() << "Text not shown as written in the window " << pathOf(window).toStdString()
                      << " (" << when << "):\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
}

class Watch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType() || m_judging)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        // A window is laid out when it shows; the windows already open are judged again
        // then, as what they show may have changed since. (Not when hidden: a window's hiding
        // may come from its destructor, after its own parts are gone.)
        if (event->type() == QEvent::Show && !widget->inherits("QTipLabel") && !widget->inherits("QMenu")) {
            m_judging = true;
            judgeAndReport(widget, "shown");
            for (QWidget *other : QApplication::topLevelWidgets())
                if (other != widget && other->isVisible())
                    judgeAndReport(other, "open while another window showed");
            m_judging = false;
        }
        return false;
    }

private:

    bool m_judging = false;
};

} // namespace

QString hostileLine()
{
    return QStringLiteral("<b>Deposit</b> <i>before</i> [*] R&D");
}

QString hostileText()
{
    return hostileLine() + QLatin1Char('\n') + longWord();
}

QStringList shownTextProblems(QWidget *window, bool lists)
{
    Judge judge(window, lists);
    judge.run();
    const QStringList problems = judge.problems();
    // The screens that showed the walk's text, for the walks' record: the nearest view named
    // after its controller around each place that shows it.
    const auto screenOf = [window](const QWidget *widget) {
        for (const QWidget *w = widget; w; w = w == window ? nullptr : w->parentWidget())
            if (w->objectName().startsWith(QLatin1String("ZV")) || w->objectName().startsWith(QLatin1String("DL")))
                return w->objectName();
        return QString::fromLatin1(window->metaObject()->className());
    };
    const QWindow *handle = window->windowHandle();
    if (handle && showsLine(handle->title()))
        windowsFound().insert(screenOf(window) + QStringLiteral(" (title)"));
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!shownIn(w, window))
            continue;
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        if ((label && showsLine(label->text())) || (button && showsLine(button->text()))
            || showsLine(w->toolTip()))
            windowsFound().insert(screenOf(w));
    }
    return problems;
}

void watchShownText()
{
    static QPointer<Watch> watch;
    if (watch || !qApp)
        return;
    watch = new Watch(qApp);
    qApp->installEventFilter(watch);
}

QStringList windowsShowingHostileText()
{
    QStringList found(windowsFound().cbegin(), windowsFound().cend());
    found.sort();
    return found;
}

} // namespace TestSupport
