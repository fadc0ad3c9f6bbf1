/*
 * Tests a vertical stack view that lays out its views between 20-pixel margins, with an 8-pixel
 * default padding above each view after the first unless another padding is given. The gaps helper
 * shows the stack, sizes it to its hint and reads back the vertical gaps. The tests then append,
 * insert, delete and replace views and check that the gaps and size hint stay joined. They also
 * check that views dropped by setSubviews are left alive for the caller.
 */
#include "ZVBRStackView.h"
#include "Screenshots.h"

#include <QLabel>
#include <QPointer>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Labels with a fixed height, so that each view's height in the sums below is exact.
QWidget *block(int height, const char *text = "")
{
    auto *label = new QLabel(QString::fromLatin1(text));
    label->setFrameShape(QFrame::Box);
    label->setFixedHeight(height);
    return label;
}

// The vertical gaps: first margin, the paddings between views, last margin.
QList<int> gaps(ZVBRStackView &stack)
{
    // Showing the stack and resizing it to its size hint makes the layout place the views, so
    // their geometry is real.
    stack.show();
    stack.resize(300, stack.sizeHint().height());
    QList<int> result;
    int bottom = 0;
    for (QWidget *view : stack.stackedViews()) {
        result << view->geometry().top() - bottom;
        bottom = view->geometry().bottom() + 1;
    }
    // The last gap is measured against the size hint, so a hint that is too tall or too short
    // shows up as a wrong bottom margin.
    result << stack.sizeHint().height() - bottom;
    return result;
}

TEST(ZVBRStackView, StacksWithMarginsAndPaddings)
{
    ZVBRStackView stack;
    stack.appendView(block(30, "first"));
    stack.appendView(block(40, "second"));
    stack.appendView(block(50, "third"));
    // 20 + 30 + 8 + 40 + 8 + 50 + 20 = 176: the margins, the heights and two default paddings.
    EXPECT_EQ(stack.sizeHint().height(), 176);
    EXPECT_EQ(gaps(stack), QList<int>({20, 8, 8, 20}));
    stack.resize(300, 176);
    for (QWidget *view : stack.stackedViews()) {
        // Each view gets the full width minus both side margins: 300 - 2 × 20 = 260.
        EXPECT_EQ(view->geometry().left(), 20);
        EXPECT_EQ(view->geometry().width(), 260);
    }
    auto *centred = new QLabel(QStringLiteral("centred"));
    // The padding is 12 above this view, and true centres it, so its centre sits near 150, half
    // the 300-pixel width.
    stack.appendView(centred, 12, true);
    stack.resize(300, stack.sizeHint().height());
    EXPECT_EQ(gaps(stack), QList<int>({20, 8, 8, 12, 20}));
    EXPECT_NEAR(centred->geometry().center().x(), 150, 1);
    EXPECT_FALSE(TestSupport::saveScreenshot(&stack, QStringLiteral("ZVBRStackView")).isEmpty());
}

// Removing the middle view joins its neighbours with the default 8, not the third view's own 30.
// Removing the first lets the third keep its 30, and removing the last leaves the second's 15 in
// place.
TEST(ZVBRStackView, RemovingAViewKeepsTheStackJoined)
{
    const struct
    {
        const char *name;
        int removed; // index among three views appended with paddings 8, 15, 30
        QList<int> gaps;
    } cases[] = {
        {"middle: neighbours joined with the default padding", 1, {20, 8, 20}},
        {"first: the next becomes first", 0, {20, 30, 20}},
        {"last: the previous becomes last", 2, {20, 15, 20}},
    };
    for (const auto &c : cases) {
        ZVBRStackView stack;
        stack.appendView(block(30));
        stack.appendView(block(40), 15);
        stack.appendView(block(50), 30);
        // The view is deleted directly, without any call on the stack, so the stack must notice
        // the destruction itself.
        delete stack.stackedViews().at(c.removed);
        EXPECT_EQ(gaps(stack), c.gaps) << c.name;
    }

    ZVBRStackView single;
    QWidget *only = block(30);
    single.appendView(only);
    // The view is reparented out and then deleted; after both steps, the stack is empty and its
    // height hint is 0.
    only->setParent(nullptr);
    delete only;
    EXPECT_TRUE(single.stackedViews().isEmpty());
    EXPECT_EQ(single.sizeHint().height(), 0);
    single.appendView(block(10));
    EXPECT_EQ(gaps(single), QList<int>({20, 20})) << "the next view is the first again";
}

TEST(ZVBRStackView, InsertedViewIsJoinedAboveAndBelow)
{
    ZVBRStackView stack;
    QWidget *top = block(30);
    stack.appendView(top);
    stack.appendView(block(40), 15);
    QWidget *inserted = block(20, "inserted");
    // The new view goes in after the given view, here at index 1.
    stack.insertView(inserted, top);
    ASSERT_EQ(stack.stackedViews().indexOf(inserted), 1);
    EXPECT_EQ(gaps(stack), QList<int>({20, 8, 15, 20}))
        << "default padding above, the follower keeps its own";
    // 20 + 30 + 8 + 20 + 15 + 40 + 20 = 153. The inserted view takes the default 8, and the old
    // second view keeps its 15.
    EXPECT_EQ(stack.sizeHint().height(), 20 + 30 + 8 + 20 + 15 + 40 + 20);

    QWidget *last = stack.stackedViews().constLast();
    stack.insertView(block(10), last);
    EXPECT_EQ(gaps(stack), QList<int>({20, 8, 15, 8, 20})) << "after the last view: an append";
    // A null anchor is treated like an anchor outside the stack: the view is appended.
    stack.insertView(block(10), nullptr);
    EXPECT_EQ(stack.stackedViews().size(), 5) << "after a view outside the stack: an append";

    // The views setSubviews drops are the caller's from then on.
    const QList<QWidget *> dropped = stack.stackedViews();
    stack.setSubviews({block(25), block(35)});
    EXPECT_EQ(gaps(stack), QList<int>({20, 8, 20}));
    // setSubviews does not delete the views it drops, so the test frees them itself.
    qDeleteAll(dropped);
}

// A view dropped by setSubviews is removed, not destroyed: its holder can still use it.
TEST(ZVBRStackView, SetSubviewsRemovesDroppedViewsWithoutDestroyingThem)
{
    ZVBRStackView stack;
    QPointer<QWidget> kept = block(30, "kept");
    QPointer<QWidget> dropped = block(40, "dropped");
    stack.appendView(kept);
    stack.appendView(dropped);
    stack.setSubviews({kept, block(50, "new")});
    ASSERT_TRUE(dropped) << "the holder's view was deleted";
    // The dropped view no longer has a parent, so the unique_ptr takes sole ownership of it.
    std::unique_ptr<QWidget> owned(dropped.data());
    EXPECT_EQ(owned->parentWidget(), nullptr);
    EXPECT_EQ(stack.stackedViews().size(), 2);
    EXPECT_FALSE(stack.stackedViews().contains(owned.get()));
    EXPECT_EQ(gaps(stack), QList<int>({20, 8, 20}));

    ZVBRStackView other;
    other.appendView(owned.release());
    EXPECT_EQ(other.stackedViews(), QList<QWidget *>({dropped.data()})) << "usable again elsewhere";
}

TEST(ZVBRStackView, ChildrenMadeInsideItAreStackedInOrder)
{
    // As a form builds it: children are made with the stack as parent.
    ZVBRStackView stack;
    // Children created with the stack as their parent are stacked in creation order, and the
    // second gets the default padding.
    QWidget *first = new QLabel(QStringLiteral("first"), &stack);
    QWidget *second = new QLabel(QStringLiteral("second"), &stack);
    stack.show();
    EXPECT_EQ(stack.stackedViews(), QList<QWidget *>({first, second}));
    EXPECT_EQ(stack.paddingAboveView(second), 8);
}

} // namespace
