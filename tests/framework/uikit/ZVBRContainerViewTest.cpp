#include "UikitTestSupport.h"
#include "ViewController.h"
#include "ZVBRContainerView.h"
#include "TestDeadline.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A view whose size hint is known, to see the container follow it.
QWidget *sizedView(int width, int height)
{
    auto *view = new QWidget;
    view->setMinimumSize(width, height);
    view->resize(width, height);
    return view;
}

int childWidgetCount(const QWidget &container)
{
    return int(container.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size());
}

} // namespace

TEST(ZVBRContainerView, ShowsOneViewAtATimeFillingIt)
{
    QWidget window;
    auto *container = new ZVBRContainerView(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
    window.resize(300, 200);
    window.show();

    QPointer<QWidget> first = sizedView(50, 40);
    QPointer<QWidget> second = sizedView(60, 30);
    container->setContentView(first);
    EXPECT_EQ(container->contentView(), first.data());
    container->setContentView(second);
    EXPECT_EQ(container->contentView(), second.data());
    EXPECT_EQ(childWidgetCount(*container), 1);
    EXPECT_TRUE(second->isVisible());
    QTest::qWait(0);
    window.layout()->activate();
    container->layout()->activate();
    EXPECT_EQ(second->geometry(), container->rect());

    // The same view again is taken out and put back, still the only one.
    container->setContentView(second);
    EXPECT_EQ(container->contentView(), second.data());
    EXPECT_EQ(childWidgetCount(*container), 1);

    // A replaced bare view was the container's: it is deleted; takeContentView gives one back.
    UikitTest::runPostedEvents();
    EXPECT_TRUE(first.isNull());
    QWidget *taken = container->takeContentView();
    EXPECT_EQ(taken, second.data());
    EXPECT_EQ(container->contentView(), nullptr);
    EXPECT_EQ(taken->parentWidget(), nullptr);
    delete taken;

    container->setContentView(nullptr);
    EXPECT_EQ(container->contentView(), nullptr);
}

TEST(ZVBRContainerView, ViewControllersKeepTheirViews)
{
    ZVBRContainerView container;
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    container.setContentViewController(first);
    EXPECT_EQ(container.contentViewController(), first);
    EXPECT_EQ(container.contentView(), first->view());
    container.setContentViewController(second);
    UikitTest::runPostedEvents();
    ASSERT_TRUE(first->isViewLoaded());
    EXPECT_EQ(first->view()->parentWidget(), nullptr);
    // A bare view does not change the controller.
    container.setContentView(new QWidget);
    EXPECT_EQ(container.contentViewController(), second);
    container.setContentViewController(nullptr);
    EXPECT_EQ(container.contentView(), nullptr);
    EXPECT_EQ(container.contentViewController(), nullptr);

    // A container that goes away hands a controller's view back.
    {
        ZVBRContainerView shortLived;
        shortLived.setContentViewController(second);
    }
    ASSERT_TRUE(second->isViewLoaded());
    EXPECT_EQ(second->view()->parentWidget(), nullptr);
}

TEST(ZVBRContainerView, WithoutAutoLayoutTheContentFollowsTheContainerSize)
{
    ZVBRContainerView container;
    container.setUseAutoLayout(false);
    container.resize(200, 100);
    container.show();
    auto *view = new QWidget;
    container.setContentView(view);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 200, 100));
    container.resize(320, 150);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 320, 150));
    EXPECT_EQ(container.layout(), nullptr);
    // Animated changes need the layout; a refused view stays its caller's.
    QWidget refused;
    EXPECT_THROW(container.setContentView(&refused, true, {}), std::logic_error);
    EXPECT_EQ(refused.parentWidget(), nullptr);
    EXPECT_THROW(container.clearContentProtectingHeight(true, true), std::logic_error);
}

TEST(ZVBRContainerView, AnimatedChangesCompleteOnceAndEndOpaque)
{
    struct Step
    {
        const char *name;
        std::function<void(ZVBRContainerView &, std::function<void()>)> run;
        bool hasContentAfter;
        qreal alphaAfter;
    };
    const Step steps[] = {
        {"swap in", [](ZVBRContainerView &c, auto done) { c.setContentView(sizedView(80, 60), true, done); }, true, 1.0},
        {"swap same view", [](ZVBRContainerView &c, auto done) { c.setContentView(c.contentView(), true, done); }, true, 1.0},
        {"swap to nothing", [](ZVBRContainerView &c, auto done) { c.setContentView(nullptr, true, done); }, false, 1.0},
        {"controller", [](ZVBRContainerView &c, auto done) {
             c.setContentViewController(std::make_shared<ViewController>(), true, done);
         }, true, 1.0},
        {"clear", [](ZVBRContainerView &c, auto done) { c.clearContentProtectingHeight(true, false, done); }, false, 0.0},
        // Filled again without animation after a clear, the content shows.
        {"plain fill after clear", [](ZVBRContainerView &c, auto done) {
             c.setContentView(sizedView(10, 10), false, done);
         }, true, 1.0},
        {"clear again", [](ZVBRContainerView &c, auto done) { c.clearContentProtectingHeight(false, false, done); }, false, 0.0},
        {"animated fill after clear", [](ZVBRContainerView &c, auto done) { c.setContentView(sizedView(20, 20), true, done); }, true, 1.0},
    };
    // 0 ms runs every step inside the call; with a real duration the steps are driven to
    // their ends by finishAnimations, as the animation clock would.
    for (const int duration : {0, 1000}) {
        ZVBRContainerView::setAnimationDuration(duration);
        ZVBRContainerView container;
        container.resize(200, 100);
        container.show();
        for (const Step &step : steps) {
            const std::string label = std::string(step.name) + " / " + std::to_string(duration) + " ms";
            int completions = 0;
            qreal alphaAtCompletion = -1;
            step.run(container, [&] {
                ++completions;
                alphaAtCompletion = container.alphaValue();
            });
            const bool plain = std::string(step.name).rfind("plain", 0) == 0;
            if (duration > 0 && !plain) {
                EXPECT_EQ(completions, 0) << label;
                EXPECT_TRUE(container.isAnimating()) << label;
                container.finishAnimations();
            }
            EXPECT_EQ(completions, 1) << label;
            EXPECT_FALSE(container.isAnimating()) << label;
            EXPECT_EQ(container.contentView() != nullptr, step.hasContentAfter) << label;
            EXPECT_EQ(alphaAtCompletion, step.alphaAfter) << label;
            EXPECT_EQ(container.alphaValue(), step.alphaAfter) << label;
            EXPECT_EQ(childWidgetCount(container), step.hasContentAfter ? 1 : 0) << label;
        }
    }
    ZVBRContainerView::setAnimationDuration(0);
}

TEST(ZVBRContainerView, AChangeDuringAnAnimationFinishesItFirst)
{
    ZVBRContainerView::setAnimationDuration(1000);
    ZVBRContainerView container;
    container.show();
    int firstDone = 0;
    QPointer<QWidget> first = new QWidget;
    container.setContentView(first, true, [&] { ++firstDone; });
    EXPECT_TRUE(container.isAnimating());
    EXPECT_EQ(container.alphaValue(), 1.0); // nothing has run yet
    auto *second = new QWidget;
    container.setContentView(second);
    EXPECT_EQ(firstDone, 1);
    EXPECT_FALSE(container.isAnimating());
    EXPECT_EQ(container.contentView(), second);
    EXPECT_EQ(container.alphaValue(), 1.0);
    ZVBRContainerView::setAnimationDuration(0);
}

TEST(ZVBRContainerView, ClearingKeepsTheProtectedSizesUntilItEnds)
{
    struct Case
    {
        const char *name;
        bool keepHeight;
        bool keepWidth;
    };
    const Case cases[] = {{"both", true, true}, {"neither", false, false}, {"height", true, false}, {"width", false, true}};
    ZVBRContainerView::setAnimationDuration(1000);
    for (const Case &c : cases) {
        ZVBRContainerView container;
        container.resize(240, 120);
        container.setContentView(sizedView(240, 120));
        container.clearContentProtectingHeight(c.keepHeight, c.keepWidth, {});
        EXPECT_EQ(container.contentView(), nullptr) << c.name; // emptied at once
        const auto animations = container.findChildren<QVariantAnimation *>();
        ASSERT_EQ(animations.size(), 1) << c.name;
        animations.first()->setCurrentTime(animations.first()->duration()); // the fade ends
        EXPECT_EQ(container.alphaValue(), 0.0) << c.name;
        // While the size step runs, protected sizes are held and the rest may shrink.
        EXPECT_EQ(container.minimumSize(), QSize(c.keepWidth ? 240 : 0, c.keepHeight ? 120 : 0)) << c.name;
        EXPECT_EQ(container.sizeHint(), QSize(240, 120)) << c.name;
        container.finishAnimations();
        EXPECT_EQ(container.minimumSize(), QSize(0, 0)) << c.name;
        EXPECT_EQ(container.alphaValue(), 0.0) << c.name;
        UikitTest::runPostedEvents();
    }
    ZVBRContainerView::setAnimationDuration(0);
}

TEST(ZVBRContainerView, MovesFocusIntoNewContentWhenAsked)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outside = new QLineEdit;
    auto *container = new ZVBRContainerView;
    layout->addWidget(outside);
    layout->addWidget(container);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
    outside->setFocus();

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    auto *button = new QPushButton(QStringLiteral("Go"));
    button->setFocusPolicy(Qt::NoFocus);
    auto *field = new QLineEdit;
    contentLayout->addWidget(button);
    contentLayout->addWidget(field);
    container->setContentView(content);
    EXPECT_TRUE(outside->hasFocus());

    container->setShouldAutoSelectNextKeyView(true);
    container->setContentView(content);
    EXPECT_TRUE(field->hasFocus());
}
