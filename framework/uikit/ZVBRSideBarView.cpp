#include "ZVBRSideBarView.h"

#include "DLTabViewSlideoverContainer.h"
#include "ViewController.h"

ZVBRSideBarView::ZVBRSideBarView(QWidget *parent)
    : ZVBRContainerView(parent)
{ }

ZVBRSideBarView::~ZVBRSideBarView() = default;

void ZVBRSideBarView::setupWithDocument(DLDocument *document, const QVariantMap &configuration)
{
    Q_UNUSED(document);
    Q_UNUSED(configuration);
    setContentViewController(makeContentViewController());
}

DLTabViewSlideoverContainer *ZVBRSideBarView::slideoverContainer() const
{
    return qobject_cast<DLTabViewSlideoverContainer *>(m_slideoverContainer.data());
}

void ZVBRSideBarView::setSlideoverContainer(DLTabViewSlideoverContainer *container)
{
    m_slideoverContainer = container;
}
