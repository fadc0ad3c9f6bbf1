#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QVariantAnimation;
class ViewController;

// The slot screens are plugged into: shows exactly one content view (or a view
// controller's view) filling it, and swaps it with or without a short fade.
//
// Ownership, as with QScrollArea: a bare content view becomes the container's and is deleted
// once replaced (takeContentView gives it back instead); a view controller's view stays its
// controller's and is handed back to it when replaced or when the container goes away.
class ZVBRContainerView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool useAutoLayout READ useAutoLayout WRITE setUseAutoLayout)
    Q_PROPERTY(bool shouldAutoSelectNextKeyView READ shouldAutoSelectNextKeyView WRITE setShouldAutoSelectNextKeyView)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    using Completion = std::function<void()>;

    explicit ZVBRContainerView(QWidget *parent = nullptr);
    ~ZVBRContainerView() override;

    // Length of each of the three steps of an animated change, in milliseconds (200 by
    // default). With 0 an animated change completes before the call returns (tests).
    static int animationDuration();
    static void setAnimationDuration(int milliseconds);

    // True (default): the content sits in a margin-free layout, so its size hints reach the
    // container's parent layout. False: the content only gets the container's rectangle.
    bool useAutoLayout() const { return m_useAutoLayout; }
    void setUseAutoLayout(bool useAutoLayout);
    // After a change, focus moves to the first widget of the new content that takes Tab focus.
    bool shouldAutoSelectNextKeyView() const { return m_shouldAutoSelectNextKeyView; }
    void setShouldAutoSelectNextKeyView(bool select) { m_shouldAutoSelectNextKeyView = select; }
    // Fill behind the content; an invalid colour draws nothing.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    QWidget *contentView() const { return m_contentView; }
    std::shared_ptr<ViewController> contentViewController() const { return m_contentViewController; }

    // Replaces the content at once (nullptr empties the container) and shows the container
    // fully opaque again. Does not change contentViewController.
    void setContentView(QWidget *view);
    // Stores the controller and shows its view (nullptr empties the container).
    void setContentViewController(std::shared_ptr<ViewController> controller);
    // Animated: fade out, size towards the new view's size, put the new view in, fade in;
    // the completion runs once at the end. Not animated: as above, then the completion.
    // Animated changes need useAutoLayout (std::logic_error otherwise).
    void setContentView(QWidget *view, bool animated, Completion completion);
    void setContentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                  Completion completion);
    // Empties the container at once, then fades it out and keeps the protected sizes until
    // the end (unprotected ones may shrink towards 0). The container stays transparent
    // until its next content. Needs useAutoLayout (std::logic_error otherwise).
    void clearContentProtectingHeight(bool keepHeight, bool keepWidth, Completion completion = {});
    // Removes a bare content view without deleting it; the caller owns it again.
    QWidget *takeContentView();

    // Opacity of the container (1 shown, 0 faded out).
    qreal alphaValue() const { return m_alpha; }
    bool isAnimating() const { return m_animation != nullptr; }
    // Runs what is left of an animated change at once (its completion included).
    void finishAnimations();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void requireAutoLayout(const char *operation) const;
    void installContent(QWidget *view);
    void releaseContent(QWidget *view, QWidget *keep);
    void setAlpha(qreal alpha);
    void keyViewStep();
    void animate(qreal from, qreal to, std::function<void(qreal)> apply, std::function<void()> next);
    QSize frameSizeOf(QWidget *view) const;

    bool m_useAutoLayout = true;
    bool m_shouldAutoSelectNextKeyView = false;
    QColor m_backgroundColor;
    QPointer<QWidget> m_contentView;
    std::shared_ptr<ViewController> m_contentViewController;
    qreal m_alpha = 1.0;
    QSize m_animatedHint; // invalid unless an animation steers the size
    QVariantAnimation *m_animation = nullptr;
};
