#pragma once

#include <QLineEdit>

class DLPObjectContext;
class DLQuickSearchField;

// What a quick-search field tells its delegate.
class DLQuickSearchFieldDelegate
{
public:
    enum class Command { MoveDown, MoveUp, InsertNewline, CancelOperation };

    virtual ~DLQuickSearchFieldDelegate();
    virtual void controlTextDidChange(DLQuickSearchField *field) { Q_UNUSED(field); }
    // true when the delegate handled the key (the field then ignores it).
    virtual bool controlDoCommand(DLQuickSearchField *field, Command command)
    {
        Q_UNUSED(field);
        Q_UNUSED(command);
        return false;
    }
    virtual void quickSearchFieldWillBecomeFirstResponder(DLQuickSearchField *field)
    {
        Q_UNUSED(field);
    }
};

// The host's search field: typing, the arrow keys, Return and Escape go to its delegate,
// which runs the search in the field's object context.
class DLQuickSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit DLQuickSearchField(QWidget *parent = nullptr);
    ~DLQuickSearchField() override;

    DLPObjectContext *objectContext() const { return m_objectContext; }
    void setObjectContext(DLPObjectContext *objectContext) { m_objectContext = objectContext; }
    DLQuickSearchFieldDelegate *quickSearchDelegate() const { return m_delegate; }
    void setQuickSearchDelegate(DLQuickSearchFieldDelegate *delegate) { m_delegate = delegate; }
    // Keeps the keyboard focus while a result list is shown.
    bool holdFirstResponder() const { return m_holdFirstResponder; }
    void setHoldFirstResponder(bool hold) { m_holdFirstResponder = hold; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    DLPObjectContext *m_objectContext = nullptr;
    DLQuickSearchFieldDelegate *m_delegate = nullptr;
    bool m_holdFirstResponder = false;
};
