#pragma once

#include "ProductFixture.h"

#include "ZVBRLumafenHelper.h"
#include "ZVBRProductService.h"

#include <QVariant>
#include <memory>

// The product fixture with what the window-quoting tests set up: services bought at a cost,
// and the module's preference values.
class LumafenFixture : public ProductFixture
{
protected:
    std::shared_ptr<ZVBRProductService> costed(const QString &name, const char *cost,
                                               qint64 typeCode = 1)
    {
        auto product = makeProduct(name, typeCode);
        product->setBuyPrice(D(cost));
        EXPECT_TRUE(save());
        return product;
    }
    void setSetting(const char *key, const QVariant &value)
    {
        QVariantMap settings = ZVBRLumafenHelper::lumafenPreferenceData();
        settings.insert(QString::fromLatin1(key), value);
        ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData(settings));
    }
};
