/*
 * Builds a quick-search picker over people and organizations. viewDidLoad wires the nib's search
 * field to a search-field controller, with this object as that controller's delegate. The two
 * delegate callbacks then record or clear the chosen object. A selection closes whichever
 * container shows the picker: the popover if there is one, else a dialog with result 1, else a
 * plain window.
 */
#include "ZVBRContactSearchPopoverViewController.h"

#include "DLQuickSearchQueryItem.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"
#include "ZVBRHelper.h"
#include "ZVBRPopover.h"
#include "ZVBRQuickSearchField.h"

std::shared_ptr<ZVBRContactSearchPopoverViewController>
ZVBRContactSearchPopoverViewController::initForPopover(ZVBRPopover *popover)
{
    return std::make_shared<ZVBRContactSearchPopoverViewController>(popover);
}

ZVBRContactSearchPopoverViewController::ZVBRContactSearchPopoverViewController(ZVBRPopover *popover)
    : m_popover(popover)
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Choose a Person or Company"));
}

ZVBRContactSearchPopoverViewController::~ZVBRContactSearchPopoverViewController()
{
    // The search-field controller is owned here. If it is already gone, the QPointer yields null
    // and the delete does nothing.
    delete m_quickSearchFieldController.data();
}

void ZVBRContactSearchPopoverViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_searchField = outlet<ZVBRQuickSearchField>(QStringLiteral("searchField"));
    m_quickSearchFieldController = new ZVBRQuickSearchFieldController;
    DLPObjectContext *context = ZVBRHelper::objectContext();
    m_quickSearchFieldController->awakeFromNib(m_searchField, context);
    m_quickSearchFieldController->setDelegate(this);
    m_quickSearchFieldController->setQueryItems(
        {DLQuickSearchQueryItem::contactQueryItemWithObjectContext(context),
         DLQuickSearchQueryItem::organizationQueryItemWithObjectContext(context)});
}

void ZVBRContactSearchPopoverViewController::quickSearchFieldControllerDidSelectObject(
    ZVBRQuickSearchFieldController *controller, const std::shared_ptr<DLPObject> &object)
{
    Q_UNUSED(controller);
    // The object is stored before anything closes, so a caller reacting to the close already sees
    // it.
    m_selectedObject = object;
    if (m_popover) {
        m_popover->closePopover();
        return;
    }
    WindowController *window = windowController();
    if (auto *dialog = dynamic_cast<ZVBRDialogController *>(window))
        dialog->closeWithResult(1);
    else if (window)
        window->close();
}

void ZVBRContactSearchPopoverViewController::quickSearchFieldControllerDidCancelSearch(
    ZVBRQuickSearchFieldController *controller)
{
    Q_UNUSED(controller);
    if (m_searchField)
        m_searchField->clear();
    // Cancelling also forgets an earlier choice, so selectedObject is empty again.
    m_selectedObject.reset();
}
