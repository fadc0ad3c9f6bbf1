#include "TestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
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

void TestSupport::dragColumnWidth(QAbstractItemView *view, int column, int width)
{
    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(view))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    ASSERT_TRUE(header) << "no column titles to drag";
    QWidget *area = header->viewport();
    const QPointF edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                       header->height() / 2);
    const QPointF target(edge.x() + width - header->sectionSize(column), edge.y());
    const auto send = [area](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, area->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
}

QStringList TestSupport::columnTexts(const QAbstractItemView *view, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->data(model->index(row, column)).toString();
    return texts;
}
