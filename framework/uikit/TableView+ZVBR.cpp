#include "TableView+ZVBR.h"

#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

constexpr auto SharerName = "zvbrColumnSharer";
// Enough rows to tell a column of figures from one of words without reading a long list.
constexpr int SampledRows = 200;

QHeaderView *columnHeader(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// A figure: digits with at most short words beside them ("A$ 1,735.00", "3 ea", "12 Dec 2026",
// "INV-0042"); a text of longer words is one that may give way.
bool isFigure(const QString &text)
{
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression longWord(QStringLiteral("\\p{L}{4,}"));
    return text.contains(digit) && !text.contains(longWord);
}

// The title's width as the header paints it: its text, its icon, and the sort arrow only on the
// column sorted by.
int titleWidth(const QHeaderView *header, int logical)
{
    const QAbstractItemModel *model = header->model();
    if (header->isHidden() || !model)
        return 0;
    QStyleOptionHeader option;
    option.initFrom(header);
    const QStyle *style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    QFont font = header->font();
    const QVariant titleFont = model->headerData(logical, header->orientation(), Qt::FontRole);
    if (titleFont.canConvert<QFont>())
        font = qvariant_cast<QFont>(titleFont).resolve(font);
    const QFontMetrics metrics(font);
    int width = 0;
    const QString title
        = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
    for (const QString &line : title.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    width += 2 * margin;
    if (!model->headerData(logical, header->orientation(), Qt::DecorationRole).isNull())
        width += style->pixelMetric(QStyle::PM_SmallIconSize, &option, header) + margin;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
        width += style->pixelMetric(QStyle::PM_HeaderMarkSize, &option, header) + margin;
    return width;
}

bool hasWords(const QAbstractItemModel *model, int column)
{
    const int rows = std::min(model->rowCount(), SampledRows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, column);
        const Qt::Alignment alignment(index.data(Qt::TextAlignmentRole).toInt());
        if (alignment & Qt::AlignRight)
            return false;
        const QString text = index.data(Qt::DisplayRole).toString().trimmed();
        if (!text.isEmpty() && !isFigure(text))
            return true;
    }
    return false;
}

struct Column
{
    int logical = 0;
    int natural = 0; // the title and the texts whole
    int least = 0; // the title whole
    bool words = false;
    int width = 0;
};

// Widths for the columns of words in the room they have: each keeps its texts whole while the
// room lasts; when it does not, the stretching column gives way first, then the widest, never
// below their titles.
void shareRoom(QList<Column *> words, Column *stretch, int room)
{
    int natural = 0;
    for (Column *c : words) {
        c->width = c->natural;
        natural += c->natural;
    }
    if (natural <= room)
        return;
    if (stretch && words.contains(stretch)) {
        stretch->width = std::max(stretch->least, stretch->natural - (natural - room));
        if (natural - stretch->natural + stretch->width <= room)
            return;
        words.removeOne(stretch);
        room -= stretch->width;
    }
    const auto widthsUnder = [&](int cap) {
        int total = 0;
        for (const Column *c : words)
            total += std::max(c->least, std::min(c->natural, cap));
        return total;
    };
    int low = 0;
    int high = 0;
    for (const Column *c : words)
        high = std::max(high, c->natural);
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (widthsUnder(middle) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    int left = room - widthsUnder(low);
    for (Column *c : words) {
        c->width = std::max(c->least, std::min(c->natural, low));
        if (left > 0 && c->width == low && c->natural > low) {
            ++c->width;
            --left;
        }
    }
}

// The visible columns in their order, each with the width it takes whole.
QList<Column> shownColumns(QAbstractItemView *view, QHeaderView *header)
{
    QList<Column> columns;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        Column c;
        c.logical = logical;
        c.least = std::max(titleWidth(header, logical), header->minimumSectionSize());
        c.natural = std::max(c.least, view->sizeHintForColumn(logical));
        c.words = hasWords(model, logical);
        c.width = c.natural;
        columns.append(c);
    }
    return columns;
}

class ColumnSharer : public QObject
{
public:
    ColumnSharer(QAbstractItemView *view, QHeaderView *header)
        : QObject(view)
        , m_view(view)
        , m_header(header)
        , m_viewObject(view)
        , m_viewport(view->viewport())
        , m_headerViewport(header->viewport())
    {
        setObjectName(QLatin1String(SharerName));
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { fit(); });
        m_header->setStretchLastSection(false);
        m_header->setSectionResizeMode(QHeaderView::Interactive);
        // A column hidden while its header still stretched or sized to contents keeps its room
        // on screen, an empty gap the list scrolls sideways over: hidden again now, it gives
        // that room up and keeps its width for when it is shown.
        m_applying = true;
        for (int logical = 0; logical < m_header->count(); ++logical) {
            if (m_header->isSectionHidden(logical)) {
                m_header->setSectionHidden(logical, false);
                m_header->setSectionHidden(logical, true);
            }
        }
        m_applying = false;
        connect(m_header, &QHeaderView::sectionCountChanged, this, [this] { schedule(); });
        connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this] { schedule(); });
        // A column hidden by its header's menu leaves its room to the others; a width the
        // user drags (or double-clicks) a column to is the user's, and kept from then on.
        connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (m_applying)
                return;
            if (size == 0)
                schedule();
            else if (m_userResizing)
                m_kept.insert(logical, size);
        });
        // Lists sized to the rows in view follow the rows scrolled into it.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (m_header->resizeContentsPrecision() == 0)
                schedule();
        });
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
        header->viewport()->installEventFilter(this);
    }

    void setStretchColumn(int column) { m_stretchColumn = column; }
    void keepWidths(const QHash<int, int> &widths)
    {
        for (auto it = widths.begin(); it != widths.end(); ++it)
            if (it.value() > 0)
                m_kept.insert(it.key(), it.value());
    }
    const QHash<int, int> &keptWidths() const { return m_kept; }

    void schedule()
    {
        if (!m_timer.isActive())
            m_timer.start();
    }

    // `shown`: the list or some of its columns have just been shown, so a kept column of
    // figures that its width would cut is widened to them; other fits leave kept widths be.
    void fit(bool shown = false)
    {
        m_timer.stop();
        watch(m_view->model());
        const int available = m_view->viewport()->width();
        if (!m_view->model() || available <= 0)
            return;
        QList<Column> columns = shownColumns(m_view, m_header);
        if (columns.isEmpty())
            return;
        int fixed = 0;
        QList<Column *> words;
        QList<Column *> fitted;
        for (Column &c : columns) {
            if (const auto kept = m_kept.constFind(c.logical); kept != m_kept.constEnd()) {
                c.width = kept.value();
                if (shown && !c.words && c.natural > c.width)
                    c.width = m_kept[c.logical] = c.natural;
                fixed += c.width;
                continue;
            }
            fitted.append(&c);
            if (c.words)
                words.append(&c);
            else
                fixed += c.natural;
        }
        // The user's widths stay as they are; the other columns share what they leave.
        Column *stretch = words.isEmpty() ? (fitted.isEmpty() ? nullptr : fitted.last()) : words.last();
        for (Column *c : fitted)
            if (c->logical == m_stretchColumn)
                stretch = c;
        shareRoom(words, stretch, available - fixed);
        int used = 0;
        for (const Column &c : columns)
            used += c.width;
        if (used < available && stretch)
            stretch->width += available - used;
        m_applying = true;
        for (const Column &c : columns)
            if (m_header->sectionSize(c.logical) != c.width)
                m_header->resizeSection(c.logical, c.width);
        m_applying = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize is fitted from the event loop: a list is resized too while its owner takes
        // it down, when its model may no longer answer.
        // Compared as plain objects: events also come while the list is being destroyed,
        // when it is no longer an item view to ask for its viewport.
        if (watched == m_viewport && event->type() == QEvent::Resize)
            schedule();
        else if (watched == m_viewObject && event->type() == QEvent::Show)
            fit(true);
        else if (watched == m_headerViewport) {
            // What the header does between a press and its release is the user's doing.
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                m_userResizing = true;
            else if (event->type() == QEvent::MouseButtonRelease)
                m_userResizing = false;
        }
        return false;
    }

private:
    void watch(QAbstractItemModel *model)
    {
        if (model == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (!model)
            return;
        const auto later = [this] { schedule(); };
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::columnsInserted, this, later);
        connect(model, &QAbstractItemModel::columnsRemoved, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, later);
    }

    QAbstractItemView *m_view;
    QHeaderView *m_header;
    const QObject *m_viewObject;
    const QObject *m_viewport;
    const QObject *m_headerViewport;
    QPointer<QAbstractItemModel> m_model;
    QTimer m_timer;
    QHash<int, int> m_kept; // logical column -> the width the user set (or gave back)
    int m_stretchColumn = -1;
    bool m_applying = false;
    bool m_userResizing = false;
};

ColumnSharer *sharerOf(QAbstractItemView *view, QHeaderView *header)
{
    auto *sharer = dynamic_cast<ColumnSharer *>(
        view->findChild<QObject *>(QLatin1String(SharerName), Qt::FindDirectChildrenOnly));
    return sharer ? sharer : new ColumnSharer(view, header);
}

} // namespace

void zvbrShareColumnWidths(QAbstractItemView *view, int stretchColumn)
{
    QHeaderView *header = view ? columnHeader(view) : nullptr;
    if (!header)
        return;
    ColumnSharer *sharer = sharerOf(view, header);
    if (stretchColumn >= 0)
        sharer->setStretchColumn(stretchColumn);
    sharer->fit(true);
}

QHash<int, int> zvbrUserColumnWidths(QAbstractItemView *view)
{
    QHeaderView *header = view ? columnHeader(view) : nullptr;
    return header ? sharerOf(view, header)->keptWidths() : QHash<int, int>();
}

void zvbrKeepUserColumnWidths(QAbstractItemView *view, const QHash<int, int> &widths)
{
    if (QHeaderView *header = view ? columnHeader(view) : nullptr)
        sharerOf(view, header)->keepWidths(widths);
}

int zvbrWholeColumnsWidth(QAbstractItemView *view)
{
    QHeaderView *header = view ? columnHeader(view) : nullptr;
    if (!header)
        return 0;
    int width = 2 * view->frameWidth();
    if (view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    if (auto *table = qobject_cast<QTableView *>(view);
        table && table->verticalHeader()->isVisible())
        width += table->verticalHeader()->width();
    for (const Column &c : shownColumns(view, header))
        width += c.natural;
    return width;
}

void zvbrGiveListItsWidth(QSplitter *splitter, QAbstractItemView *list)
{
    constexpr auto Given = "zvbrListWidthGiven";
    if (!splitter || !list || splitter->count() < 2 || splitter->property(Given).toBool())
        return;
    const int total = splitter->width() - splitter->handleWidth();
    QWidget *pane = splitter->widget(0);
    QWidget *detail = splitter->widget(1);
    if (total <= 0 || !splitter->isVisible())
        return;
    splitter->setProperty(Given, true);
    // The list's pane holds more than the list (its buttons, margins): it wants as much more.
    const int wanted = zvbrWholeColumnsWidth(list) + std::max(0, pane->width() - list->width());
    const int detailLeast = std::max(detail->minimumWidth(), detail->minimumSizeHint().width());
    const int paneLeast = std::max(pane->minimumWidth(), pane->minimumSizeHint().width());
    const int width = std::max(paneLeast, std::min(wanted, total - detailLeast));
    splitter->setSizes({width, std::max(0, total - width)});
}
