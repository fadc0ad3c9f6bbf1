#pragma once

#include "DLQuickSearchQueryItem.h"

#include <QList>
#include <QWidget>
#include <memory>

class DLPObject;
class DLPObjectContext;
class QLineEdit;
class QTreeWidget;

// The host's quick-search results: the records of each query item whose name contains the
// search string, grouped under the item's title. The first hit is selected after a search.
class DLQuickSearchView : public QWidget
{
    Q_OBJECT
public:
    explicit DLQuickSearchView(QWidget *parent = nullptr);
    ~DLQuickSearchView() override;

    DLPObjectContext *objectContext() const { return m_objectContext; }
    void setObjectContext(DLPObjectContext *objectContext);
    // The view's own search bar (for use without a field of the caller's).
    void setSearchBarHidden(bool hidden);
    bool isSearchBarHidden() const;

    QList<DLQuickSearchQueryItem> queryItems() const { return m_queryItems; }
    void setQueryItems(const QList<DLQuickSearchQueryItem> &items);

    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &text);

    QList<std::shared_ptr<DLPObject>> results() const { return m_results; }
    std::shared_ptr<DLPObject> selectedObject() const;
    void selectNextRow();
    void selectPreviousRow();
    QTreeWidget *resultsTable() const { return m_table; }

signals:
    // A hit was double-clicked.
    void didDoubleClickTable();

private:
    void reload();
    void selectRow(int row);
    int selectedRow() const;

    DLPObjectContext *m_objectContext = nullptr;
    QList<DLQuickSearchQueryItem> m_queryItems;
    QString m_searchString;
    QList<std::shared_ptr<DLPObject>> m_results;
    QLineEdit *m_searchBar = nullptr;
    QTreeWidget *m_table = nullptr;
};
