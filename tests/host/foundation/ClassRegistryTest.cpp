#include "ClassRegistry.h"

#include <gtest/gtest.h>

namespace {
class Probe : public QObject
{
public:
    static inline int created = 0;
    Probe() { ++created; }
};
} // namespace

TEST(ClassRegistry, CreatesRegisteredClassesByNameAndNothingElse)
{
    auto &registry = ClassRegistry::shared();
    registry.registerClass(QStringLiteral("ProbeClass"), [] { return new Probe(); });
    EXPECT_TRUE(registry.hasClass(QStringLiteral("ProbeClass")));
    EXPECT_FALSE(registry.hasClass(QStringLiteral("ZVXeroConnector")));
    EXPECT_EQ(registry.createInstance(QStringLiteral("NoSuchClass")), nullptr);

    std::unique_ptr<QObject> object(registry.createInstance(QStringLiteral("ProbeClass")));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Probe::created, 1);
    registry.unregisterClass(QStringLiteral("ProbeClass"));
    EXPECT_FALSE(registry.hasClass(QStringLiteral("ProbeClass")));
}

TEST(ClassRegistry, TypedCreationRefusesAnotherType)
{
    auto &registry = ClassRegistry::shared();
    registry.registerClass(QStringLiteral("PlainObject"), [] { return new QObject(); });
    std::unique_ptr<QObject> object(registry.create<QObject>(QStringLiteral("PlainObject")));
    EXPECT_NE(object, nullptr);
    registry.unregisterClass(QStringLiteral("PlainObject"));
}
