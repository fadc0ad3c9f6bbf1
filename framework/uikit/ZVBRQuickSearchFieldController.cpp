#include "ZVBRQuickSearchFieldController.h"

#include "DLQuickSearchView.h"
#include "ZVBRHelper.h"
#include "ZVBRPopover.h"

#include <QEvent>

ZVBRQuickSearchFieldControllerDelegate::~ZVBRQuickSearchFieldControllerDelegate() = default;

ZVBRQuickSearchFieldController::ZVBRQuickSearchFieldController(QObject *parent)
    : QObject(parent)
{ }

ZVBRQuickSearchFieldController::~ZVBRQuickSearchFieldController()
{
    if (m_searchField && m_searchField->quickSearchDelegate() == this)
        m_searchField->setQuickSearchDelegate(nullptr);
    if (auto *field = qobject_cast<ZVBRQuickSearchField *>(m_searchField.data());
        field && field->delegate() == this)
        field->setDelegate(nullptr);
    delete m_popover.data();
}

void ZVBRQuickSearchFieldController::awakeFromNib(DLQuickSearchField *searchField,
                                                  DLPObjectContext *objectContext)
{
    if (!objectContext)
        objectContext = ZVBRHelper::objectContext();
    m_searchField = searchField;
    m_quickSearchView = new DLQuickSearchView;
    m_quickSearchView->resize(355, 400);
    m_quickSearchView->setMinimumSize(355, 400);
    m_quickSearchView->setObjectContext(objectContext);
    m_quickSearchView->setSearchBarHidden(true);
    connect(m_quickSearchView, &DLQuickSearchView::didDoubleClickTable, this,
            &ZVBRQuickSearchFieldController::didDoubleClickTable);
    m_holdFirstResponder = true;
    m_popover = new ZVBRPopover;
    m_popover->setTransient(true);
    m_popover->setContentView(m_quickSearchView);
    connect(m_popover, &ZVBRPopover::popoverDidClose, this,
            &ZVBRQuickSearchFieldController::popoverDidClose);
    if (m_searchField) {
        m_searchField->installEventFilter(this);
        m_searchField->setObjectContext(objectContext);
        m_searchField->setQuickSearchDelegate(this);
        if (auto *field = qobject_cast<ZVBRQuickSearchField *>(m_searchField.data()))
            field->setDelegate(this);
    }
}

QList<DLQuickSearchQueryItem> ZVBRQuickSearchFieldController::queryItems() const
{
    return m_quickSearchView ? m_quickSearchView->queryItems() : QList<DLQuickSearchQueryItem>();
}

void ZVBRQuickSearchFieldController::setQueryItems(const QList<DLQuickSearchQueryItem> &items)
{
    if (m_quickSearchView)
        m_quickSearchView->setQueryItems(items);
}

void ZVBRQuickSearchFieldController::beginSearch()
{
    if (!m_searchField || !m_popover)
        return;
    m_searchField->setHoldFirstResponder(m_holdFirstResponder);
    if (!m_popover->isShown())
        m_popover->showRelativeToView(m_searchField, ZVBRPopover::BelowEdge);
}

void ZVBRQuickSearchFieldController::acceptSearch()
{
    if (!m_delegate)
        return;
    const auto selected = m_quickSearchView ? m_quickSearchView->selectedObject() : nullptr;
    if (!selected) {
        rejectSearch();
        return;
    }
    if (m_popover)
        m_popover->closePopover();
    m_delegate->quickSearchFieldControllerDidSelectObject(this, selected);
}

void ZVBRQuickSearchFieldController::rejectSearch()
{
    if (m_popover)
        m_popover->closePopover();
    if (m_searchField)
        m_searchField->setText(QString());
    if (m_quickSearchView)
        m_quickSearchView->setSearchString(QString());
    if (m_delegate)
        m_delegate->quickSearchFieldControllerDidCancelSearch(this);
}

void ZVBRQuickSearchFieldController::controlTextDidChange(DLQuickSearchField *field)
{
    if (m_quickSearchView)
        m_quickSearchView->setSearchString(field->text());
    beginSearch();
}

bool ZVBRQuickSearchFieldController::controlDoCommand(DLQuickSearchField *field, Command command)
{
    Q_UNUSED(field);
    switch (command) {
    case Command::MoveDown:
        if (m_quickSearchView)
            m_quickSearchView->selectNextRow();
        return true;
    case Command::MoveUp:
        if (m_quickSearchView)
            m_quickSearchView->selectPreviousRow();
        return true;
    case Command::InsertNewline:
        acceptSearch();
        return true;
    case Command::CancelOperation:
        rejectSearch();
        return true;
    }
    return false;
}

void ZVBRQuickSearchFieldController::quickSearchFieldWillBecomeFirstResponder(
    DLQuickSearchField *field)
{
    if (!field->text().isEmpty())
        beginSearch();
}

void ZVBRQuickSearchFieldController::quickSearchWillBecomeFirstResponder(
    ZVBRQuickSearchField *field)
{
    Q_UNUSED(field);
    beginSearch();
}

void ZVBRQuickSearchFieldController::popoverDidClose()
{
    if (m_searchField)
        m_searchField->setHoldFirstResponder(false);
}

bool ZVBRQuickSearchFieldController::eventFilter(QObject *watched, QEvent *event)
{
    // The hits are a window of their own: they go when the field leaves the screen.
    if (watched == m_searchField && event->type() == QEvent::Hide && m_popover)
        m_popover->closePopover();
    return QObject::eventFilter(watched, event);
}
