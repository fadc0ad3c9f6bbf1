#include "DLMWDualListContentView.h"

#include "ClassRegistry.h"
#include "DLListDetailView.h"
#include "DLPObject.h"
#include "DLTabViewSlideoverContainer.h"
#include "Logging.h"
#include "MCNibLoadingView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

DLMWDualListContentView::DLMWDualListContentView(QWidget *parent)
    : QWidget(parent)
{}

DLMWDualListContentView::~DLMWDualListContentView() = default;

void DLMWDualListContentView::setupWithDocument(DLDocument *document, const QVariantMap &configuration)
{
    if (m_setUp)
        return;
    m_setUp = true;
    m_document = document;
    m_configuration = configuration;

    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(8, 6, 8, 6);
    if (supportsViewModeSwitching()) {
        m_viewMode = new QTabBar();
        m_viewMode->setObjectName(QStringLiteral("viewModeControl"));
        m_viewMode->setDrawBase(false);
        m_viewMode->setExpanding(false);
        setupViewModeSwitcher(m_viewMode);
        bar->addWidget(m_viewMode);
    }
    bar->addStretch(1);
    m_search = new QLineEdit();
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(260);
    bar->addWidget(m_search);
    m_newButton = new QToolButton();
    m_newButton->setText(tr("New"));
    m_newButton->setToolTip(tr("New record"));
    m_deleteButton = new QToolButton();
    m_deleteButton->setText(tr("Delete"));
    m_deleteButton->setToolTip(tr("Delete the selected records"));
    bar->addWidget(m_newButton);
    bar->addWidget(m_deleteButton);

    m_stack = new QStackedWidget();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_stack, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_current)
            m_current->setFilterText(text);
    });
    connect(m_newButton, &QToolButton::clicked, this, [this] {
        if (m_current)
            m_current->createNewObject();
    });
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_current)
            m_current->deleteSelectedObjects();
    });
    showListDetailView(false);
}

int DLMWDualListContentView::setupViewModeSwitcher(QTabBar *control)
{
    while (control->count() > 0)
        control->removeTab(0);
    control->addTab(tr("List"));
    control->addTab(tr("Table"));
    connect(control, &QTabBar::currentChanged, this, [this, control] { viewModeSegmentedControlDidChange(control); });
    return 2;
}

void DLMWDualListContentView::viewModeSegmentedControlDidChange(QTabBar *sender)
{
    if (sender->currentIndex() == 0)
        switchToSingleColumnList();
    else if (sender->currentIndex() == 1)
        switchToMultiColumnList();
}

QString DLMWDualListContentView::singleColumnListDetailViewClass() const
{
    return QStringLiteral("DLSingleColumnListDetailView");
}

QString DLMWDualListContentView::multiColumnListDetailViewClass() const
{
    return QStringLiteral("DLMultiColumnListDetailView");
}

QString DLMWDualListContentView::entityNameForIdentifier() const
{
    return m_configuration.value(QStringLiteral("Entity")).toString();
}

void DLMWDualListContentView::switchToSingleColumnList()
{
    showListDetailView(false);
}

void DLMWDualListContentView::switchToMultiColumnList()
{
    showListDetailView(true);
}

void DLMWDualListContentView::showListDetailView(bool multiColumn)
{
    if (!m_stack)
        return;
    QPointer<DLListDetailView> &slot = multiColumn ? m_multi : m_single;
    if (!slot) {
        const QString className = multiColumn ? multiColumnListDetailViewClass() : singleColumnListDetailViewClass();
        QObject *object = ClassRegistry::shared().createInstance(className);
        auto *view = qobject_cast<DLListDetailView *>(object);
        if (!view) {
            delete object;
            HLOG(QStringLiteral("no list-detail view of class \"%1\"").arg(className));
            return;
        }
        MCNibLoadingView::awakeIfNeeded(view);
        view->setupWithDocument(m_document, entityNameForIdentifier());
        m_stack->addWidget(view);
        slot = view;
    }
    // The other list keeps up: it shows the same record when it comes back.
    const auto selected = m_current ? m_current->selectedObjects() : QList<std::shared_ptr<DLPObject>>();
    m_multiColumn = multiColumn;
    m_current = slot;
    if (!m_search->text().isEmpty())
        m_current->setFilterText(m_search->text());
    if (!selected.isEmpty())
        m_current->selectObject(selected.constFirst());
    else
        m_current->reloadData();
    m_stack->setCurrentWidget(m_current);
    if (m_viewMode && m_viewMode->currentIndex() != (multiColumn ? 1 : 0) && m_viewMode->count() > 1) {
        const QSignalBlocker blocker(m_viewMode);
        m_viewMode->setCurrentIndex(multiColumn ? 1 : 0);
    }
}

DLListDetailView *DLMWDualListContentView::currentListDetailView() const
{
    return m_current;
}

DLTabViewSlideoverContainer *DLMWDualListContentView::slideoverContainer() const
{
    return static_cast<DLTabViewSlideoverContainer *>(m_slideover.data());
}

void DLMWDualListContentView::setSlideoverContainer(DLTabViewSlideoverContainer *container)
{
    m_slideover = container;
}
