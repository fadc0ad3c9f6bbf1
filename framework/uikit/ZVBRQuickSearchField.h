#pragma once

#include "DLQuickSearchField.h"

class ZVBRQuickSearchField;

class ZVBRQuickSearchFieldDelegate
{
public:
    virtual ~ZVBRQuickSearchFieldDelegate();
    virtual void quickSearchWillBecomeFirstResponder(ZVBRQuickSearchField *field) = 0;
};

// A quick-search field that, when focused while it already holds text, tells its delegate,
// so the hits for that text show again at once.
class ZVBRQuickSearchField : public DLQuickSearchField
{
    Q_OBJECT
public:
    explicit ZVBRQuickSearchField(QWidget *parent = nullptr);

    ZVBRQuickSearchFieldDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZVBRQuickSearchFieldDelegate *delegate) { m_delegate = delegate; }

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    ZVBRQuickSearchFieldDelegate *m_delegate = nullptr;
};
