/*
 * Holds one content widget at a time and swaps it either at once or through a chained three-step
 * animation. The steps are: fade out, move the size hint towards the new view, then install the
 * view and fade in. animate runs each step, keeps the latest QVariantAnimation in m_animation, and
 * starts the next step from its finished handler. finishAnimations drives that chain to its end,
 * which is why each public change calls it first. installContent and releaseContent decide
 * parenting and deletion, and keyViewStep moves focus once the content settles.
 */
#include "ZVBRContainerView.h"

#include "ViewController.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <stdexcept>

namespace {
int &durationStorage()
{
    static int duration = 200;
    return duration;
}
} // namespace

ZVBRContainerView::ZVBRContainerView(QWidget *parent)
    : QWidget(parent)
{}

ZVBRContainerView::~ZVBRContainerView()
{
    // The animation is disconnected first so that no step handler runs against a container being
    // destroyed.
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    // A controller's view outlives the container; a bare view goes with it.
    if (m_contentView && ViewController::controllerForView(m_contentView)) {
        m_contentView->hide();
        m_contentView->setParent(nullptr);
    }
}

int ZVBRContainerView::animationDuration()
{
    return durationStorage();
}

void ZVBRContainerView::setAnimationDuration(int milliseconds)
{
    durationStorage() = qMax(0, milliseconds);
}

void ZVBRContainerView::setUseAutoLayout(bool useAutoLayout)
{
    if (useAutoLayout == m_useAutoLayout)
        return;
    m_useAutoLayout = useAutoLayout;
    QWidget *view = m_contentView;
    // The current content is detached and the old layout deleted before reinstalling.
    // installContent can then build the arrangement for the new mode: a fresh box layout, or plain
    // geometry.
    if (view && layout())
        layout()->removeWidget(view);
    delete layout();
    if (view)
        installContent(view);
}

void ZVBRContainerView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ZVBRContainerView::requireAutoLayout(const char *operation) const
{
    // Throws std::logic_error naming the operation whenever manual layout is on, e.g.
    // "ZVBRContainerView::clearContentProtectingHeight needs useAutoLayout ...".
    if (!m_useAutoLayout)
        throw std::logic_error(std::string("ZVBRContainerView::") + operation
                               + " needs useAutoLayout (self.useAutoLayout)");
}

QSize ZVBRContainerView::frameSizeOf(QWidget *view) const
{
    if (!view)
        return QSize(0, 0);
    // A view never laid out has no meaningful size yet; its size hint stands in.
    const QSize size = view->testAttribute(Qt::WA_Resized) ? view->size() : view->sizeHint();
    // Negative parts are clamped, e.g. an invalid (-1,-1) size hint gives (0,0).
    return size.expandedTo(QSize(0, 0));
}

void ZVBRContainerView::installContent(QWidget *view)
{
    m_contentView = view;
    if (!view)
        return;
    if (m_useAutoLayout) {
        // An existing box layout is reused. Any other layout is replaced by a margin-free,
        // spacing-free box so the content fills the container exactly.
        auto *box = qobject_cast<QVBoxLayout *>(layout());
        if (!box) {
            delete layout();
            box = new QVBoxLayout(this);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
        }
        if (view->parentWidget() != this)
            view->setParent(this);
        // indexOf keeps the same view from being added twice when it is reinstalled.
        if (box->indexOf(view) < 0)
            box->addWidget(view);
    } else {
        if (view->parentWidget() != this)
            view->setParent(this);
        // In manual mode the view simply covers the container's rectangle, and resizeEvent keeps
        // it matched.
        view->setGeometry(rect());
    }
    view->show();
}

// Takes the view out of the container; `keep` is a view that must survive (the next content).
void ZVBRContainerView::releaseContent(QWidget *view, QWidget *keep)
{
    if (!view)
        return;
    if (layout())
        layout()->removeWidget(view);
    // A kept view, or one already reparented elsewhere, is left alone once it is out of the
    // layout. Only the container's own child is hidden and detached.
    if (view == keep || view->parentWidget() != this)
        return;
    view->hide();
    view->setParent(nullptr);
    // Only bare views are deleted; a controller's view goes back, unparented, to its controller.
    if (!ViewController::controllerForView(view))
        view->deleteLater();
}

void ZVBRContainerView::setContentView(QWidget *view)
{
    // Pending animations run to completion first, so their later steps cannot install or release
    // views on top of this change.
    finishAnimations();
    QWidget *old = m_contentView;
    m_contentView = nullptr;
    // Passing the new view as keep means that setting the current content again only takes it out
    // of the layout and reinstalls it, without hiding or deleting it.
    releaseContent(old, view);
    installContent(view);
    // A container faded out by a clear shows its new content.
    setAlpha(1.0);
    keyViewStep();
}

void ZVBRContainerView::setContentViewController(std::shared_ptr<ViewController> controller)
{
    // The previous controller lives until its view is out.
    const std::shared_ptr<ViewController> previous = std::move(m_contentViewController);
    m_contentViewController = std::move(controller);
    setContentView(m_contentViewController ? m_contentViewController->view() : nullptr);
}

QWidget *ZVBRContainerView::takeContentView()
{
    finishAnimations();
    QWidget *view = m_contentView;
    if (!view)
        return nullptr;
    // Unlike releaseContent, this never deletes, so even a bare view survives and is returned to
    // the caller.
    m_contentView = nullptr;
    if (layout())
        layout()->removeWidget(view);
    view->hide();
    view->setParent(nullptr);
    keyViewStep();
    return view;
}

void ZVBRContainerView::setContentView(QWidget *view, bool animated, Completion completion)
{
    if (!animated) {
        setContentView(view);
        if (completion)
            completion();
        return;
    }
    requireAutoLayout("setContentView(animated)");
    finishAnimations();
    // Guarded pointers let each later step notice if either view was deleted while the animation
    // ran.
    QPointer<QWidget> next(view);
    QPointer<QWidget> old(m_contentView);
    // The fade starts from the current opacity, so a container that is already half faded
    // continues from there instead of jumping to 1.
    animate(m_alpha, 0.0, [this](qreal a) { setAlpha(a); }, [=, this] {
        // Step 2: the old view goes; the container moves towards the new view's size.
        if (old && layout())
            layout()->removeWidget(old);
        if (old && old != next)
            old->hide();
        // Example: going from 300x200 to a 100x400 next view, at t=0.5 the hint is 200x300.
        // updateGeometry makes the parent layout ask for sizeHint again.
        const QSize from = size();
        const QSize to = frameSizeOf(next);
        animate(0.0, 1.0,
                [this, from, to](qreal t) {
                    m_animatedHint = QSize(qRound(from.width() + (to.width() - from.width()) * t),
                                           qRound(from.height() + (to.height() - from.height()) * t));
                    updateGeometry();
                },
                [=, this] {
                    // Step 3: the new view goes in; fade back in.
                    m_animatedHint = QSize();
                    updateGeometry();
                    resize(to);
                    // Another call may have cleared or replaced m_contentView in the meantime, so
                    // it is cleared only if it still names the old view.
                    if (m_contentView == old)
                        m_contentView = nullptr;
                    releaseContent(old, next);
                    installContent(next);
                    animate(0.0, 1.0, [this](qreal a) { setAlpha(a); }, [this, completion] {
                        keyViewStep();
                        if (completion)
                            completion();
                    });
                });
    });
}

void ZVBRContainerView::setContentViewController(std::shared_ptr<ViewController> controller,
                                                 bool animated, Completion completion)
{
    if (!animated) {
        setContentViewController(std::move(controller));
        if (completion)
            completion();
        return;
    }
    requireAutoLayout("setContentViewController(animated)");
    finishAnimations();
    // The completion captures the old controller, keeping it alive through all three steps until
    // the view swap is done.
    std::shared_ptr<ViewController> previous = std::move(m_contentViewController);
    m_contentViewController = std::move(controller);
    QWidget *view = m_contentViewController ? m_contentViewController->view() : nullptr;
    setContentView(view, true, [previous, completion]() mutable {
        previous.reset(); // its view is out by now
        if (completion)
            completion();
    });
}

void ZVBRContainerView::clearContentProtectingHeight(bool keepHeight, bool keepWidth, Completion completion)
{
    requireAutoLayout("clearContentProtectingHeight");
    finishAnimations();
    const std::shared_ptr<ViewController> previous = std::move(m_contentViewController);
    QWidget *old = m_contentView;
    m_contentView = nullptr;
    releaseContent(old, nullptr);
    animate(m_alpha, 0.0, [this](qreal a) { setAlpha(a); }, [=, this] {
        // Protected sizes hold as minimums; the others are only wished towards 0.
        const QSize current = size();
        const QSize savedMinimum = minimumSize();
        // Example: with keepHeight, a current height of 300 and a minimum of 100, the minimum
        // rises to 300 for the animation. With keepWidth false, the width minimum stays as it was
        // and the hint heads to 0.
        setMinimumSize(keepWidth ? qMax(savedMinimum.width(), current.width()) : savedMinimum.width(),
                       keepHeight ? qMax(savedMinimum.height(), current.height()) : savedMinimum.height());
        const QSize to(keepWidth ? current.width() : 0, keepHeight ? current.height() : 0);
        animate(0.0, 1.0,
                [this, current, to](qreal t) {
                    m_animatedHint = QSize(qRound(current.width() + (to.width() - current.width()) * t),
                                           qRound(current.height() + (to.height() - current.height()) * t));
                    updateGeometry();
                },
                [this, savedMinimum, completion] {
                    m_animatedHint = QSize();
                    // The saved minimum comes back at the end, so the protection lasts only as
                    // long as the animation.
                    setMinimumSize(savedMinimum);
                    updateGeometry();
                    keyViewStep();
                    if (completion)
                        completion();
                });
    });
}

void ZVBRContainerView::animate(qreal from, qreal to, std::function<void(qreal)> apply,
                                std::function<void()> next)
{
    const int duration = animationDuration();
    // With no duration, the value jumps to its end and the next step runs synchronously, so a
    // whole animated change completes inside the call.
    if (duration <= 0) {
        apply(to);
        next();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(duration);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant &value) { apply(value.toReal()); });
    connect(animation, &QAbstractAnimation::finished, this, [this, animation, apply, to, next] {
        // m_animation is cleared before next() runs, so a step that starts another animation
        // leaves that new one stored.
        if (m_animation == animation)
            m_animation = nullptr;
        animation->deleteLater();
        apply(to);
        next();
    });
    m_animation = animation;
    apply(from); // the first frame, before the event loop turns
    animation->start();
}

void ZVBRContainerView::finishAnimations()
{
    // Each finished step may start the next one; run them all to their end.
    for (int guard = 0; m_animation && guard < 16; ++guard) {
        QVariantAnimation *animation = m_animation;
        animation->setCurrentTime(animation->duration());
        if (m_animation == animation) {
            // Not finished by reaching its end (should not happen): drop it.
            animation->disconnect(this);
            animation->stop();
            animation->deleteLater();
            m_animation = nullptr;
        }
    }
}

void ZVBRContainerView::setAlpha(qreal alpha)
{
    m_alpha = qBound(0.0, alpha, 1.0);
    if (m_alpha >= 1.0) {
        // No effect at full opacity: effects get in the way of native and GL children.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(m_alpha);
}

void ZVBRContainerView::keyViewStep()
{
    // Walks the focus chain from the content view and focuses the first widget inside the content
    // that accepts Tab, is enabled, is not hidden and has no focus proxy. It gives up after one
    // full loop.
    if (!m_shouldAutoSelectNextKeyView || !m_contentView)
        return;
    QWidget *candidate = m_contentView;
    do {
        if ((candidate == m_contentView || m_contentView->isAncestorOf(candidate))
            && (candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled()
            && !candidate->isHidden() && !candidate->focusProxy()) {
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
        candidate = candidate->nextInFocusChain();
    } while (candidate && candidate != m_contentView);
}

QSize ZVBRContainerView::sizeHint() const
{
    if (m_animatedHint.isValid())
        return m_animatedHint;
    return QWidget::sizeHint();
}

void ZVBRContainerView::paintEvent(QPaintEvent *event)
{
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
}

void ZVBRContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only manual mode needs this; with auto layout the box layout resizes the content.
    if (!m_useAutoLayout && m_contentView)
        m_contentView->setGeometry(rect());
}
