#pragma once

#include <QFrame>
#include <QPointer>
#include <memory>

class ViewController;

// A floating panel next to a view that leaves the keyboard focus where it is (so the user
// can go on typing in the field that opened it) and closes when the user clicks anywhere
// outside it and its anchor view (transient behaviour).
class ZVBRPopover : public QFrame
{
    Q_OBJECT
public:
    // Edges of the anchor view, as the popover's preferred side.
    enum Edge { LeftEdge = 0, BelowEdge = 1, RightEdge = 2, AboveEdge = 3 };

    explicit ZVBRPopover(QWidget *parent = nullptr);
    ~ZVBRPopover() override;

    std::shared_ptr<ViewController> contentViewController() const
    {
        return m_contentViewController;
    }
    // Keeps the controller and shows its view.
    void setContentViewController(std::shared_ptr<ViewController> controller);
    // Shows the view; a view that belongs to a view controller is handed back when the
    // popover goes, any other goes with it.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return m_contentView; }

    bool isTransient() const { return m_transient; }
    void setTransient(bool transient) { m_transient = transient; }

    void showRelativeToView(QWidget *view, int edge);
    bool isShown() const { return isVisible(); }
    // Hides it and emits popoverDidClose (once per showing).
    void closePopover();

signals:
    void popoverDidClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::shared_ptr<ViewController> m_contentViewController;
    QPointer<QWidget> m_contentView;
    QPointer<QWidget> m_anchor;
    bool m_transient = true;
    bool m_filtering = false;
};
