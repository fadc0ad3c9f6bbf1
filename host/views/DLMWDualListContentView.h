#pragma once

#include "DLMWContentView.h"
#include "DLSlideoverHost.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class DLListDetailView;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;

// The content view of a record section: a bar (view-mode switch, search, New, Delete) over
// a list-detail view of the entity's records, single- or multi-column. The entity comes
// from the configuration's "Entity" unless a subclass names another; the list-detail
// classes are looked up by name in the class registry, so a subclass can name its own.
class DLMWDualListContentView : public QWidget, public DLMWContentView, public DLSlideoverHost
{
    Q_OBJECT
public:
    explicit DLMWDualListContentView(QWidget *parent = nullptr);
    ~DLMWDualListContentView() override;

    void setupWithDocument(DLDocument *document, const QVariantMap &configuration) override;
    DLDocument *document() const { return m_document; }
    QVariantMap configuration() const { return m_configuration; }

    virtual bool supportsViewModeSwitching() const { return true; }
    virtual bool supportsSummaryView() const { return false; }
    // Prepares the view-mode control (a segmented control: one tab per mode) and returns
    // the number of segments; the host's: "List" and "Table".
    virtual int setupViewModeSwitcher(QTabBar *control);
    virtual void viewModeSegmentedControlDidChange(QTabBar *sender);
    virtual QString singleColumnListDetailViewClass() const;
    virtual QString multiColumnListDetailViewClass() const;
    virtual QString entityNameForIdentifier() const;
    // Attributes a list needs at once (a hint; this host fetches whole records).
    virtual QStringList initialAttributeNames() const { return QStringList(); }

    void switchToSingleColumnList();
    void switchToMultiColumnList();
    bool isShowingMultiColumnList() const { return m_multiColumn; }

    DLListDetailView *currentListDetailView() const;
    DLListDetailView *currentView() const { return currentListDetailView(); }
    QTabBar *viewModeControl() const { return m_viewMode; }
    QLineEdit *searchField() const { return m_search; }

    DLTabViewSlideoverContainer *slideoverContainer() const override;
    void setSlideoverContainer(DLTabViewSlideoverContainer *container) override;

private:
    void showListDetailView(bool multiColumn);

    DLDocument *m_document = nullptr;
    QVariantMap m_configuration;
    QTabBar *m_viewMode = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_newButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPointer<DLListDetailView> m_single;
    QPointer<DLListDetailView> m_multi;
    QPointer<DLListDetailView> m_current;
    QPointer<QWidget> m_slideover; // a DLTabViewSlideoverContainer
    bool m_multiColumn = false;
    bool m_setUp = false;
};
