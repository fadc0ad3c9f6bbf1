#pragma once

#include "DLMWContentView.h"
#include "DLSlideoverHost.h"
#include "ZVBRContainerView.h"

#include <QPointer>
#include <memory>

class ViewController;

// Base of the views the host creates for the plug-in's side-bar items: a container that,
// when the host sets it up, fills itself with the content its subclass chooses (the screen,
// or a placeholder when the feature is off or the user may not see it). The choice is made
// once; a changed feature shows the next time the host creates the view.
class ZVBRSideBarView : public ZVBRContainerView, public DLMWContentView, public DLSlideoverHost
{
    Q_OBJECT
public:
    explicit ZVBRSideBarView(QWidget *parent = nullptr);
    ~ZVBRSideBarView() override;

    // The document and configuration are not needed: the content reads the signed-in session.
    void setupWithDocument(DLDocument *document, const QVariantMap &configuration) override;

    DLTabViewSlideoverContainer *slideoverContainer() const override;
    void setSlideoverContainer(DLTabViewSlideoverContainer *container) override;

protected:
    virtual std::shared_ptr<ViewController> makeContentViewController() = 0;

private:
    QPointer<QWidget> m_slideoverContainer; // a DLTabViewSlideoverContainer
};
