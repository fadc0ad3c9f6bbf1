#pragma once

#include <QFrame>
#include <QPointer>
#include <memory>

class DLDetailEditView;
class DLObjectTabView;
class DLPObject;
class QLabel;

// A record shown over the current view: a panel along the right edge of the host view with
// the record's title, its detail form (editable or not) and the object tabs registered for
// its entity. One per host view: pushing another record replaces it. The panel saves edits
// at once and goes with its "Done" button.
class DLTabViewSlideoverContainer : public QFrame
{
    Q_OBJECT
public:
    // The panel shown over `hostView` (told of it when it is a DLSlideoverHost); nullptr
    // without a host view or a record.
    static DLTabViewSlideoverContainer *pushTabViewSlideoverForHostView(QWidget *hostView,
                                                                        const std::shared_ptr<DLPObject> &model,
                                                                        bool editing);
    // The panel showing over the view, if any.
    static DLTabViewSlideoverContainer *slideoverForHostView(QWidget *hostView);

    ~DLTabViewSlideoverContainer() override;

    std::shared_ptr<DLPObject> model() const { return m_model; }
    bool isEditing() const { return m_editing; }
    QWidget *hostView() const { return m_hostView; }
    DLObjectTabView *tabView() const { return m_tabView; }
    DLDetailEditView *detailEditView() const { return m_detail; }

    // Removes the panel (later, so that callers up the stack are safe).
    void closeSlideover();

signals:
    void slideoverDidClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DLTabViewSlideoverContainer(QWidget *hostView, const std::shared_ptr<DLPObject> &model, bool editing);
    void placeOverHost();

    QPointer<QWidget> m_hostView;
    std::shared_ptr<DLPObject> m_model;
    bool m_editing = false;
    QLabel *m_title = nullptr;
    DLObjectTabView *m_tabView = nullptr;
    DLDetailEditView *m_detail = nullptr;
    bool m_closing = false;
};
