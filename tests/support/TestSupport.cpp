#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <QTreeView>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace TestSupport {

QString fixturePath(const QString &relativePath)
{
    return QDir(QStringLiteral(VENDAMO_FIXTURES_DIR)).filePath(relativePath);
}

QString sourcePath(const QString &relativePath)
{
    return QDir(QStringLiteral(VENDAMO_SOURCE_DIR)).filePath(relativePath);
}

} // namespace TestSupport

namespace TestSupport {

QString pluginBundlePath()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const QString bundle = dir.filePath(QStringLiteral("Vendamo.daylite-plugin"));
        QDir().mkpath(bundle);
        QFile::link(sourcePath(QStringLiteral("resources")), QDir(bundle).filePath(QStringLiteral("Resources")));
    }
    return dir.filePath(QStringLiteral("Vendamo.daylite-plugin"));
}

} // namespace TestSupport

#include "Logging.h"

namespace TestSupport {

CapturedLog::CapturedLog()
{
    Logging::setCaptureHook([this](const QString &line) { lines << line; });
}

CapturedLog::~CapturedLog()
{
    Logging::setCaptureHook({});
}

} // namespace TestSupport

namespace TestSupport {

namespace {

class PrivateUserFoldersEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder->path());
        QStandardPaths::setTestModeEnabled(true);
    }
    void TearDown() override { m_folder.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

} // namespace

::testing::Environment *addPrivateUserFoldersEnvironment()
{
    return ::testing::AddGlobalTestEnvironment(new PrivateUserFoldersEnvironment());
}

} // namespace TestSupport

QStringList TestSupport::itemTitles(const QComboBox *popUp)
{
    QStringList titles;
    for (int row = 0; popUp && row < popUp->count(); ++row)
        titles << popUp->itemText(row);
    return titles;
}

namespace {

QHeaderView *columnTitles(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// Presses the left button at `from`, moves it by way of `through` and lets it go there.
void dragInside(QWidget *area, QPointF from, const QList<QPointF> &through)
{
    const auto send = [area](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, area->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (const QPointF &at : through)
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, through.isEmpty() ? from : through.last(), Qt::LeftButton, Qt::NoButton);
}

} // namespace

void TestSupport::dragColumnWidth(QAbstractItemView *view, int column, int width)
{
    QHeaderView *header = columnTitles(view);
    ASSERT_TRUE(header) << "no column titles to drag";
    const QPointF edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                       header->height() / 2);
    dragInside(header->viewport(), edge, {QPointF(edge.x() + width - header->sectionSize(column), edge.y())});
}

void TestSupport::typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // A character beyond the first plane (an emoji) is one key with both halves, as a
        // keyboard sends it; half of one alone is no text, and fields drop it.
        const qsizetype length
            = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length - 1;
    }
}

void TestSupport::dragColumnTitle(QAbstractItemView *view, int column, int onto)
{
    QHeaderView *header = columnTitles(view);
    ASSERT_TRUE(header) << "no column titles to drag";
    const int y = header->height() / 2;
    const QPointF from(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, y);
    // Past the middle of the other title, on the side the column comes from, so that it
    // takes that title's place.
    const bool right = header->visualIndex(onto) > header->visualIndex(column);
    const int start = header->sectionViewportPosition(onto);
    const QPointF to(start + header->sectionSize(onto) * (right ? 3 : 1) / 4, y);
    const QPointF started(from.x() + (right ? 1 : -1) * (QApplication::startDragDistance() + 2), y);
    dragInside(header->viewport(), from, {started, to});
}

const char *TestSupport::describe(PopUpLeaving how)
{
    switch (how) {
    case PopUpLeaving::Tab:
        return "Tab without a choice";
    case PopUpLeaving::Escape:
        return "Escape";
    case PopUpLeaving::ClickElsewhere:
        return "a click on another row";
    case PopUpLeaving::ChooseNext:
        return "the next item chosen, then Tab";
    case PopUpLeaving::ChooseFirst:
        return "the first item chosen, then Tab";
    }
    return "";
}

QLineEdit *TestSupport::typeIntoCell(QAbstractItemView *view, int row, int column, const QString &text)
{
    EXPECT_TRUE(view && view->model());
    if (!view || !view->model())
        return nullptr;
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    auto *field = qobject_cast<QLineEdit *>(view->indexWidget(index));
    EXPECT_TRUE(field) << "the cell (" << row << ", " << column << ") opens no text editor";
    if (!field)
        return nullptr;
    field->selectAll();
    typeText(field, text);
    return field;
}

void TestSupport::leavePopUpCell(QAbstractItemView *view, int row, int column, PopUpLeaving how)
{
    ASSERT_TRUE(view && view->model());
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    auto *popUp = qobject_cast<QComboBox *>(view->indexWidget(index));
    ASSERT_TRUE(popUp) << "the cell opens no pop-up";
    switch (how) {
    case PopUpLeaving::Tab:
        QTest::keyClick(popUp, Qt::Key_Tab);
        break;
    case PopUpLeaving::Escape:
        QTest::keyClick(popUp, Qt::Key_Escape);
        break;
    case PopUpLeaving::ClickElsewhere: {
        // Another row's first cell, or the empty part of the list below a lone row.
        const int other = row == 0 ? 1 : 0;
        const QPoint at = other < view->model()->rowCount()
                              ? view->visualRect(view->model()->index(other, 0)).center()
                              : QPoint(view->visualRect(index).left() + 4,
                                       view->visualRect(index).bottom() + 6);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        break;
    }
    case PopUpLeaving::ChooseNext:
    case PopUpLeaving::ChooseFirst: {
        // A choice from the open list: chosen even when it is the item shown already.
        int item = 0;
        if (how == PopUpLeaving::ChooseNext) {
            item = popUp->currentIndex() + 1;
            while (item < popUp->count() - 1 && popUp->itemText(item).isEmpty()) // a separator
                ++item;
        }
        popUp->setCurrentIndex(item);
        emit popUp->activated(item);
        QTest::keyClick(popUp, Qt::Key_Tab);
        break;
    }
    }
    QCoreApplication::processEvents();
}

QStringList TestSupport::columnTexts(const QAbstractItemView *view, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->data(model->index(row, column)).toString();
    return texts;
}
