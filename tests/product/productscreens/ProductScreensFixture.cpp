/*
 * Prepares the product-screen tests on top of the product fixture and tidies up after them. SetUp
 * makes container views change at once, turns stock control on, and saves a second warehouse
 * beside the default one. openEditor keeps every editor it opens, so that TearDown can close them
 * and flush their posted and deferred-delete events before the base fixture tears the data down.
 * The static helpers find running editor windows, save window screenshots and run pending events.
 */
#include "ProductScreensFixture.h"

#include "GWCategory.h"
#include "ZVBRContainerView.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRWarehouse.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>

void ProductScreensFixture::SetUp()
{
    ProductFixture::SetUp();
    // Zero duration, so container views switch immediately and no test has to wait for an
    // animation.
    ZVBRContainerView::setAnimationDuration(0);
    enableStockControl();
    setPreference(QStringLiteral("supplierCategoryID"), db->supplierCategory->primaryKey());
    first = ZVBRWarehouse::defaultWarehouse();
    second = std::make_shared<ZVBRWarehouse>();
    second->setName(QStringLiteral("Second"));
    ASSERT_TRUE(second->saveChanges());
}

void ProductScreensFixture::TearDown()
{
    // Editors are closed before the posted events run, so their deferred deletions happen while
    // the data they show still exists.
    for (const auto &editor : editors)
        editor->close();
    editors.clear();
    runPostedEvents();
    ProductFixture::TearDown();
}

std::shared_ptr<ZVBRProductEditDialogController>
ProductScreensFixture::openEditor(const std::shared_ptr<ZVBRProductService> &product)
{
    auto editor = ZVBRProductEditDialogController::initWithProduct(product);
    // The editor is kept in editors, so it lives until TearDown closes it.
    editor->runWindow({});
    editors.append(editor);
    return editor;
}

QList<ZVBRProductEditDialogController *> ProductScreensFixture::openEditors()
{
    QList<ZVBRProductEditDialogController *> running;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // A window with no controller, or with a controller of another kind, gives null here and
        // is skipped. Only editors still running are collected.
        auto *editor = dynamic_cast<ZVBRProductEditDialogController *>(WindowController::controllerForWindow(window));
        if (editor && editor->isRunning())
            running.append(editor);
    }
    return running;
}

void ProductScreensFixture::saveScreenshot(QWidget *widget, const QString &name)
{
    const QString build = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    // If no build directory is set or there is no widget, nothing is saved and no expectation is
    // recorded.
    if (build.isEmpty() || !widget)
        return;
    QDir folder(build);
    folder.mkpath(QStringLiteral("screenshots"));
    QWidget *window = widget->window();
    // Pending layout and paint events run first, so the grab shows the current state.
    QCoreApplication::processEvents();
    const QString path = folder.filePath(QStringLiteral("screenshots/%1.png").arg(name));
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

void ProductScreensFixture::runPostedEvents()
{
    // Type 0 sends the ordinary posted events. DeferredDelete is requested separately so that
    // objects given to deleteLater are deleted here, not on a later loop turn.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
