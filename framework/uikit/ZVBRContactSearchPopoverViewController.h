#pragma once

#include "ViewController.h"
#include "ZVBRQuickSearchFieldController.h"

#include <QPointer>
#include <memory>

class DLPObject;
class ZVBRPopover;
class ZVBRQuickSearchField;

// Picks one person or company by quick search, shown in a popover the caller made (read
// selectedObject when it closes) or as a dialog (read selectedObject when the result is 1).
class ZVBRContactSearchPopoverViewController : public ViewController,
                                               public ZVBRQuickSearchFieldControllerDelegate
{
    Q_OBJECT
public:
    // The popover that will show it; nullptr when it goes into a dialog.
    static std::shared_ptr<ZVBRContactSearchPopoverViewController>
    initForPopover(ZVBRPopover *popover);
    explicit ZVBRContactSearchPopoverViewController(ZVBRPopover *popover = nullptr);
    ~ZVBRContactSearchPopoverViewController() override;

    ZVBRPopover *popover() const { return m_popover; }
    std::shared_ptr<DLPObject> selectedObject() const { return m_selectedObject; }
    ZVBRQuickSearchFieldController *quickSearchFieldController() const
    {
        return m_quickSearchFieldController;
    }
    ZVBRQuickSearchField *searchField() const { return m_searchField; }

    void
    quickSearchFieldControllerDidSelectObject(ZVBRQuickSearchFieldController *controller,
                                              const std::shared_ptr<DLPObject> &object) override;
    void
    quickSearchFieldControllerDidCancelSearch(ZVBRQuickSearchFieldController *controller) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<ZVBRPopover> m_popover;
    std::shared_ptr<DLPObject> m_selectedObject;
    QPointer<ZVBRQuickSearchFieldController> m_quickSearchFieldController;
    QPointer<ZVBRQuickSearchField> m_searchField;
};
