#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

// A plain value kept for stored data that names it; consolidation itself lives on ZVBRTax.
struct ZVBRConsolidatedTax
{
    std::optional<qint64> consolidatedTaxID;
    QString name;
    QVariantList taxes;
    bool active = true;
};
