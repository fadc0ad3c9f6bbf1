// Users importing one supplier's price list at once, each in a process of their own: a product
// the file names by its unique key is made once between them, and every user's prices land.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWProductService.h"
#include "NSArray+CHCSVAdditions.h"
#include "ZVBRProductImporter.h"
#include "ZVBRProductService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using SharedProductImport = SharedDatabaseFixture;

// Number of user processes the parent starts; it also bounds the loop that checks which user's
// price a product kept.
constexpr int Users = 4;
// Rows per file and per round. Each round uses a fresh block of keys, round * Products + n, so
// round 1 covers IMP-30 to IMP-59.
constexpr int Products = 30;

QString sku(int n)
{
    // For example, sku(7) gives "IMP-7".
    return QStringLiteral("IMP-%1").arg(n);
}

} // namespace

TEST_F(SharedProductImport, UsersImportingOneFileAtOnceMakeEachProductOnce)
{
    const int Rounds = UserProcesses::rounds(3);
    // The same test body runs in the parent and in each user process. User processes take this
    // branch and return before the parent's checks.
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        for (int round = 0; round < Rounds; ++round) {
            // Each user's own copy of the list: the same products, this user's price.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("prices.csv"));
            QByteArray content = "SKU,Name,Cost\n";
            // Each product gets whole part 10 + n and this user's index as the fraction. For row
            // 3, user 2 writes "13.2", so the stored price shows which user's row was kept.
            for (int n = 0; n < Products; ++n)
                content += QStringLiteral("%1,Profil %2 – Süd,%3.%4\n")
                               .arg(sku(round * Products + n))
                               .arg(n)
                               .arg(10 + n)
                               .arg(user)
                               .toUtf8();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            ZVBRCSVReadResult read = zvbrReadContentsOfDelimitedURL(
                QUrl::fromLocalFile(path), ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields, u',');
            ASSERT_FALSE(read.error);
            // The header line becomes the keys, so only the Products data rows are counted.
            ASSERT_EQ(read.records.size(), Products);

            ZVBRProductImporter importer;
            importer.setSourceKeys({QStringLiteral("SKU"), QStringLiteral("Name"), QStringLiteral("Cost")});
            const auto index = [](const char *key) { return ZVBRProductImporter::indexOfAttributeKey(QString::fromLatin1(key)); };
            // Column 0 maps to the product's sku and is marked the unique key. A row whose sku is
            // already stored is then matched to that product rather than made again.
            ASSERT_TRUE(importer.setMappingValue(0, QStringLiteral("attributeIndex"), index("sku")));
            ASSERT_TRUE(importer.setMappingValue(0, QStringLiteral("isUniqueKey"), 1));
            ASSERT_TRUE(importer.setMappingValue(1, QStringLiteral("attributeIndex"), index("name")));
            ASSERT_TRUE(importer.setMappingValue(2, QStringLiteral("attributeIndex"), index("buyPrice")));
            // Lets rows whose key matches no stored product create one.
            importer.setCreatesNewProducts(true);

            // Each round waits at its own meeting name, so the users start that round's import
            // together.
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("import %1").arg(round)));
            // In slices, as the dialog imports, so that the users' runs interleave.
            ZVBRProductImporter::Result result;
            // Six slices of five records each: [0,5), [5,10) and so on up to [25,30). All of them
            // add into the one result.
            for (int from = 0; from < Products; from += 5)
                importer.importRecords(read.records, from, from + 5, result);
            importer.finishRun();
            EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
            // Each record counts once, as created by this user or as updated when another user
            // made it first.
            EXPECT_EQ(result.created + result.updated, Products);
        }
        return;
    }
    // The parent starts the users on the shared store and requires that none failed before it
    // checks the store.
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    for (int n = 0; n < Rounds * Products; ++n) {
        const auto found = context().objects<GWProductService>(QStringLiteral("ProductService"), QStringLiteral("sku == $sku"),
                                                               {{QStringLiteral("sku"), sku(n)}});
        // Two users each creating the product would show here as two matches.
        ASSERT_EQ(found.size(), 1) << sku(n).toStdString();
        // One of the users' prices, whole: no user's import is half in.
        const auto product = ZVBRProductService::initWithProductService(found.first());
        ASSERT_TRUE(product);
        const QString price = product->buyPrice().toString();
        // n % Products recovers the row within its round. For example, n = 33 is round 1, row 3,
        // so the whole part is 13.
        const int whole = 10 + n % Products;
        bool aUsersPrice = false;
        // The stored price must equal one of "13.0" to "13.3" exactly, that is, one user's whole
        // value.
        for (int user = 0; user < Users; ++user)
            aUsersPrice = aUsersPrice || product->buyPrice() == Decimal::fromString(QStringLiteral("%1.%2").arg(whole).arg(user)).value();
        EXPECT_TRUE(aUsersPrice) << sku(n).toStdString() << " " << price.toStdString();
    }
}
