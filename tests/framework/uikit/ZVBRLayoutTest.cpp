#include "ZVBRLayout.h"
#include "Screenshots.h"
#include "Widget+ZVKFAutoLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Attribute = ZVBRLayoutAttribute;
using Relation = ZVBRLayoutRelation;

// A view of a fixed preferred size, so results do not hang on fonts.
class Block : public QWidget
{
public:
    explicit Block(QSize preferred)
        : m_preferred(preferred)
    { }
    QSize sizeHint() const override { return m_preferred; }

private:
    QSize m_preferred;
};

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container = std::make_unique<QWidget>();
        container->resize(400, 300);
    }
    QWidget *block(int width = 50, int height = 20) { return new Block(QSize(width, height)); }
    // Placed now, as the container would on its next resize.
    void place(ZVBRLayout &layout) { EXPECT_TRUE(layout.layoutViews()); }

    std::unique_ptr<QWidget> container;
};

TEST_F(LayoutTest, AddedViewsBecomeChildrenOfTheContainer)
{
    QWidget *a = block();
    QWidget *b = block();
    ZVBRLayout layout(container.get(), {a});
    layout.addViews({b});
    EXPECT_EQ(layout.views(), QList<QWidget *>({a, b}));
    EXPECT_EQ(a->parentWidget(), container.get());
    EXPECT_EQ(b->parentWidget(), container.get());
    layout.setViews({});
    EXPECT_TRUE(layout.views().isEmpty());
    EXPECT_EQ(layout.container(), container.get());
}

TEST_F(LayoutTest, MarginsToTheContainerSitInsideItsEdges)
{
    const struct
    {
        const char *name;
        Attribute attribute;
        bool rightToLeft;
        QRect expected; // for a 50 × 20 view in 400 × 300, space 10
    } cases[] = {
        {"left", Attribute::Left, false, {10, 0, 50, 20}},
        {"right", Attribute::Right, false, {340, 0, 50, 20}},
        {"top", Attribute::Top, false, {0, 10, 50, 20}},
        {"bottom", Attribute::Bottom, false, {0, 270, 50, 20}},
        {"leading", Attribute::Leading, false, {10, 0, 50, 20}},
        {"trailing", Attribute::Trailing, false, {340, 0, 50, 20}},
        {"leading, right to left", Attribute::Leading, true, {340, 0, 50, 20}},
        {"trailing, right to left", Attribute::Trailing, true, {10, 0, 50, 20}},
        {"centre", Attribute::CenterX, false, {185, 0, 50, 20}},
    };
    for (const auto &c : cases) {
        SetUp();
        container->setLayoutDirection(c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget *view = block();
        ZVBRLayout layout(container.get(), {view});
        layout.fixViewWithAttributeSpace(view, c.attribute, 10);
        place(layout);
        EXPECT_EQ(view->geometry(), c.expected) << c.name;
        EXPECT_EQ(layout.constraints()->constraints().size(), 1) << c.name;
    }
}

TEST_F(LayoutTest, MinimumMarginsOnlyPushViewsInwards)
{
    const struct
    {
        const char *name;
        Attribute attribute;
        QPoint start;
        QPoint expected;
    } cases[] = {
        {"left, already far enough in", Attribute::Left, {60, 0}, {60, 0}},
        {"left, too near the edge", Attribute::Left, {5, 0}, {20, 0}},
        {"right, already far enough in", Attribute::Right, {100, 0}, {100, 0}},
        {"right, too near the edge", Attribute::Right, {345, 0}, {330, 0}},
        {"bottom, too near the edge", Attribute::Bottom, {0, 290}, {0, 260}},
    };
    for (const auto &c : cases) {
        SetUp();
        QWidget *view = block();
        ZVBRLayout layout(container.get(), {view});
        view->move(c.start);
        layout.fixViewWithAttributeMinimumSpace(view, c.attribute, 20);
        place(layout);
        EXPECT_EQ(view->pos(), c.expected) << c.name;
    }
}

TEST_F(LayoutTest, AFormRowFollowsTheContainersWidth)
{
    auto *label = new QLabel(QStringLiteral("Customer name:"));
    auto *field = new QLineEdit();
    auto *button = new QPushButton(QStringLiteral("Find..."));
    ZVBRLayout layout(container.get(), {label, field, button});
    layout.setTopBoundingView(field, 20, false);
    layout.setLeftBoundingView(label, 20, false);
    layout.setRightBoundingView(button, 20, false);
    layout.setHSpace(8, {label, field, button});
    layout.alignViews({field, label, button}, Attribute::Top);
    layout.setWidth(110, label);
    // As tall as the field, so its text sits level with the field's.
    layout.linkAttribute(Attribute::Height, label, Relation::Equal, field);
    layout.setBottomBoundingView(field, 20, true);
    container->resize(400, 80);
    EXPECT_EQ(layout.topBoundingView(), field);
    EXPECT_EQ(layout.leftBoundingView(), label);
    EXPECT_EQ(layout.rightBoundingView(), button);
    container->show();
    place(layout);

    EXPECT_EQ(label->geometry().left(), 20);
    EXPECT_EQ(label->width(), 110);
    EXPECT_EQ(field->x(), 20 + 110 + 8);
    EXPECT_EQ(button->x(), field->geometry().right() + 1 + 8);
    EXPECT_EQ(button->geometry().right() + 1, 400 - 20);
    EXPECT_EQ(button->width(), button->sizeHint().width()) << "the field takes up the rest";
    EXPECT_EQ(label->y(), 20);
    EXPECT_EQ(button->y(), 20);
    EXPECT_EQ(label->height(), field->height());
    EXPECT_FALSE(
        TestSupport::saveScreenshot(container.get(), QStringLiteral("ZVBRLayout")).isEmpty());

    const int fieldWidth = field->width();
    container->resize(500, 80); // placed again by the container itself
    EXPECT_EQ(field->width(), fieldWidth + 100);
    EXPECT_EQ(button->geometry().right() + 1, 500 - 20);
}

TEST_F(LayoutTest, SpacingBetweenNeighboursFromTheList)
{
    ZVBRLayout layout(container.get());
    QWidget *only = block();
    layout.addView(only);
    layout.setHSpace(8, QList<QWidget *> {only});
    layout.setVSpace(8, QList<QWidget *> {});
    EXPECT_TRUE(layout.constraints()->constraints().isEmpty()) << "fewer than two views: nothing";

    QWidget *second = block(50, 30);
    QWidget *third = block(50, 40);
    layout.addViews({second, third});
    layout.fixViewWithAttributeSpace(only, Attribute::Top, 20);
    layout.setVSpace(8, {only, second, third});
    const auto constraints = layout.constraints()->constraints();
    ASSERT_EQ(constraints.size(), 3);
    EXPECT_EQ(constraints.at(1).first, third) << "from the last pair to the first";
    EXPECT_EQ(constraints.at(2).first, second);
    place(layout);
    EXPECT_EQ(second->y(), 20 + 20 + 8);
    EXPECT_EQ(third->y(), 48 + 30 + 8);

    layout.setMinVSpace(30, only, third); // already 58 apart
    place(layout);
    EXPECT_EQ(third->y(), 86);
    layout.setMinHSpace(15, only, second);
    place(layout);
    EXPECT_GE(second->x(), only->geometry().right() + 1 + 15);
}

TEST_F(LayoutTest, SizesAndLinksBetweenViews)
{
    QWidget *wide = block(120, 20);
    QWidget *narrow = block(40, 20);
    QWidget *capped = block(300, 20);
    ZVBRLayout layout(container.get(), {wide, narrow, capped});
    layout.setSameWidthForViews({narrow, wide});
    layout.setMinWidth(60, 100, capped);
    layout.setMinHeight(30, narrow);
    layout.setMaxHeight(10, wide);
    place(layout);
    EXPECT_EQ(narrow->width(), wide->width()) << "one width for both";
    EXPECT_EQ(capped->width(), 100) << "its preferred 300 is over the maximum";
    EXPECT_EQ(narrow->height(), 30);
    EXPECT_EQ(wide->height(), 10);

    // A link with a relation: the narrow view's left edge not past the wide view's.
    wide->move(50, 0);
    narrow->move(90, 0);
    layout.linkAttribute(Attribute::Left, narrow, Relation::LessThanOrEqual, wide);
    place(layout);
    EXPECT_LE(narrow->x(), wide->x());

    layout.alignView(capped, wide, Attribute::CenterX);
    place(layout);
    EXPECT_NEAR(capped->geometry().center().x(), wide->geometry().center().x(), 1);
}

TEST_F(LayoutTest, ContradictionsAreReportedAndGoneViewsDropTheirConstraints)
{
    QWidget *view = block();
    ZVBRLayout layout(container.get(), {view});
    layout.setWidth(80, view);
    layout.setMaxWidth(40, view);
    EXPECT_FALSE(layout.layoutViews());

    auto *other = block();
    layout.addView(other);
    layout.setHSpace(10, view, other);
    EXPECT_EQ(layout.constraints()->constraints().size(), 3);
    delete other;
    EXPECT_EQ(layout.constraints()->constraints().size(), 2);
    EXPECT_EQ(layout.views(), QList<QWidget *>({view}));
}

TEST(AutoLayoutCategory, AlignmentsGoToTheReceivingView)
{
    QWidget box;
    box.resize(300, 200);
    auto *a = new Block(QSize(40, 20));
    auto *b = new Block(QSize(60, 20));
    auto *c = new Block(QSize(80, 20));
    for (QWidget *view : {a, b, c})
        view->setParent(&box);
    a->move(30, 40);
    zvbrAlignViews(&box, {a, b, c}, Attribute::Left);
    zvbrAlignView(&box, c, a, Attribute::Bottom);
    zvbrAlignView(&box, nullptr, a, Attribute::Top);
    auto *constraints = ZVBRLayoutConstraints::forContainer(&box);
    ASSERT_EQ(constraints->constraints().size(), 3);
    EXPECT_TRUE(constraints->layoutViews());
    EXPECT_EQ(b->x(), a->x());
    EXPECT_EQ(c->x(), a->x());
    EXPECT_EQ(c->geometry().bottom(), a->geometry().bottom());
}

} // namespace
