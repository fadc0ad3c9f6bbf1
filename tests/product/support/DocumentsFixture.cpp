#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "ProductTestSupport.h"


void DocumentsFixture::SetUp()
{
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    plugin = makePlugin();
    db = std::make_unique<TestDatabase>();
    plugin->setObjectContext(&db->context());
}

void DocumentsFixture::TearDown()
{
    plugin->setObjectContext(nullptr);
    plugin.reset();
    db.reset();
    QLocale::setDefault(m_savedLocale);
}

std::shared_ptr<GWEstimate> DocumentsFixture::newEstimate(bool onOpportunity, const QString &name)
{
    auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setCreateDate(at(2026, 3, 2));
    if (!name.isNull())
        estimate->setName(name);
    if (onOpportunity)
        estimate->setOpportunity(db->opportunity);
    EXPECT_TRUE(save());
    return estimate;
}

int DocumentsFixture::dataRowCount(const GWEstimate &estimate) const
{
    return int(GWConnectorMap::getConnectorMapsFromArray(estimate.connectorMaps(), QStringLiteral("ZVBR"),
                                                         QStringLiteral("ZVBR"), QStringLiteral("Estimate"))
                   .size());
}

bool DocumentsFixture::save()
{
    QString error;
    const bool saved = db->context().saveChanges(&error);
    EXPECT_TRUE(saved) << error.toStdString();
    return saved;
}
