#include "ZVBRQuickSearchField.h"

ZVBRQuickSearchFieldDelegate::~ZVBRQuickSearchFieldDelegate() = default;

ZVBRQuickSearchField::ZVBRQuickSearchField(QWidget *parent)
    : DLQuickSearchField(parent)
{ }

void ZVBRQuickSearchField::focusInEvent(QFocusEvent *event)
{
    DLQuickSearchField::focusInEvent(event);
    if (!text().isEmpty() && m_delegate)
        m_delegate->quickSearchWillBecomeFirstResponder(this);
}
