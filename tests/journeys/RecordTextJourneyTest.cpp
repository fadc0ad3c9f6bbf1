// Text as written on every screen: every text attribute of the showcase's records given
// markup, a line break and a 300-letter word, then every side-bar item and every segment of
// the plug-in's tabs opened (a row of each list chosen, so that what shows the chosen record
// shows it): no label renders the markup, and none cuts the text without a tool tip that holds
// it.
#include "LayoutJourney.h"

#include <QLabel>
#include <QTableView>
#include <QTreeView>
#include <cstdio>

namespace {

const QString Markup = QStringLiteral("<b>Deposit</b> <i>before</i>");
const QString LongWord = QString(300, QLatin1Char('m'));

// What users and records write, by entity: names, details, comments, addresses.
const struct
{
    const char *entity;
    QStringList keys;
} TextAttributes[] = {
    {"Contact", {"name", "firstName", "lastName", "title", "details"}},
    {"Organization", {"name", "details"}},
    {"Opportunity", {"name", "details"}},
    {"Project", {"name", "details"}},
    {"Estimate", {"name", "comment"}},
    {"LineItem", {"name", "details"}},
    {"ProductService", {"name", "details"}},
    {"Task", {"name", "details"}},
    {"Timeblock", {"name", "details", "location"}},
    {"Note", {"name", "details"}},
    {"Group", {"name", "details"}},
    {"GeoAddress", {"street", "city"}},
};

QString pathOf(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(w->objectName());
    return names.join(QLatin1Char('/')) + QStringLiteral(" (") + QLatin1String(widget->metaObject()->className())
        + QLatin1Char(')');
}

bool showsRecordText(const QString &text)
{
    return text.contains(QLatin1String("Deposit")) || text.contains(LongWord.left(40));
}

// Whether the label shows less of its text than it holds.
bool cuts(const QLabel *label, const QString &text)
{
    const QRect contents = label->contentsRect();
    if (label->wordWrap())
        return label->heightForWidth(contents.width()) > contents.height() + 2;
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = qMax(width, label->fontMetrics().horizontalAdvance(line));
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return width > contents.width() + 2 || lines * label->fontMetrics().height() > contents.height() + 2;
}

// The labels of the visible windows that show record text; their faults.
QStringList recordTextProblems(QSet<QString> &found)
{
    QStringList problems;
    for (QWidget *window : visibleWindows()) {
        QList<QLabel *> labels = window->findChildren<QLabel *>();
        if (auto *self = qobject_cast<QLabel *>(window))
            labels.prepend(self);
        for (QLabel *label : labels) {
            if (!label->isVisible())
                continue;
            QString text = label->text();
            text.remove(QChar(0x200B));
            if (!showsRecordText(text))
                continue;
            const QString path = pathOf(label);
            found.insert(path);
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
                problems << path + QStringLiteral(": renders the record's text as markup");
            if (cuts(label, text) && label->toolTip().isEmpty())
                problems << path + QStringLiteral(": cuts the record's text, with no tool tip");
        }
    }
    problems.removeDuplicates();
    return problems;
}

// Chooses the first row of every visible list (within `within` when given: a list of the host
// beside a plug-in's tab would choose another record and take the tab away), then judges
// what shows.
void expectRecordTextAsWritten(const QString &what, QSet<QString> &found, QWidget *within = nullptr)
{
    processEvents();
    for (QWidget *window : visibleWindows()) {
        for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
            if (within && !within->isAncestorOf(view))
                continue;
            if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0
                || !view->selectionModel())
                continue;
            if (!qobject_cast<QTableView *>(view) && !qobject_cast<QTreeView *>(view))
                continue;
            view->setCurrentIndex(view->model()->index(0, 0));
        }
    }
    processEvents();
    const QStringList problems = recordTextProblems(found);
    EXPECT_TRUE(problems.isEmpty()) << what.toStdString() << ":\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

class RecordTextJourney : public LayoutJourney
{
protected:
    RecordTextJourney()
        : LayoutJourney(QStringLiteral("record-text"), DemoData::Purpose::Showcase)
    { }
};

} // namespace

TEST_F(RecordTextJourney, EveryLabelShowsRecordTextAsWritten)
{
    const struct
    {
        const char *entity, *name;
    } opened[] = {
        {"Opportunity", "Bakery shop fit-out"}, {"Project", "Bakery shop fit-out"},
        {"Organization", "Harbour Street Bakery"}, {"Organization", "Northwind Timber Supplies"},
        {"Contact", "Mia Chen"},
    };
    QList<std::pair<QString, std::shared_ptr<DLPObject>>> records;
    for (const auto &r : opened) {
        const auto record = program.recordNamed(QLatin1String(r.entity), QLatin1String(r.name));
        ASSERT_TRUE(record) << r.entity << " " << r.name;
        records.append({QStringLiteral("%1 \"%2\"").arg(QLatin1String(r.entity), QLatin1String(r.name)), record});
    }

    DLPObjectContext &context = program.context();
    int changed = 0;
    for (const auto &attributes : TextAttributes) {
        for (const auto &record : context.objectsForEntityNamed(QLatin1String(attributes.entity))) {
            for (const QString &key : attributes.keys) {
                const QString text = record->valueForKey(key).toString();
                ASSERT_TRUE(record->setValueForKey(
                    QStringLiteral("%1 %2\nsecond line %3").arg(text, Markup, LongWord), key))
                    << attributes.entity << "." << key.toStdString();
                ++changed;
            }
        }
    }
    ASSERT_GT(changed, 100);
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

    QSet<QString> found;
    for (const DLSidebarRegistry::Entry &entry : DLSidebarRegistry::sharedRegistry().entries()) {
        const QString title = entry.definition.title;
        SCOPED_TRACE(title.toStdString());
        if (!program.showSidebarItem(title))
            continue;
        expectRecordTextAsWritten(QStringLiteral("side-bar item \"%1\"").arg(title), found);
    }
    for (const auto &[what, record] : records) {
        SCOPED_TRACE(what.toStdString());
        QWidget *tab = program.showPluginTab(program.openRecord(record));
        ASSERT_TRUE(tab) << what.toStdString();
        for (const QString &segment : segmentTitles(tab)) {
            if (!chooseSegment(tab, segment))
                continue;
            expectRecordTextAsWritten(QStringLiteral("%1, segment \"%2\"").arg(what, segment), found, tab);
        }
    }
    QStringList labels(found.cbegin(), found.cend());
    labels.sort();
    EXPECT_FALSE(labels.isEmpty());
    // The labels the walk found showing record text, for whoever reads the log.
    std::printf("Labels showing record text:\n  %s\n",
                qPrintable(labels.join(QStringLiteral("\n  "))));
}
