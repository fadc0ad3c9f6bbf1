#pragma once

#include "DLQuickSearchField.h"
#include "DLQuickSearchQueryItem.h"
#include "DLQuickSearchView.h"
#include "ZVBRQuickSearchField.h"

#include <QObject>
#include <QPointer>
#include <memory>

class DLPObject;
class ZVBRPopover;
class ZVBRQuickSearchFieldController;

class ZVBRQuickSearchFieldControllerDelegate
{
public:
    virtual ~ZVBRQuickSearchFieldControllerDelegate();
    virtual void
    quickSearchFieldControllerDidSelectObject(ZVBRQuickSearchFieldController *controller,
                                              const std::shared_ptr<DLPObject> &object)
    {
        Q_UNUSED(controller);
        Q_UNUSED(object);
    }
    virtual void
    quickSearchFieldControllerDidCancelSearch(ZVBRQuickSearchFieldController *controller)
    {
        Q_UNUSED(controller);
    }
};

// Type-ahead search over host records: what is typed into the field is searched in the
// signed-in object context and the hits show in a popover under the field, driven from the
// keyboard (Down and Up move, Return accepts, Escape cancels) or by a double click.
class ZVBRQuickSearchFieldController : public QObject,
                                       public DLQuickSearchFieldDelegate,
                                       public ZVBRQuickSearchFieldDelegate
{
    Q_OBJECT
public:
    explicit ZVBRQuickSearchFieldController(QObject *parent = nullptr);
    ~ZVBRQuickSearchFieldController() override;

    // Makes the results view and the popover and becomes the field's delegate; the object
    // context is the signed-in one unless given.
    void awakeFromNib(DLQuickSearchField *searchField, DLPObjectContext *objectContext = nullptr);

    DLQuickSearchField *searchField() const { return m_searchField; }
    ZVBRQuickSearchFieldControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZVBRQuickSearchFieldControllerDelegate *delegate) { m_delegate = delegate; }
    bool holdFirstResponder() const { return m_holdFirstResponder; }
    void setHoldFirstResponder(bool hold) { m_holdFirstResponder = hold; }
    DLQuickSearchView *quickSearchView() const { return m_quickSearchView; }
    ZVBRPopover *popover() const { return m_popover; }

    QList<DLQuickSearchQueryItem> queryItems() const;
    void setQueryItems(const QList<DLQuickSearchQueryItem> &items);

    void beginSearch();
    void acceptSearch();
    void rejectSearch();
    void didDoubleClickTable() { acceptSearch(); }

    // DLQuickSearchFieldDelegate
    void controlTextDidChange(DLQuickSearchField *field) override;
    bool controlDoCommand(DLQuickSearchField *field, Command command) override;
    void quickSearchFieldWillBecomeFirstResponder(DLQuickSearchField *field) override;
    // ZVBRQuickSearchFieldDelegate
    void quickSearchWillBecomeFirstResponder(ZVBRQuickSearchField *field) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popoverDidClose();

    QPointer<DLQuickSearchField> m_searchField;
    ZVBRQuickSearchFieldControllerDelegate *m_delegate = nullptr;
    bool m_holdFirstResponder = false;
    QPointer<DLQuickSearchView> m_quickSearchView;
    QPointer<ZVBRPopover> m_popover;
};
