/*
 * Builds and manages a panel that slides a record's tabs over the right part of a host widget.
 * pushTabViewSlideoverForHostView closes any earlier panel and creates the new one as the host's
 * child. It records the panel in a dynamic property on the host, and also in the host itself when
 * the host is a DLSlideoverHost, then places and shows it. The panel follows the host's resizes
 * through an event filter and saves its own record on each edit. closeSlideover undoes all the
 * host-side bookkeeping and then deletes the panel later.
 */
#include "DLTabViewSlideoverContainer.h"

#include "DLDetailEditView.h"
#include "DLDocument.h"
#include "DLRecordSaving.h"
#include "DLListDetailView.h"
#include "DLObjectTabView.h"
#include "DLPObject.h"
#include "DLRecordFormatting.h"
#include "DLSlideoverHost.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Dynamic property on the host widget that holds its current panel, so any widget can host one.
const char *const SlideoverProperty = "_dlSlideoverContainer";
}

DLTabViewSlideoverContainer *
DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(QWidget *hostView,
                                                             const std::shared_ptr<DLPObject> &model,
                                                             bool editing)
{
    if (!hostView || !model)
        return nullptr;
    // Keeps one panel per host by closing the earlier one first.
    if (DLTabViewSlideoverContainer *previous = slideoverForHostView(hostView))
        previous->closeSlideover();
    auto *container = new DLTabViewSlideoverContainer(hostView, model, editing);
    hostView->setProperty(SlideoverProperty, QVariant::fromValue<QObject *>(container));
    if (auto *host = dynamic_cast<DLSlideoverHost *>(hostView))
        host->setSlideoverContainer(container);
    // Placed before show, so it first appears at its final geometry.
    container->placeOverHost();
    container->show();
    container->raise();
    return container;
}

DLTabViewSlideoverContainer *DLTabViewSlideoverContainer::slideoverForHostView(QWidget *hostView)
{
    if (!hostView)
        return nullptr;
    auto *container = qobject_cast<DLTabViewSlideoverContainer *>(
        hostView->property(SlideoverProperty).value<QObject *>());
    // A panel that is already closing, still awaiting deletion, is not reported.
    return container && !container->m_closing ? container : nullptr;
}

DLTabViewSlideoverContainer::DLTabViewSlideoverContainer(QWidget *hostView,
                                                         const std::shared_ptr<DLPObject> &model,
                                                         bool editing)
    : QFrame(hostView)
    , m_hostView(hostView)
    , m_model(model)
    , m_editing(editing)
{
    setObjectName(QStringLiteral("DLTabViewSlideoverContainer"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    m_title = new QLabel(DLRecordFormatting::displayName(model));
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    auto *done = new QPushButton(tr("Done"));
    done->setObjectName(QStringLiteral("doneButton"));
    connect(done, &QPushButton::clicked, this, &DLTabViewSlideoverContainer::closeSlideover);
    auto *header = new QHBoxLayout();
    header->addWidget(m_title, 1);
    header->addWidget(done);

    const QString entity = model->entityName();
    m_tabView = new DLObjectTabView(entity);
    m_tabView->setNarrowMode(true);
    // May return nothing for an entity with no configuration; the panel then has no Details tab.
    m_detail = DLDetailEditView::detailEditItemForConfigurationIdentifier(entity, model->objectContext());
    if (m_detail) {
        m_detail->setEditable(editing);
        auto *scroll = new QScrollArea();
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(m_detail);
        m_tabView->addHostTabItem(QLatin1String(DLListDetailView::DetailsTabIdentifier), tr("Details"), scroll);
        m_detail->setModel(model);
        connect(m_detail, &DLDetailEditView::recordEdited, this, [this](const std::shared_ptr<DLPObject> &record) {
            // Saves only this record's changes, so a refusal reverts just them; the form and the
            // title are then read again from the record.
            DLRecordSaving::saveChanges(record->objectContext(), {record});
            m_detail->reloadFromModel();
            m_title->setText(DLRecordFormatting::displayName(m_model));
        });
    }
    m_tabView->setModel(model);
    // Its record deleted, the panel has nothing left to show.
    connect(m_tabView, &DLObjectTabView::modelDeleted, this,
            &DLTabViewSlideoverContainer::closeSlideover);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->addLayout(header);
    layout->addWidget(m_tabView, 1);
    // The host's resize events reach eventFilter, which keeps the panel in place.
    hostView->installEventFilter(this);
}

DLTabViewSlideoverContainer::~DLTabViewSlideoverContainer() = default;

void DLTabViewSlideoverContainer::placeOverHost()
{
    // Nothing to place once the host is gone.
    if (!m_hostView)
        return;
    const QRect area = m_hostView->rect();
    double offset = 0;
    if (auto *host = dynamic_cast<DLSlideoverHost *>(m_hostView.data()))
        offset = host->slideoverXOffset();
    // The width is 45% of the host and at least 420 pixels, but never past the host's offset: a
    // 1000-wide host with offset 0 gives 450, and a 600-wide host with offset 300 gives 300.
    const int width = std::min(area.width() - int(offset), std::max(420, area.width() * 45 / 100));
    // Right-aligned, so a 450-wide panel on a 1000-wide host starts at x 550.
    setGeometry(area.right() + 1 - width, area.top(), width, area.height());
}

bool DLTabViewSlideoverContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hostView && event->type() == QEvent::Resize)
        placeOverHost();
    // The event is only observed, so the host still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

void DLTabViewSlideoverContainer::closeSlideover()
{
    // Guards against closing twice, such as when Done is clicked and the record is also deleted,
    // or when a new push closes this panel.
    if (m_closing)
        return;
    m_closing = true;
    if (m_detail) {
        // A field still being typed in is written before the panel goes.
        if (QWidget *focus = m_detail->focusWidget())
            m_detail->commitField(focus->objectName());
    }
    if (m_hostView) {
        m_hostView->removeEventFilter(this);
        // Clears the host's entries only when they still name this panel.
        if (m_hostView->property(SlideoverProperty).value<QObject *>() == this)
            m_hostView->setProperty(SlideoverProperty, QVariant());
        if (auto *host = dynamic_cast<DLSlideoverHost *>(m_hostView.data()); host && host->slideoverContainer() == this)
            host->setSlideoverContainer(nullptr);
    }
    hide();
    emit slideoverDidClose();
    // Deferred, because closing may run from this panel's own Done button signal.
    deleteLater();
}
