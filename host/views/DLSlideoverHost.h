#pragma once

class DLTabViewSlideoverContainer;
class QWidget;

// A view over which the host can slide a record (DLTabViewSlideoverContainer). Side-bar
// views adopt it so that records opened from them appear over them.
class DLSlideoverHost
{
public:
    virtual ~DLSlideoverHost();

    virtual DLTabViewSlideoverContainer *slideoverContainer() const = 0;
    virtual void setSlideoverContainer(DLTabViewSlideoverContainer *container) = 0;
    // A host that wants slide-overs to go to an enclosing host instead.
    virtual bool ignoreForSlideoverUse() const { return false; }
    // How far from the host's left edge the slide-over may start.
    virtual double slideoverXOffset() const { return 0.0; }
};

// The view itself or its nearest ancestor that is a DLSlideoverHost not ignoring slide-overs;
// nullptr when there is none.
QWidget *mcFirstEnclosingSlideoverHost(QWidget *view);
