#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The attributes and relations of layout constraints, numbered as the platform numbers them.
enum class ZVBRLayoutAttribute {
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
};
enum class ZVBRLayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// first.firstAttribute REL second.secondAttribute + constant; without `second`, the attribute
// is related to the constant alone (a width or height).
struct ZVBRLayoutConstraint
{
    QPointer<QWidget> first;
    ZVBRLayoutAttribute firstAttribute = ZVBRLayoutAttribute::Left;
    ZVBRLayoutRelation relation = ZVBRLayoutRelation::Equal;
    QPointer<QWidget> second;
    ZVBRLayoutAttribute secondAttribute = ZVBRLayoutAttribute::Left;
    double constant = 0;
};

// The layout constraints of one container and the frames they give its child views. The
// container's own edges are fixed by its size; each child view is placed and sized so that
// every constraint holds, keeping its preferred size (size hint) and its place where the
// constraints leave them open. Leading and trailing follow the container's layout
// direction. The frames are worked out again whenever the container is resized or shown
// and after constraints are added. Constraints naming a view that is gone are dropped.
class ZVBRLayoutConstraints : public QObject
{
    Q_OBJECT
public:
    // The container's constraints, made on first use (owned by the container).
    static ZVBRLayoutConstraints *forContainer(QWidget *container);

    QWidget *container() const;
    QList<ZVBRLayoutConstraint> constraints() const;
    void addConstraint(const ZVBRLayoutConstraint &constraint);
    // Every constraint naming the view.
    void removeConstraintsForView(const QWidget *view);

    // Places the child views now. False when the constraints contradict each other (the
    // frames are then the nearest the constraints allow, and a line is logged).
    bool layoutViews();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ZVBRLayoutConstraints(QWidget *container);
    void scheduleLayout();

    struct Stored
    {
        ZVBRLayoutConstraint constraint;
        bool relatesTwoViews = false;
        bool isGone() const { return !constraint.first || (relatesTwoViews && !constraint.second); }
    };
    QList<Stored> m_constraints;
    bool m_scheduled = false;
    bool m_laying = false;
};
