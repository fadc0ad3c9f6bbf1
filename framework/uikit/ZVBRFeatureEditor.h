#pragma once

#include "ZVBRDialogController.h"

class QStandardItemModel;
class QTableView;
class ZVBRFeature;
class ZVBRFeatureUserTableModel;

// Lets an administrator switch any registered feature for all users or single users.
class ZVBRFeatureEditor : public ZVBRDialogController
{
    Q_OBJECT
public:
    ZVBRFeatureEditor();
    static std::shared_ptr<ZVBRFeatureEditor> featureEditor();
    // Shows the editor as a window.
    void show();

    QTableView *featureTable();
    QTableView *userTable();
    ZVBRFeatureUserTableModel *userModel() const { return m_userModel; }
    // Makes the feature in that row of the feature table the current one.
    void selectFeatureAtRow(int row);
    ZVBRFeature *currentFeature() const;

protected:
    void windowDidLoad() override;

private:
    QStandardItemModel *m_featureModel = nullptr;
    ZVBRFeatureUserTableModel *m_userModel = nullptr;
    QStringList m_featureIDs;
};
