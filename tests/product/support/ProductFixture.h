#pragma once

#include "Decimal.h"
#include "TestDatabase.h"
#include "ZVDayliteBidrell.h"

#include <QLocale>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "ScriptedInteraction.h"
class ZVBRProductService;
class GWProductService;
class GWLineItem;

Decimal D(const char *text);

// The sample database signed in, the principal plug-in over it, the locale English
// (Australia) so that the primary currency is AUD, and alerts answered by a script.
class ProductFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new saved host product (type 2) with that name, and its wrapper.
    std::shared_ptr<ZVBRProductService> makeProduct(const QString &name, qint64 typeCode = 2);
    std::shared_ptr<ZVBRProductService> wrap(const std::shared_ptr<GWProductService> &product);
    // The stored data dictionary of a product's row, as another reader would see it.
    QVariantMap storedData(const ZVBRProductService &product) const;
    void setPreference(const QString &key, const QVariant &value);
    void enableStockControl(bool enabled = true);
    bool save();
    // A line of the product on a new document of the type (none: a line on no document),
    // with these values written into the line's data (fulfilledQuantity, warehouseID...).
    std::shared_ptr<GWLineItem> addLine(const std::shared_ptr<GWProductService> &product,
                                        std::optional<unsigned> documentType, const char *units,
                                        const QVariantMap &data);

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZVDayliteBidrell> plugin;
    std::unique_ptr<ScriptedInteraction> interaction;

private:
    QLocale m_savedLocale;
};
