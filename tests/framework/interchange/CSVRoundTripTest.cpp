#include "NSArray+CHCSVAdditions.h"
#include "ZVBRCSVWriter.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <random>

namespace {

// Pieces that stress the quoting: quotes, delimiters, every newline kind, spaces, characters
// outside the Basic Multilingual Plane, and the characters other options give meaning to.
const QString Pieces[] = {
    QStringLiteral("a"),        QStringLiteral("Zed"),      QStringLiteral("\""),
    QStringLiteral("\"\""),     QStringLiteral(","),        QStringLiteral(";"),
    QStringLiteral("\t"),       QStringLiteral("|"),        QStringLiteral("\n"),
    QStringLiteral("\r"),       QStringLiteral("\r\n"),     QStringLiteral("\v"),
    QStringLiteral("\f"),       QString(QChar(0x85)),       QString(QChar(0x2028)),
    QString(QChar(0x2029)),     QStringLiteral(" "),        QString(QChar(0x3000)),
    QStringLiteral("#"),        QStringLiteral("="),        QStringLiteral("\\"),
    QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\u00E9"),
    QString::fromUtf16(u"\u4E2D\u6587"), QStringLiteral("0"), QString(QChar(0xFEFF)),
};

QString randomField(std::mt19937 &random)
{
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<int> piece(0, int(std::size(Pieces)) - 1);
    QString field;
    for (int n = length(random); n > 0; --n)
        field += Pieces[piece(random)];
    return field;
}

} // namespace

TEST(CSVRoundTrip, WrittenFieldsReadBackUnchanged)
{
    struct Setting
    {
        const char *encoding;
        char16_t delimiter;
    };
    const Setting settings[] = {
        {"UTF-8", u','}, {"UTF-8", u';'}, {"UTF-8", u'\t'}, {"UTF-16", u'|'},
        {"UTF-32", u','}, {"UTF-8", u' '},
    };
    std::mt19937 random(20240611);
    for (const Setting &setting : settings) {
        for (int round = 0; round < 40; ++round) {
            QList<QStringList> rows;
            std::uniform_int_distribution<int> rowCount(1, 30), fieldCount(1, 6);
            for (int r = rowCount(random); r > 0; --r) {
                QStringList row;
                for (int f = fieldCount(random); f > 0; --f)
                    row << randomField(random);
                rows << row;
            }

            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                ZVBRCSVWriter writer(&buffer, setting.encoding, setting.delimiter);
                for (const QStringList &row : rows)
                    ASSERT_TRUE(writer.writeLineOfFields(row));
                ASSERT_TRUE(writer.closeStream());
            }
            const QByteArray bytes = buffer.data();
            QBuffer input;
            input.setData(bytes);
            ZVBRCSVError error;
            const auto lines
                = CHCSVParserParse(&input, ZVBRCSVParser::SanitizesFields, setting.delimiter, &error);
            const std::string name = std::string(setting.encoding) + " delimiter "
                + QString(QChar(setting.delimiter)).toStdString() + " round "
                + std::to_string(round);
            ASSERT_TRUE(lines.has_value()) << name << ": " << error.describe().toStdString();
            ASSERT_EQ(lines->size(), rows.size()) << name;
            for (qsizetype r = 0; r < rows.size(); ++r)
                ASSERT_EQ(lines->at(r).toStringList(), rows[r]) << name << " row " << r;
        }
    }
}
