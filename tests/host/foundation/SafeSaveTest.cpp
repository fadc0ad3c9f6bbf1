#include "FileSizeLimit.h"
#include "PropertyList.h"
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The ways a file is written whole: the helper itself, a caller's own save file committed
// through it, and the property-list writer that uses it.
struct Writer
{
    const char *name;
    std::function<bool(const QString &path, const QByteArray &bytes, QString *error)> write;
};

const Writer writers[] = {
    {"writeFile", [](const QString &path, const QByteArray &bytes, QString *error) {
         return SafeSave::writeFile(path, bytes, error);
     }},
    {"commit", [](const QString &path, const QByteArray &bytes, QString *error) {
         // As the CSV writer writes: a line at a time, each write checked.
         QSaveFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return false;
         for (qsizetype at = 0; at < bytes.size(); at += 100) {
             const QByteArray line = bytes.mid(at, 100);
             if (file.write(line) != line.size()) {
                 *error = file.errorString();
                 return false;
             }
         }
         return SafeSave::commit(file, error);
     }},
    {"PropertyList", [](const QString &path, const QByteArray &bytes, QString *error) {
         return PropertyList::writeFile(QString::fromLatin1(bytes), path, error);
     }},
};

} // namespace

// Under a 4 KiB file-size limit, as on a full disk: a file that fits is written; one that does
// not, whether its last bytes wait in a buffer (5,000) or its writes fail on the way (20,000),
// leaves the file that was there byte for byte and says why. A save file's commit alone used to
// put the first 4,096 bytes in place of the old file and report success.
TEST(SafeSave, AFileIsReplacedWholeOrNotAtAll)
{
    const QByteArray old = QByteArray("the file that was there\n").repeated(10);
    for (const Writer &writer : writers) {
        for (const int size : {3000, 5000, 20000}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(size) + " bytes");
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("file"));
            ASSERT_TRUE(TestSupport::placeFile(path, old));
            const QByteArray bytes(size, 'x');
            QString error;
            bool written = false;
            {
                FileSizeLimit limit(4096);
                ASSERT_TRUE(limit.isActive());
                written = writer.write(path, bytes, &error);
            }
            if (size < 4096) {
                EXPECT_TRUE(written) << error.toStdString();
                EXPECT_TRUE(TestSupport::fileBytes(path).contains(bytes));
            } else {
                EXPECT_FALSE(written);
                EXPECT_EQ(TestSupport::fileBytes(path), old);
                EXPECT_FALSE(error.isEmpty());
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("file")})
                << "no save file left behind";
        }
    }
}

TEST(SafeSave, AFolderThatIsNotThereIsAnError)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(SafeSave::writeFile(dir.filePath(QStringLiteral("missing/file")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
