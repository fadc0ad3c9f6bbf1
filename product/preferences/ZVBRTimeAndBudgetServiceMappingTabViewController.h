#pragma once

#include "ViewController.h"

#include <QList>
#include <QVariantMap>
#include <memory>

class QTableView;
class ZVBRColumnTableModel;
class ZVBRProductService;

// One tab of the service-mapping panel: a table of rows (users or categories), each with a
// pop-up of "None", a separator and the services, kept in a working copy of one host
// defaults dictionary (row ID as decimal text → service ID) that is written back whole when
// the tab's view disappears. Subclasses name the rows and the dictionary.
class ZVBRTimeAndBudgetServiceMappingTabViewController : public ViewController
{
    Q_OBJECT
public:
    struct Row
    {
        QVariant rowID;
        QString name;
    };

    ~ZVBRTimeAndBudgetServiceMappingTabViewController() override;

    const QList<std::shared_ptr<ZVBRProductService>> &services() const { return m_services; }
    const QList<Row> &rows() const { return m_rows; }
    const QVariantMap &preferenceData() const { return m_preferenceData; }
    QTableView *tableView();

    // The pop-up index of a row's mapping: none without an entry, 0 ("None") for a service
    // no longer listed, else the service's position + 2 (after "None" and the separator).
    std::optional<int> serviceIndexForRow(int row) const;
    // Below 2 removes the row's entry; otherwise maps the row to services()[index - 2].
    void setServiceIndexForRow(int index, int row);
    // The pop-up's titles in order ("" for the separator).
    QStringList popUpTitles() const;

protected:
    explicit ZVBRTimeAndBudgetServiceMappingTabViewController(const QString &defaultsKey);
    virtual QList<Row> loadRows() const = 0;
    // Rows of the host options cache's category list under the key, by name.
    static QList<Row> categoryRows(const QString &optionsKey);

    void viewDidLoad() override;
    void viewDidDisappear() override;

private:
    QString m_defaultsKey;
    QList<std::shared_ptr<ZVBRProductService>> m_services;
    QList<Row> m_rows;
    QVariantMap m_preferenceData;
    QVariantMap m_loadedData; // as read, to write only what changed here
    ZVBRColumnTableModel *m_model = nullptr;
};
