#pragma once

#include "ZVBRRecordListPreferencePanel.h"
#include "ZVBRLocation.h"

// The "Locations" panel: the active trading locations, added and edited in the location
// dialog, made inactive with remove, reordered by dragging.
class ZVBRLocationsPreferencePanel : public ZVBRRecordListPreferencePanel<ZVBRLocation>
{
    Q_OBJECT
public:
    ZVBRLocationsPreferencePanel();
    ~ZVBRLocationsPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Locations"); }

protected:
    QList<RecordPtr> activeRecords() const override;
    QString dragType() const override { return QStringLiteral("ZVBRLocation"); }
    QList<Column> columns() const override;
    std::shared_ptr<ZVBRDialogController> makeEditDialog(const RecordPtr &record) override;
};
