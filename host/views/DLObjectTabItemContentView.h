#pragma once

#include <QColor>
#include <QString>
#include <memory>

class DLPObject;

// What the host asks of the view of a registered object tab. The view is a QWidget created
// by class name; the host hands it the record shown in the detail area with setModel, again
// whenever that record changes (a new record may be unsaved: no primary key yet).
class DLObjectTabItemContentView
{
public:
    virtual ~DLObjectTabItemContentView();

    virtual void setModel(const std::shared_ptr<DLPObject> &model) = 0;
    // Shown under the tab's title; empty for none.
    virtual QString tabSecondaryTitle() const { return QString(); }
    virtual QString tabSecondaryAttributedTitle() const { return tabSecondaryTitle(); }
    virtual QColor topBarBottomLineColor() const { return QColor(); }
    // The detail area is narrow (a slide-over); views may lay themselves out tighter.
    virtual bool narrowMode() const { return m_narrowMode; }
    virtual void setNarrowMode(bool narrow) { m_narrowMode = narrow; }

private:
    bool m_narrowMode = false;
};
