#pragma once

#include <QAbstractTableModel>
#include <memory>

class GWUser;
class ZVBRFeature;

// The users of the feature editor: a first row standing for all users, then the
// database's active users; the "active" column switches the current feature for that row.
class ZVBRFeatureUserTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { UserColumn = 0, ActiveColumn = 1 };

    explicit ZVBRFeatureUserTableModel(QObject *parent = nullptr);

    // Reloads the user list from the signed-in database.
    void reloadUsers();
    void setCurrentFeature(ZVBRFeature *feature);
    ZVBRFeature *currentFeature() const { return m_feature; }
    // nullptr for the all-users row.
    std::shared_ptr<GWUser> userAtRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QList<std::shared_ptr<GWUser>> m_users; // first entry null: all users
    ZVBRFeature *m_feature = nullptr;
};
