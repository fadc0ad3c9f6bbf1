#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Stacks its child views vertically: each as wide as the stack less the leading and trailing
// margins (or centred at its own width), the first `firstMargin` below the top, each next
// one a padding below the one above, the stack's height ending `lastMargin` below the last.
// Every child widget it receives (from a form too) is appended; a child that leaves closes
// the gap, its neighbours joined with the default padding.
class ZVBRStackView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double leadingMargin READ leadingMargin WRITE setLeadingMargin)
    Q_PROPERTY(double trailingMargin READ trailingMargin WRITE setTrailingMargin)
    Q_PROPERTY(double firstMargin READ firstMargin WRITE setFirstMargin)
    Q_PROPERTY(double lastMargin READ lastMargin WRITE setLastMargin)
    Q_PROPERTY(double defaultPadding READ defaultPadding WRITE setDefaultPadding)
public:
    explicit ZVBRStackView(QWidget *parent = nullptr);
    ~ZVBRStackView() override;

    double leadingMargin() const { return m_leadingMargin; }
    void setLeadingMargin(double margin)
    {
        m_leadingMargin = margin;
        relayout();
    }
    double trailingMargin() const { return m_trailingMargin; }
    void setTrailingMargin(double margin)
    {
        m_trailingMargin = margin;
        relayout();
    }
    double firstMargin() const { return m_firstMargin; }
    void setFirstMargin(double margin)
    {
        m_firstMargin = margin;
        relayout();
    }
    double lastMargin() const { return m_lastMargin; }
    void setLastMargin(double margin)
    {
        m_lastMargin = margin;
        relayout();
    }
    double defaultPadding() const { return m_defaultPadding; }
    void setDefaultPadding(double padding)
    {
        m_defaultPadding = padding;
        relayout();
    }

    void appendView(QWidget *view);
    void appendView(QWidget *view, double padding, bool centered = false);
    // Puts the view just below `afterView`, `defaultPadding` under it; the view that followed
    // `afterView` follows the new one with the padding it had. Appends when `afterView` is
    // not in the stack.
    void insertView(QWidget *view, QWidget *afterView);
    // Removes every view and appends these in order. A removed view is not deleted: it
    // leaves the stack without a parent, for its holder to keep, reuse or delete.
    void setSubviews(const QList<QWidget *> &views);
    // The stacked views, top to bottom.
    QList<QWidget *> stackedViews() const;
    // The space above the view (its first margin for the first view); -1 when not stacked.
    double paddingAboveView(const QWidget *view) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> view;
        const QObject *identity = nullptr; // still comparable while the view is being deleted
        double padding = 0; // space to the view above (unused for the first)
        bool centered = false;
    };
    int indexOf(const QObject *view) const;
    void willRemoveSubview(QObject *view);
    void relayout();
    int heightOf(const QWidget *view) const;

    QList<Entry> m_entries;
    double m_leadingMargin = 20;
    double m_trailingMargin = 20;
    double m_firstMargin = 20;
    double m_lastMargin = 20;
    double m_defaultPadding = 8;
    bool m_adding = false;
};
