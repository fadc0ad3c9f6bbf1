/*
 * Lists users for one feature. Row 0 stands for all users: a null pointer shown as "All". The
 * following rows are the active users from the options cache. With no current feature the model
 * has no rows. Checking the Active column calls the feature's setActive for that row's user,
 * reports a refused save and then refreshes every check box.
 */
#include "ZVBRFeatureUserTableModel.h"

#include "DLPObjectContext.h"
#include "DLPOptionsCache.h"
#include "GWUser.h"
#include "ZVBRFeature.h"
#include "ZVBRHelper.h"
#include "ZVBRRefusedSave.h"

namespace {
const QString kAll = QStringLiteral("All");
}

ZVBRFeatureUserTableModel::ZVBRFeatureUserTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The users are loaded only here; reloadUsers must be called again to pick up later changes.
    reloadUsers();
}

void ZVBRFeatureUserTableModel::reloadUsers()
{
    beginResetModel();
    // The list starts from just the all-users entry, so row 0 exists even without an object
    // context.
    m_users = {nullptr};
    if (DLPObjectContext *context = ZVBRHelper::objectContext()) {
        for (const auto &object : context->optionsCache().objectsForKey(QStringLiteral("activeUsers"))) {
            // Cached objects that are not GWUser are skipped.
            if (auto user = std::dynamic_pointer_cast<GWUser>(object))
                m_users.append(user);
        }
    }
    endResetModel();
}

void ZVBRFeatureUserTableModel::setCurrentFeature(ZVBRFeature *feature)
{
    // A reset is needed because rowCount depends on m_feature: going from no feature to one adds
    // every row at once.
    beginResetModel();
    m_feature = feature;
    endResetModel();
}

std::shared_ptr<GWUser> ZVBRFeatureUserTableModel::userAtRow(int row) const
{
    // An out-of-range row also returns nullptr, the same value as the all-users row.
    return row >= 0 && row < m_users.size() ? m_users.at(row) : nullptr;
}

int ZVBRFeatureUserTableModel::rowCount(const QModelIndex &parent) const
{
    // Rows only while a feature is chosen.
    return parent.isValid() || !m_feature ? 0 : int(m_users.size());
}

int ZVBRFeatureUserTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ZVBRFeatureUserTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_feature || index.row() >= m_users.size())
        return {};
    const auto user = m_users.at(index.row());
    // A null user is the all-users row and is shown as "All".
    const QString name = user ? user->name() : kAll;
    if (index.column() == UserColumn && role == Qt::DisplayRole)
        return name;
    // The Active column shows the user's name beside the box. The box state comes from
    // isActiveForUser, which gets null for the all-users row.
    if (index.column() == ActiveColumn) {
        if (role == Qt::CheckStateRole)
            return m_feature->isActiveForUser(user) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return name;
    }
    return {};
}

QVariant ZVBRFeatureUserTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Every section other than UserColumn is labelled "Active".
    return section == UserColumn ? QStringLiteral("User") : QStringLiteral("Active");
}

Qt::ItemFlags ZVBRFeatureUserTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the Active column gets a check box; both columns keep the base flags.
    if (index.column() == ActiveColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool ZVBRFeatureUserTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_feature || index.column() != ActiveColumn || role != Qt::CheckStateRole)
        return false;
    // Only a full Qt::Checked means on; a partial state counts as off.
    const bool active = value.toInt() == Qt::Checked;
    // A refused save is reported, but dataChanged below is still emitted, so the boxes show the
    // state that was actually stored again.
    const bool done = m_feature->setActive(active, userAtRow(index.row()));
    if (!done)
        zvbrTellRefusedSave(QStringLiteral("The feature switch could not be saved."));
    // Every row may change (the all-users row counts for everyone): every box is read again.
    // The rows stay, and so do the table's current cell and selection, so that the next key
    // (Space again, an arrow) acts where the user is rather than nowhere.
    if (!m_users.isEmpty())
        emit dataChanged(this->index(0, ActiveColumn), this->index(int(m_users.size()) - 1, ActiveColumn),
                         {Qt::CheckStateRole, Qt::DisplayRole});
    return done;
}
