#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class DLDetailEditView;
class DLDocument;
class DLObjectTabView;
class DLPObject;
class DLRecordListModel;
class QAbstractItemView;
class QMenu;
class QSortFilterProxyModel;

// A list of the records of one entity beside their detail area: the object tab view with
// the host's detail form first and the tabs plug-ins registered for the entity after it.
// Edits in the form are saved at once. The single- and multi-column variants differ only
// in their list.
class DLListDetailView : public QWidget
{
    Q_OBJECT
public:
    // The identifier of the host's own detail tab.
    static constexpr const char *DetailsTabIdentifier = "DLDetailsTab";

    explicit DLListDetailView(QWidget *parent = nullptr);
    ~DLListDetailView() override;

    // Builds the view for the entity's records of the document (once).
    void setupWithDocument(DLDocument *document, const QString &entityName);
    DLDocument *document() const { return m_document; }
    QString entityName() const { return m_entityName; }

    // The records selected in the list, in list order.
    virtual QList<std::shared_ptr<DLPObject>> selectedObjects() const;
    // The menu manager's actions for the selected records (host class "GW" + entity name),
    // each enabled as it validates and sent to its target when chosen; empty when none
    // applies. The caller shows it; it deletes itself when closed.
    QMenu *menuItemActionsMenu(QWidget *parent) const;
    // The record in the detail area.
    std::shared_ptr<DLPObject> displayedObject() const { return m_displayed; }
    // Selects the record (fetching again when the list does not have it); false when it is
    // not a record of this list.
    bool selectObject(const std::shared_ptr<DLPObject> &record);

    void reloadData();
    // Shows only the records whose name contains the text.
    void setFilterText(const QString &text);

    // A new record, saved, selected, its first field ready for typing; nullptr when the
    // save failed (the user was told).
    std::shared_ptr<DLPObject> createNewObject();
    // Asks, then deletes the selected records; false when nothing was deleted.
    bool deleteSelectedObjects();

    DLObjectTabView *tabView() const { return m_tabView; }
    DLDetailEditView *detailEditView() const { return m_detail; }
    DLRecordListModel *listModel() const { return m_model; }
    QAbstractItemView *listView() const { return m_listView; }

    // The list columns the host shows for an entity.
    static QVariantList listColumnsForEntityName(const QString &entityName);

signals:
    void selectionDidChange();

protected:
    // The list widget of the variant, over `model`.
    virtual QAbstractItemView *createListView(QSortFilterProxyModel *model) = 0;
    // How wide the list starts, beside the detail area.
    virtual int preferredListWidth() const { return 260; }

private:
    void showRecord(const std::shared_ptr<DLPObject> &record);
    void onRecordEdited(const std::shared_ptr<DLPObject> &record);

    DLDocument *m_document = nullptr;
    QString m_entityName;
    DLRecordListModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QAbstractItemView *m_listView = nullptr;
    DLObjectTabView *m_tabView = nullptr;
    DLDetailEditView *m_detail = nullptr;
    std::shared_ptr<DLPObject> m_displayed;
};
