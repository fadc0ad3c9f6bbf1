/*
 * Tests a sheet controller that shows a main view with tagged buttons over a parent window and
 * reports the pressed tag to a handler. Each case builds a fresh form, adds buttons, starts the
 * sheet with runSheetInWindow and then ends it with keys, clicks, closing, quitting or by removing
 * the parent. It then checks which tags reached the handler, the default button, the button and
 * inset geometry, and whether the controller is freed. Lifetime is watched through weak_ptr and
 * QPointer after the test drops its own reference. UikitTest::runPostedEvents runs between steps
 * so that deferred deletions happen before the expiry checks.
 */
#include "ZVBRSheetController.h"
#include "Screenshots.h"
#include "UikitTestSupport.h"
#include "TestSupport.h"
#include "ViewController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Builds a new main view on every call: a label and a line edit that the tests find by the object
// name "field". The layout's margins are zero, so any gap around the main view comes from the
// sheet alone.
QWidget *form()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Remove the selected lines from the document?")));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    return view;
}

// Per the cases, Return goes to the tag-10 button if there is one, otherwise to the first button,
// unless that is tag 11. Escape answers only a tag-11 button. For example, {0, 10} yields one
// default, and Return passes 10.
TEST(ZVBRSheetController, ReturnAndEscapeReachTheirButtonsWithExactlyOneDefault)
{
    const struct
    {
        const char *name;
        QList<qint64> tags; // in the order added
        qint64 returnTag; // the tag Return passes; -1: Return presses nothing
        bool escapeEnds; // Escape presses a tag-11 button
    } cases[] = {
        {"first button, no tag 10", {1, 0}, 1, false},
        {"tag 10 added after another", {0, 10}, 10, false},
        {"tag 10 then tag 11", {10, 11}, 10, true},
        // A Cancel button answers Escape only: Return must not cancel.
        {"only tag 11", {11}, -1, true},
        {"tag 11 first, then another", {11, 1}, -1, true},
    };
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    for (const auto &c : cases) {
        // A new controller is built for each case, so no buttons or state carry over from the
        // previous case.
        auto sheet = ZVBRSheetController::sheetControllerWithMainView(form());
        for (qint64 tag : c.tags)
            sheet->addButtonWithTitle(QStringLiteral("Button %1").arg(tag), tag);
        // Counts the buttons marked default: exactly one when Return should press something
        // (returnTag of 0 or more), none when returnTag is -1.
        int defaults = 0;
        for (QPushButton *button : sheet->buttons())
            defaults += button->isDefault() ? 1 : 0;
        EXPECT_EQ(defaults, c.returnTag < 0 ? 0 : 1) << c.name;

        QList<qint64> received;
        // The weak pointer watches the controller's lifetime once the test no longer holds a
        // strong reference.
        std::weak_ptr<ZVBRSheetController> weak = sheet;
        sheet->runSheetInWindow(&parent, [&received](qint64 tag) { received << tag; });
        // Drops the test's only strong reference, so the next assertion shows that the running
        // sheet holds itself alive.
        sheet.reset();
        ASSERT_FALSE(weak.expired()) << c.name << ": the running sheet keeps itself";
        auto running = weak.lock();
        // Return typed in the main view's field still reaches the default button.
        QLineEdit *field = running->mainView()->findChild<QLineEdit *>(QStringLiteral("field"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // Here Return pressed nothing, so the sheet is still up and is ended by hand, so that the
        // checks below hold for both branches.
        if (c.returnTag < 0) {
            EXPECT_TRUE(received.isEmpty()) << c.name;
            EXPECT_TRUE(running->isSheetRunning()) << c.name;
            running->endSheet();
        } else {
            EXPECT_EQ(received, QList<qint64>({c.returnTag})) << c.name;
        }
        EXPECT_FALSE(running->isSheetRunning()) << c.name;
        EXPECT_FALSE(running->sheetWindow()->isVisible()) << c.name;
        // Expiry is checked only after posted events run, because the release may be deferred to
        // the event loop.
        running.reset();
        UikitTest::runPostedEvents();
        EXPECT_TRUE(weak.expired()) << c.name << ": released after the sheet ended";

        // The Escape half needs a second sheet with the same buttons, because the first one has
        // already ended.
        auto again = ZVBRSheetController::sheetControllerWithMainView(form());
        for (qint64 tag : c.tags)
            again->addButtonWithTitle(QStringLiteral("Button %1").arg(tag), tag);
        received.clear();
        again->runSheetInWindow(&parent, [&received](qint64 tag) { received << tag; });
        QTest::keyClick(again->sheetWindow(), Qt::Key_Escape);
        EXPECT_EQ(received, c.escapeEnds ? QList<qint64>({11}) : QList<qint64>()) << c.name;
        EXPECT_EQ(again->isSheetRunning(), !c.escapeEnds)
            << c.name << ": Escape without a tag-11 button does nothing";
        // Called in every case, including when Escape has already ended the sheet, so ending twice
        // must be harmless.
        again->endSheet();
        UikitTest::runPostedEvents();
    }
}

// Only the aboutToQuit handler ends the sheet, and by then the test holds no strong reference, so
// the lambda captures the weak pointer and locks it.
TEST(ZVBRSheetController, ASheetEndedAsTheApplicationQuitsIsGoneWhenItsLoopEnds)
{
    QWidget parent;
    parent.show();
    auto sheet = ZVBRSheetController::sheetControllerWithMainView(form());
    sheet->addButtonWithTitle(QStringLiteral("OK"), 1);
    std::weak_ptr<ZVBRSheetController> weak = sheet;
    sheet->runSheetInWindow(&parent, {});
    sheet.reset();
    // Ended while the program quits: its last reference must go while the application's
    // loop ends, not with the application after it.
    const QMetaObject::Connection ending = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [weak] {
        if (auto running = weak.lock())
            running->endSheet();
    });
    // A zero-delay quit makes exec return as soon as the loop starts, and aboutToQuit fires on the
    // way out.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Disconnected so the lambda cannot run on any later quit.
    QObject::disconnect(ending);
    // Checked straight after exec, with no runPostedEvents, so the release must already have
    // happened inside the loop.
    EXPECT_TRUE(weak.expired()) << "the sheet outlived the application's loop";
}

TEST(ZVBRSheetController, FirstButtonStandsRightmostAndOwnActionsDoNotEndTheSheet)
{
    QWidget parent;
    parent.resize(640, 420);
    parent.show();
    auto sheet = ZVBRSheetController::sheetControllerWithMainView(form());
    QPushButton *ok = sheet->addButtonWithTitle(QStringLiteral("Remove"), 10);
    QPushButton *cancel = sheet->addButtonWithTitle(QStringLiteral("Cancel"), 11);
    int ownPresses = 0;
    // This button has its own action, so pressing it runs only that action: the sheet stays up and
    // the run handler is not called.
    QPushButton *help
        = sheet->addButtonWithTitle(QStringLiteral("Help"), 3, [&ownPresses] { ++ownPresses; });
    int calls = 0;
    qint64 last = -1;
    sheet->runSheetInWindow(&parent, [&](qint64 tag) {
        ++calls;
        last = tag;
    });
    ASSERT_TRUE(sheet->sheetWindow()->isVisible());
    EXPECT_GT(ok->geometry().left(), cancel->geometry().right())
        << "the first button added stands rightmost";
    EXPECT_GT(cancel->geometry().left(), help->geometry().right());
    // QRect::right() is inclusive, hence the -1. For example, Cancel's right edge at 489 and OK's
    // left edge at 500 give a gap of 10.
    EXPECT_EQ(ok->geometry().left() - cancel->geometry().right() - 1, 10);
    const QRect content = sheet->sheetWindow()->rect();
    // The first button keeps a 20-pixel inset from the window's right and bottom edges.
    EXPECT_EQ(content.right() - ok->geometry().right(), 20);
    EXPECT_EQ(content.bottom() - ok->geometry().bottom(), 20);
    EXPECT_FALSE(
        TestSupport::saveScreenshot(sheet->sheetWindow(), QStringLiteral("ZVBRSheetController"))
            .isEmpty());

    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(ownPresses, 1);
    EXPECT_TRUE(sheet->isSheetRunning()) << "a button with its own action leaves the sheet up";
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last, 11);
    EXPECT_FALSE(sheet->isSheetRunning());
    // The sheet has already ended, so clicking OK must not reach the handler a second time.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(calls, 1) << "an ended sheet calls nothing";
    UikitTest::runPostedEvents();
}

TEST(ZVBRSheetController, WithoutButtonsTheMainViewKeepsAllFourInsets)
{
    QWidget parent;
    parent.show();
    auto sheet = ZVBRSheetController::sheetControllerWithMainView(form());
    // The argument order, as the checks below bear out, is left 30, right 25, top 15, bottom 10.
    // With no buttons, the bottom inset applies directly to the main view.
    sheet->setContentInsets(30, 25, 15, 10);
    sheet->runSheetInWindow(&parent, {});
    const QRect main = sheet->mainView()->geometry();
    const QRect window = sheet->sheetWindow()->rect();
    EXPECT_EQ(main.left(), 30);
    EXPECT_EQ(main.top(), 15);
    EXPECT_EQ(window.right() - main.right(), 25);
    EXPECT_EQ(window.bottom() - main.bottom(), 10);
    sheet->endSheet();
    UikitTest::runPostedEvents();
}

// Each way of removing the parent runs twice, once with a plain main view and once with a view
// controller's view. In every run the controller must free itself, and the handler runs only for a
// pressed button.
TEST(ZVBRSheetController, ASheetWhoseParentWindowGoesFirstIsReleasedWithoutCallingItsHandler)
{
    const struct
    {
        const char *name;
        std::function<void(QWidget *parent)> removeParent;
        bool byTheHandler; // the handler of the pressed OK button removes the parent
    } cases[] = {
        {"parent deleted", [](QWidget *parent) { delete parent; }, false},
        {"parent closed by its title bar, deleted on close",
         [](QWidget *parent) {
             parent->setAttribute(Qt::WA_DeleteOnClose);
             parent->close();
         },
         false},
        {"parent deleted later", [](QWidget *parent) { parent->deleteLater(); }, false},
        {"parent deleted by the handler", [](QWidget *parent) { delete parent; }, true},
    };
    for (const auto &c : cases) {
        for (const bool withController : {false, true}) {
            const std::string name
                = std::string(c.name) + (withController ? ", main view controller" : ", main view");
            // A QPointer so that parent.isNull() can tell when deletion, close-on-delete or
            // deleteLater has destroyed the parent.
            QPointer<QWidget> parent = new QWidget;
            parent->resize(600, 400);
            parent->show();
            std::shared_ptr<ViewController> content;
            std::shared_ptr<ZVBRSheetController> sheet;
            if (withController) {
                content = std::make_shared<ViewController>();
                content->setView(form());
                sheet = ZVBRSheetController::sheetControllerWithMainViewController(content);
            } else {
                sheet = ZVBRSheetController::sheetControllerWithMainView(form());
            }
            sheet->addButtonWithTitle(QStringLiteral("OK"), 10);
            sheet->addButtonWithTitle(QStringLiteral("Cancel"), 11);
            // Watches the controller's view separately, to show that it survives after the parent
            // window has gone.
            const QPointer<QWidget> contentView = content ? content->viewIfLoaded() : nullptr;
            int calls = 0;
            sheet->runSheetInWindow(parent, [&](qint64) {
                ++calls;
                if (c.byTheHandler)
                    c.removeParent(parent);
            });
            // With tags 10 and 11 present, the default button is the tag-10 OK button.
            QPushButton *ok = sheet->defaultButton();
            std::weak_ptr<ZVBRSheetController> weak = sheet;
            const QPointer<ZVBRSheetController> watched = sheet.get();
            sheet.reset();

            // In the handler case, the click's handler deletes the parent, and with it the button,
            // while the button is still emitting its signal.
            if (c.byTheHandler)
                ok->click(); // the button goes with the parent while it signals
            else
                c.removeParent(parent);
            UikitTest::runPostedEvents();
            ASSERT_TRUE(parent.isNull()) << name;
            EXPECT_TRUE(weak.expired()) << name << ": the sheet still holds itself";
            EXPECT_TRUE(watched.isNull()) << name;
            EXPECT_EQ(calls, c.byTheHandler ? 1 : 0) << name << ": once per pressed button";
            if (withController) {
                EXPECT_FALSE(contentView.isNull())
                    << name << ": the controller's view went with another's window";
            }
            // If a failed case left the sheet alive, it is ended here so it does not leak into the
            // next run.
            if (auto left = weak.lock())
                left->endSheet();
            UikitTest::runPostedEvents();
        }
    }
}

// The typed text mixes several scripts, a grouped number and an emoji. The handler reads the field
// at the moment it is called, so the field must still exist then and hold every character. Closing
// by the title bar calls no handler, so read stays empty.
TEST(ZVBRSheetController, WhateverEndsTheSheetTheHandlerReadsTheWholeTypedText)
{
    const QString typed = QStringLiteral("Ωμέγα Жук 1.500,50 漢字 😀");
    const struct
    {
        const char *name;
        std::function<void(QLineEdit *field, QDialog *sheet)> end;
        QList<qint64> tags; // what the handler receives
    } cases[] = {
        {"Return in the field",
         [](QLineEdit *field, QDialog *) { QTest::keyClick(field, Qt::Key_Return); },
         {10}},
        {"Escape in the field",
         [](QLineEdit *field, QDialog *) { QTest::keyClick(field, Qt::Key_Escape); },
         {11}},
        {"the title bar's close button", [](QLineEdit *, QDialog *sheet) { sheet->close(); }, {}},
    };
    QWidget parent;
    parent.show();
    for (const auto &c : cases) {
        auto sheet = ZVBRSheetController::sheetControllerWithMainView(form());
        sheet->addButtonWithTitle(QStringLiteral("OK"), 10);
        sheet->addButtonWithTitle(QStringLiteral("Cancel"), 11);
        QLineEdit *field = sheet->mainView()->findChild<QLineEdit *>(QStringLiteral("field"));
        QList<qint64> tags;
        QString read;
        sheet->runSheetInWindow(&parent, [&](qint64 tag) {
            tags << tag;
            read = field->text();
        });
        std::weak_ptr<ZVBRSheetController> weak = sheet;
        // A raw pointer kept before the reset; it stays usable because the running sheet keeps
        // itself, and the window with it.
        QDialog *window = sheet->sheetWindow();
        sheet.reset();
        field->setFocus();
        TestSupport::typeText(field, typed);
        c.end(field, window);
        EXPECT_EQ(tags, c.tags) << c.name;
        EXPECT_EQ(read, c.tags.isEmpty() ? QString() : typed) << c.name;
        UikitTest::runPostedEvents();
        EXPECT_TRUE(weak.expired()) << c.name;
    }
}

} // namespace
