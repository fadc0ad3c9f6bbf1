#include "ZVBRCSVUTF8Decoder.h"
#include "ZVBRTextDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Decoded
{
    std::u16string text;
    bool ok = true;
    qint64 badOffset = -1; // from the start of the whole input
};

// Feeds the bytes in blocks cut at `cuts`, as the parser does, into either decoder.
template<typename Decoder>
Decoded decodeInBlocks(Decoder &decoder, const QByteArray &bytes, const std::vector<qsizetype> &cuts)
{
    Decoded result;
    qsizetype start = 0;
    std::vector<qsizetype> ends = cuts;
    ends.push_back(bytes.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const qsizetype end = std::max(start, std::min(ends[i], bytes.size()));
        qsizetype bad = 0;
        const bool last = i + 1 == ends.size();
        if (!decoder.decode(QByteArrayView(bytes.constData() + start, end - start), last, result.text, &bad)) {
            result.ok = false;
            result.badOffset = start + bad;
            return result;
        }
        start = end;
    }
    return result;
}

} // namespace

TEST(CSVUTF8Decoder, AgreesWithICUOnGoodAndBadBytesCutAnywhere)
{
    // Pieces of valid text of every length, and the ill-formed kinds: a stray continuation
    // byte, overlong forms, encoded surrogates, code points past U+10FFFF, bytes never used,
    // sequences cut short.
    const QByteArray pieces[] = {
        "a", "xyz,0123456789abcdefghij", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xC2\x80", "\x7F",
        "\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
        "\xED\xBF\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98",
    };
    constexpr int BadFrom = 9;
    std::mt19937 random(33);
    for (int round = 0; round < 4000; ++round) {
        QByteArray input;
        const int count = 1 + int(random() % 40);
        const bool withBad = round % 2 == 1;
        for (int i = 0; i < count; ++i) {
            const auto choice = random() % std::size(pieces);
            input += pieces[withBad ? choice : choice % BadFrom];
        }
        std::vector<qsizetype> cuts;
        for (int c = int(random() % 4); c > 0; --c)
            cuts.push_back(qsizetype(random() % (input.size() + 1)));
        std::sort(cuts.begin(), cuts.end());

        ZVBRCSVUTF8Decoder ours;
        ZVBRTextDecoder icu(QByteArrayLiteral("UTF-8"));
        const Decoded got = decodeInBlocks(ours, input, cuts);
        const Decoded expected = decodeInBlocks(icu, input, cuts);
        const std::string name = "input " + input.toHex(' ').toStdString();
        ASSERT_EQ(got.ok, expected.ok) << name;
        ASSERT_EQ(got.badOffset, expected.badOffset) << name;
        ASSERT_TRUE(got.text == expected.text) << name;
        if (got.ok) {
            EXPECT_EQ(ours.pendingBytes(), 0) << name;
        }
    }
}

TEST(CSVUTF8Decoder, HoldsBackACharacterCutAtTheEndOfABlock)
{
    ZVBRCSVUTF8Decoder decoder;
    std::u16string text;
    qsizetype bad = 0;
    ASSERT_TRUE(decoder.decode("ab\xF0\x9F", false, text, &bad));
    EXPECT_EQ(text, u"ab");
    EXPECT_EQ(decoder.pendingBytes(), 2);
    ASSERT_TRUE(decoder.decode("\x98", false, text, &bad));
    EXPECT_EQ(decoder.pendingBytes(), 3);
    ASSERT_TRUE(decoder.decode("\x80!", true, text, &bad));
    EXPECT_EQ(text, u"ab\U0001F600!");
    EXPECT_EQ(decoder.pendingBytes(), 0);

    // The held bytes, then a byte that does not continue them: the fault is where they began.
    ZVBRCSVUTF8Decoder broken;
    text.clear();
    ASSERT_TRUE(broken.decode("x\xE2\x82", false, text, &bad));
    EXPECT_FALSE(broken.decode("y", false, text, &bad));
    EXPECT_EQ(bad, -2);
    EXPECT_EQ(text, u"x");
}
