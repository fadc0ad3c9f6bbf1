/*
 * Places a container's child views by solving its constraints as weighted least squares over four
 * edge unknowns per child. layoutViews turns each stored constraint into an equality or ≤ row and
 * adds each view's own minimum and maximum size as inequalities. It also adds its preferred size
 * and current place as light wishes. It then solves again and again, each round holding the
 * most-broken inequality exactly, until none is off by more than half a pixel. The rounded edges
 * become each view's geometry. The event filter on the container starts this on resize, show, a
 * change of layout direction and a posted layout request; the posted request is sent once however
 * many changes come before it.
 */
#include "ZVBRLayoutConstraints.h"

#include "Logging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QSizePolicy>
#include <QWidget>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using Attribute = ZVBRLayoutAttribute;

// Every child view has four unknowns: its left, right, top and bottom edges.
enum Edge { LeftEdge, RightEdge, TopEdge, BottomEdge, EdgeCount };

// Hard constraints far outweigh the wishes: a view's preferred size (its size hint, held the
// more firmly the less its size policy lets it stretch) and then the place it has. Each
// level outweighs the next by enough that it holds to well under a pixel; the solve runs in
// extended precision so the spread of weights stays harmless.
constexpr double HardWeight = 1e7;
constexpr double FixedSizeWeight = 1e3;
constexpr double SizeWeight = 1;
// Expanding and Ignored policies get the lightest size wish, so these views give way first when
// constraints pull against preferred sizes.
constexpr double StretchingSizeWeight = 1e-4;
constexpr double PlaceWeight = 1e-8;
// An inequality broken by no more than this is left inactive, and the final consistency check
// allows the same slack.
constexpr double Tolerance = 0.5; // pixels

// Σ coefficient × unknown + constant.
struct Linear
{
    // Each pair is an unknown's index (view index × 4 + edge) and its coefficient.
    std::vector<std::pair<int, double>> terms;
    double constant = 0;
};

// a·x (relation) b, with ≥ turned into ≤.
struct Row
{
    std::vector<std::pair<int, double>> terms;
    double rhs = 0;
    // Gives a·x only; the row's excess is value − rhs, and a positive excess breaks a ≤ row.
    double value(const std::vector<double> &x) const
    {
        double sum = 0;
        for (const auto &[index, coefficient] : terms)
            sum += coefficient * x[size_t(index)];
        return sum;
    }
};

// The attribute of a child view (index ≥ 0) or of the container (index −1). Leading and
// trailing run with the text: right to left they are the right and left edges measured
// leftwards, so "leading + 10" is 10 in from the right.
Linear attributeValue(int viewIndex, Attribute attribute, const QSize &containerSize,
                      bool rightToLeft)
{
    // Right to left, leading maps to the right edge and is negated. For view.leading =
    // container.leading + 10, lhs is −right and rhs is −width, so −right = 10 − width, i.e. right
    // = width − 10.
    if (rightToLeft && (attribute == Attribute::Leading || attribute == Attribute::Trailing)) {
        Linear mirrored = attributeValue(
            viewIndex, attribute == Attribute::Leading ? Attribute::Right : Attribute::Left,
            containerSize, false);
        for (auto &term : mirrored.terms)
            term.second = -term.second;
        mirrored.constant = -mirrored.constant;
        return mirrored;
    }
    if (attribute == Attribute::Leading)
        attribute = Attribute::Left;
    else if (attribute == Attribute::Trailing)
        attribute = Attribute::Right;
    const Attribute a = attribute;
    Linear value;
    // For the container, Left and Top fall to the default and stay 0; the other attributes are
    // constants taken from its size.
    if (viewIndex < 0) {
        switch (a) {
        case Attribute::Right:
        case Attribute::Width:
            value.constant = containerSize.width();
            break;
        case Attribute::Bottom:
        case Attribute::Height:
            value.constant = containerSize.height();
            break;
        case Attribute::CenterX:
            value.constant = containerSize.width() / 2.0;
            break;
        default:
            break;
        }
        return value;
    }
    // View 2 owns unknowns 8 to 11 (left, right, top, bottom).
    const int base = viewIndex * EdgeCount;
    switch (a) {
    case Attribute::Left:
        value.terms = {{base + LeftEdge, 1}};
        break;
    case Attribute::Right:
        value.terms = {{base + RightEdge, 1}};
        break;
    case Attribute::Top:
        value.terms = {{base + TopEdge, 1}};
        break;
    case Attribute::Bottom:
        value.terms = {{base + BottomEdge, 1}};
        break;
    case Attribute::Width:
        // Width and height are never unknowns of their own, only right − left and bottom − top.
        value.terms = {{base + LeftEdge, -1}, {base + RightEdge, 1}};
        break;
    case Attribute::Height:
        value.terms = {{base + TopEdge, -1}, {base + BottomEdge, 1}};
        break;
    case Attribute::CenterX:
        value.terms = {{base + LeftEdge, 0.5}, {base + RightEdge, 0.5}};
        break;
    default:
        break;
    }
    return value;
}

// Fixed holds the size hint firmly. Expanding and MinimumExpanding carry ExpandFlag, but Ignored
// does not, so it is tested by name. Preferred, Minimum and Maximum get the middle weight.
double sizeWeight(QSizePolicy::Policy policy)
{
    if (policy == QSizePolicy::Fixed)
        return FixedSizeWeight;
    if ((policy & QSizePolicy::ExpandFlag) || policy == QSizePolicy::Ignored)
        return StretchingSizeWeight;
    return SizeWeight;
}

// Least squares of the weighted rows; the wishes make the system regular.
std::vector<double> solve(int unknowns, const std::vector<std::pair<const Row *, double>> &rows)
{
    using Real = long double;
    // The normal equations: m = Σ w·aᵀa and r = Σ w·a·rhs, whose solution minimises Σ w·(a·x −
    // rhs)².
    const size_t n = size_t(unknowns);
    std::vector<Real> m(n * n, 0.0L);
    std::vector<Real> r(n, 0.0L);
    for (const auto &[row, weight] : rows) {
        for (const auto &[i, a] : row->terms) {
            r[size_t(i)] += Real(weight) * a * row->rhs;
            for (const auto &[j, b] : row->terms)
                m[size_t(i) * n + size_t(j)] += Real(weight) * a * b;
        }
    }
    // Gaussian elimination with partial pivoting.
    for (size_t column = 0; column < n; ++column) {
        size_t pivot = column;
        for (size_t row = column + 1; row < n; ++row) {
            // Partial pivoting: the row with the largest magnitude in this column becomes the
            // pivot.
            if (std::abs(m[row * n + column]) > std::abs(m[pivot * n + column]))
                pivot = row;
        }
        if (pivot != column) {
            for (size_t k = 0; k < n; ++k)
                std::swap(m[column * n + k], m[pivot * n + k]);
            std::swap(r[column], r[pivot]);
        }
        const Real diagonal = m[column * n + column];
        // A zero pivot leaves the column as it is; back substitution then sets that unknown to 0.
        if (diagonal == 0)
            continue;
        for (size_t row = column + 1; row < n; ++row) {
            const Real factor = m[row * n + column] / diagonal;
            if (factor == 0)
                continue;
            for (size_t k = column; k < n; ++k)
                m[row * n + k] -= factor * m[column * n + k];
            r[row] -= factor * r[column];
        }
    }
    std::vector<double> x(n, 0.0);
    std::vector<Real> solved(n, 0.0L);
    // Back substitution from the last unknown; `i-- > 0` counts down an unsigned index without
    // wrapping.
    for (size_t i = n; i-- > 0;) {
        Real sum = r[i];
        for (size_t k = i + 1; k < n; ++k)
            sum -= m[i * n + k] * solved[k];
        const Real diagonal = m[i * n + i];
        solved[i] = diagonal == 0 ? 0 : sum / diagonal;
        x[i] = double(solved[i]);
    }
    return x;
}

} // namespace

// The container becomes the parent, so it owns this object and container() can cast parent() back.
ZVBRLayoutConstraints::ZVBRLayoutConstraints(QWidget *container)
    : QObject(container)
{
    setObjectName(QStringLiteral("ZVBRLayoutConstraints"));
    container->installEventFilter(this);
}

ZVBRLayoutConstraints *ZVBRLayoutConstraints::forContainer(QWidget *container)
{
    if (!container)
        return nullptr;
    // Only direct children are searched, so each container has one set of constraints and later
    // calls reuse it.
    if (auto *existing
        = container->findChild<ZVBRLayoutConstraints *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ZVBRLayoutConstraints(container);
}

QWidget *ZVBRLayoutConstraints::container() const
{
    return static_cast<QWidget *>(parent());
}

QList<ZVBRLayoutConstraint> ZVBRLayoutConstraints::constraints() const
{
    // Gone constraints are only hidden here; layoutViews is what removes them.
    QList<ZVBRLayoutConstraint> live;
    for (const Stored &stored : m_constraints) {
        if (!stored.isGone())
            live << stored.constraint;
    }
    return live;
}

void ZVBRLayoutConstraints::addConstraint(const ZVBRLayoutConstraint &constraint)
{
    if (!constraint.first)
        return;
    // relatesTwoViews records whether a second view was set when the constraint was added. A
    // second that later reads null then marks the constraint gone, while one added without a
    // second stays a size constraint.
    m_constraints << Stored {constraint, !constraint.second.isNull()};
    scheduleLayout();
}

void ZVBRLayoutConstraints::removeConstraintsForView(const QWidget *view)
{
    // Matches the view as first or second. A layout is scheduled even when nothing was removed.
    m_constraints.removeIf([view](const Stored &stored) {
        return stored.constraint.first == view || stored.constraint.second == view;
    });
    scheduleLayout();
}

void ZVBRLayoutConstraints::scheduleLayout()
{
    // Many changes before the event loop runs post a single LayoutRequest; the flag is cleared
    // when that request arrives.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QCoreApplication::postEvent(container(), new QEvent(QEvent::LayoutRequest));
}

bool ZVBRLayoutConstraints::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container()) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            m_scheduled = false;
            layoutViews();
            break;
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutDirectionChange:
            layoutViews();
            break;
        default:
            break;
        }
    }
    // The base result is returned, so the container still receives every event it was sent.
    return QObject::eventFilter(watched, event);
}

bool ZVBRLayoutConstraints::layoutViews()
{
    QWidget *box = container();
    // Re-entry while laying out returns true at once without a second solve.
    if (m_laying || !box)
        return true;
    m_laying = true;
    // A constraint whose view is gone goes with it.
    m_constraints.removeIf([](const Stored &stored) { return stored.isGone(); });

    // The child views the constraints name; the container stands for itself.
    QList<QWidget *> views;
    QHash<const QWidget *, int> indexOf;
    // Children get indices in the order constraints first name them. A view that is null or not a
    // direct child of the container skips its constraint.
    auto indexFor = [&](QWidget *view) -> std::optional<int> {
        if (!view)
            return std::nullopt;
        if (view == box)
            return -1;
        if (view->parentWidget() != box)
            return std::nullopt; // only the container's own children are placed
        if (!indexOf.contains(view)) {
            indexOf.insert(view, int(views.size()));
            views << view;
        }
        return indexOf.value(view);
    };

    const QSize size = box->size();
    const bool rightToLeft = box->layoutDirection() == Qt::RightToLeft;
    std::vector<Row> equalities;
    std::vector<Row> inequalities;
    for (const Stored &stored : std::as_const(m_constraints)) {
        const ZVBRLayoutConstraint &constraint = stored.constraint;
        const auto first = indexFor(constraint.first);
        if (!first)
            continue;
        Linear rhs;
        if (constraint.second) {
            const auto second = indexFor(constraint.second);
            if (!second)
                continue;
            rhs = attributeValue(*second, constraint.secondAttribute, size, rightToLeft);
        }
        const Linear lhs = attributeValue(*first, constraint.firstAttribute, size, rightToLeft);
        Row row;
        row.terms = lhs.terms;
        for (const auto &[index, coefficient] : rhs.terms)
            row.terms.push_back({index, -coefficient});
        // Example: first.Left = second.Right + 8 gives the terms {left₁: 1, right₂: −1} and rhs 8.
        row.rhs = constraint.constant + rhs.constant - lhs.constant;
        if (constraint.relation == ZVBRLayoutRelation::Equal) {
            equalities.push_back(row);
        } else {
            // a ≥ b is stored as −a ≤ −b, so every inequality is tested with one sign.
            if (constraint.relation == ZVBRLayoutRelation::GreaterThanOrEqual) {
                for (auto &term : row.terms)
                    term.second = -term.second;
                row.rhs = -row.rhs;
            }
            inequalities.push_back(row);
        }
    }
    // When no constraint names a child, nothing is placed and the result is true.
    if (views.isEmpty()) {
        m_laying = false;
        return true;
    }

    // The views' own limits hold like constraints; their preferred size and place are wishes.
    std::vector<Row> wishes;
    std::vector<double> wishWeights;
    for (int i = 0; i < views.size(); ++i) {
        const QWidget *view = views.at(i);
        const int base = i * EdgeCount;
        // An invalid size hint falls back to the view's current size.
        const QSize hint = view->sizeHint().isValid() ? view->sizeHint() : view->size();
        const QSizePolicy policy = view->sizePolicy();
        const struct
        {
            int start;
            int end;
            int preferred;
            double preferredWeight;
            int position;
            int minimum;
            int maximum;
        } axes[] = {
            {base + LeftEdge, base + RightEdge, hint.width(), sizeWeight(policy.horizontalPolicy()),
             view->x(), view->minimumWidth(), view->maximumWidth()},
            {base + TopEdge, base + BottomEdge, hint.height(), sizeWeight(policy.verticalPolicy()),
             view->y(), view->minimumHeight(), view->maximumHeight()}};
        for (const auto &axis : axes) {
            // start − end ≤ −minimum, i.e. size ≥ minimum. A negative minimum is clamped to 0, so
            // size ≥ 0 always holds.
            inequalities.push_back(
                {{{axis.start, 1}, {axis.end, -1}}, -double(std::max(0, axis.minimum))});
            // A maximum is only added below QWIDGETSIZE_MAX, the value meaning unlimited.
            if (axis.maximum < QWIDGETSIZE_MAX)
                inequalities.push_back({{{axis.start, -1}, {axis.end, 1}}, double(axis.maximum)});
            wishes.push_back({{{axis.start, -1}, {axis.end, 1}}, double(axis.preferred)});
            wishWeights.push_back(axis.preferredWeight);
            // Pinning both start and size to wishes gives every unknown a nonzero weight, which
            // keeps the normal matrix regular and leaves an unconstrained view where it is.
            wishes.push_back({{{axis.start, 1}}, double(axis.position)});
            wishWeights.push_back(PlaceWeight);
        }
    }

    // Inequalities that the solution breaks are made to hold exactly, the worst first, until
    // none is broken.
    const int unknowns = int(views.size()) * EdgeCount;
    std::vector<bool> active(inequalities.size(), false);
    std::vector<double> x;
    // Each round activates at most one inequality and never releases it, so this bound ends the
    // loop. An active inequality is then held as an equality at HardWeight.
    for (size_t round = 0; round <= inequalities.size(); ++round) {
        std::vector<std::pair<const Row *, double>> rows;
        for (const Row &row : equalities)
            rows.push_back({&row, HardWeight});
        for (size_t i = 0; i < inequalities.size(); ++i) {
            if (active[i])
                rows.push_back({&inequalities[i], HardWeight});
        }
        for (size_t i = 0; i < wishes.size(); ++i)
            rows.push_back({&wishes[i], wishWeights[i]});
        x = solve(unknowns, rows);
        double worst = Tolerance;
        std::optional<size_t> worstIndex;
        for (size_t i = 0; i < inequalities.size(); ++i) {
            const double excess = inequalities[i].value(x) - inequalities[i].rhs;
            if (!active[i] && excess > worst) {
                worst = excess;
                worstIndex = i;
            }
        }
        if (!worstIndex)
            break;
        active[*worstIndex] = true;
    }

    // All rows are checked, the views' own limits too. The frames are still applied below when the
    // check fails.
    bool consistent = true;
    for (const Row &row : equalities)
        consistent = consistent && std::abs(row.value(x) - row.rhs) <= Tolerance;
    for (const Row &row : inequalities)
        consistent = consistent && row.value(x) - row.rhs <= Tolerance;
    if (!consistent)
        HLOG(QStringLiteral("layout constraints of %1 contradict each other")
                 .arg(box->objectName()));

    for (int i = 0; i < views.size(); ++i) {
        const int base = i * EdgeCount;
        // Edges are rounded one by one; a width or height that rounds below 0 is set to 0.
        const int left = int(std::lround(x[size_t(base + LeftEdge)]));
        const int right = int(std::lround(x[size_t(base + RightEdge)]));
        const int top = int(std::lround(x[size_t(base + TopEdge)]));
        const int bottom = int(std::lround(x[size_t(base + BottomEdge)]));
        views.at(i)->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
    m_laying = false;
    return consistent;
}
