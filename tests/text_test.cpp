// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/text.h"

#include "core/text/case_rules.h"
#include "core/text/names.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Both texts end at their terminating zero, so a case can hold a lone surrogate or an empty text
// but no zero unit inside.
struct TextCase {
    const char16_t* input;
    const char16_t* expected;
};

// Called without a length, fromUtf16 reads up to the terminating zero; u"" gives an empty text.
QString Q(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Length never changes in these tables: each unit becomes one unit or stays, which is why ß does
// not become SS.
TEST(CaseConversion, UpperAndLowerMapOneUnitToOneUnit) {
    // µ (U+00B5) shows the rule for images: its capital is U+039C, whose small form is U+03BC and
    // not U+00B5, so it is kept. In the surrogate case the x also ends the hex escape; a letter
    // from a to f there would be read as part of it.
    const TextCase upper[] = {
        {u"", u""},
        {u"notes.txt", u"NOTES.TXT"},
        {u"åsa öberg ÿ", u"ÅSA ÖBERG Ÿ"},
        {u"straße", u"STRAßE"},    // ß has no single upper-case unit
        {u"µ ſ ı ς", u"µ ſ ı ς"},  // images that do not map back keep their form
        {u"123-_.()", u"123-_.()"},
        {u"\xD83D\xDE00x", u"\xD83D\xDE00X"},  // surrogates are left alone
    };
    for (const auto& c : upper)
        EXPECT_EQ(Q(c.expected), UpperText(Q(c.input))) << Q(c.input).toStdString();

    // The last Σ becomes σ and not the final form ς, because a unit is mapped without regard to
    // its place in the word.
    const TextCase lower[] = {
        {u"", u""},       {u"NOTES.TXT", u"notes.txt"}, {u"ÅSA ÖBERG Ÿ", u"åsa öberg ÿ"},
        {u"İ K", u"İ k"},  // dotted capital I and the Kelvin sign keep their form
        {u"ΣΑΣ", u"σασ"},
    };
    for (const auto& c : lower)
        EXPECT_EQ(Q(c.expected), LowerText(Q(c.input))) << Q(c.input).toStdString();
}

TEST(CaseConversion, TheCaselessBlocksHaveNoCaseInTheUnicodeTables) {
    int caseless = 0;
    // The counter is wider than the 16-bit unit it feeds: a char16_t would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        const auto u = static_cast<char16_t>(unit);
        if (!InCaselessBlock(u)) continue;
        ++caseless;
        // ASSERT stops at the first unit with a case, where EXPECT could report thousands of them.
        ASSERT_EQ(u, QChar::toUpper(u)) << std::hex << static_cast<unsigned>(unit);
        ASSERT_EQ(u, QChar::toLower(u)) << std::hex << static_cast<unsigned>(unit);
        ASSERT_EQ(u, QChar::toTitleCase(u)) << std::hex << static_cast<unsigned>(unit);
    }
    // The widths of three ranges, upper ends left out: 6592 + 20992 + 19712 = 47296. The loop
    // alone would still pass if a block shrank; this count would not.
    EXPECT_EQ(0x4DC0 - 0x3400 + 0xA000 - 0x4E00 + 0xF900 - 0xAC00, caseless);
    EXPECT_FALSE(InCaselessBlock(u'A'));
    EXPECT_FALSE(InCaselessBlock(u'\uFF21'));  // fullwidth A, after the private use area
}

// Holds because UpperText leaves alone what would not come back. With plain mappings ſ would go to
// S and then to s, while LowerText alone keeps ſ.
TEST(CaseConversion, UpperThenLowerGivesTheLowerForm) {
    const QString names = Q(u"µicro ſpace ıdle finalς ǅ ǈ ǋ ß ﬁ ÿ");
    EXPECT_EQ(LowerText(names), LowerText(UpperText(names)));
}

TEST(CaseConversion, ProperCaseCapitalisesAfterEachSeparator) {
    // The apostrophe is not in this list, so "o'neil" gets one capital only. In "2nd" the digit
    // takes the place after the separator, and the n stays small.
    const QString separators = QStringLiteral(" .-_,\\()");
    const TextCase cases[] = {
        {u"", u""},
        {u"my file-name (copy)", u"My File-Name (Copy)"},
        {u"HELLO WORLD.TXT", u"Hello World.Txt"},
        {u"c:\\data\\old_files\\", u"C:\\Data\\Old_Files\\"},
        {u"o'neil 2nd try", u"O'neil 2nd Try"},
        {u"ÅSA ÖBERG", u"Åsa Öberg"},
        {u"a,b..c", u"A,B..C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Q(c.expected), ProperCase(Q(c.input), separators)) << Q(c.input).toStdString();
    }
    // The native separator is among the word separators of the Correct mode.
    EXPECT_EQ(QStringLiteral("/Home/Old Stuff/"),
              ProperCase(QStringLiteral("/home/old stuff/"), kWordSeparators));
    // An empty separator list capitalises every letter, not just the first, so a caller whose list
    // may be empty must expect this.
    EXPECT_EQ(QStringLiteral("ABC"), ProperCase(QStringLiteral("abc"), QString()));
}

// A name's bytes on disk are its UTF-8, whatever the buffer held before and whichever
// characters it has: one, two, three or four bytes each, and a lone surrogate as Qt
// writes it.
TEST(NameBytes, EncodeNameIntoGivesTheUtf8OfTheName) {
    // U+07FF is the last character of two bytes and U+0800 the first of three. The lone surrogates
    // stand once before other characters and once at the very end, where no unit follows to look
    // at.
    const QString names[] = {
        QString(),
        QStringLiteral("IMG_0001.JPG"),
        QString::fromUtf8("Bröllop-000004.jpeg"),
        QString::fromUtf8("\u00ff\u0100\u07ff\u0800"),
        QString::fromUtf8("写真 \uffff\ue000.png"),
        QString::fromUtf8("\U0001F600 smile"),
        QString(QChar(0xD800)) + QStringLiteral("lone"),
        QStringLiteral("end") + QChar(0xDC00),
    };
    // One buffer serves the whole loop, so it must shrink as well as grow: from 44 bytes to 0 for
    // the empty name, then to 12, to 20 and back to 9.
    QByteArray bytes = QByteArrayLiteral("left over from a longer name before this one");
    for (const QString& name : names) {
        EncodeNameInto(name, &bytes);
        // The expected bytes come from Qt itself, so no fixed bytes are assumed for a lone
        // surrogate.
        EXPECT_EQ(bytes, name.toUtf8()) << name.toStdString();
        EXPECT_EQ(bytes, EncodeName(name));
    }
}

TEST(Substrings, PositionsAreBroughtIntoRange) {
    const QString abc = QStringLiteral("abc");
    // Positions count from 1. An index below 1 is raised to 1 without shortening the count, so
    // (-5, 2) still gives "ab"; a count running past the end is cut, and a negative one gives
    // nothing.
    struct {
        int index, count;
        const char* expected;
    } copies[] = {{0, 2, "ab"}, {-5, 2, "ab"}, {3, 5, "c"}, {4, 1, ""},
                  {2, -1, ""},  {1, 0, ""},    {2, 2, "bc"}};
    for (const auto& c : copies) {
        EXPECT_EQ(QString::fromLatin1(c.expected), CopyText(abc, c.index, c.count))
            << c.index << "," << c.count;
    }
    EXPECT_EQ(QStringLiteral("abc"), LeftText(abc, 5));
    EXPECT_EQ(QString(), LeftText(abc, 0));
    EXPECT_EQ(QStringLiteral("bc"), RightText(abc, 2));
    EXPECT_EQ(QStringLiteral("abc"), RightText(abc, 5));
    EXPECT_EQ(QString(), RightText(abc, 0));
    // QString::right returns the whole text for a negative count, so the count cannot simply be
    // handed on to it.
    EXPECT_EQ(QString(), RightText(abc, -3));
    EXPECT_EQ(QString(), CopyText(QString(), 1, 1));
}

TEST(PathTexts, AddBackslashAppendsTheNativeSeparatorOnce) {
    // An empty path stays empty; with a separator added it would name the root folder.
    EXPECT_EQ(QString(), AddBackslash(QString()));
    EXPECT_EQ(QStringLiteral("/"), AddBackslash(QStringLiteral("/")));
    EXPECT_EQ(QStringLiteral("/data/"), AddBackslash(QStringLiteral("/data")));
    EXPECT_EQ(QStringLiteral("/data/"), AddBackslash(QStringLiteral("/data/")));
    // What is appended is "/", even to a path written with backslashes.
    EXPECT_EQ(QStringLiteral("c:\\x/"), AddBackslash(QStringLiteral("c:\\x")));
}

TEST(PathTexts, AppendLineAndSplitText) {
    EXPECT_EQ(QStringLiteral("x"),
              AppendLine(QString(), QStringLiteral("x"), QStringLiteral("\r\n")));
    // The separator depends only on the text before it: an empty line still adds one to "a", while
    // an empty text gets none.
    EXPECT_EQ(QStringLiteral("a\r\n"),
              AppendLine(QStringLiteral("a"), QString(), QStringLiteral("\r\n")));
    EXPECT_EQ(QStringLiteral("a;b"),
              AppendLine(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(";")));

    // Empty pieces are dropped, and an empty separator gives no pieces at all rather than the
    // whole text. Matches are taken from the left: in "a;;;b" the first two semicolons separate
    // and the third stays with b.
    struct {
        const char* text;
        const char* separator;
        QStringList pieces;
    } splits[] = {
        {"a;b", ";", {"a", "b"}}, {";a;;b;", ";", {"a", "b"}},  {"abc", ";", {"abc"}},
        {";;", ";", {}},          {"a;;;b", ";;", {"a", ";b"}}, {"", ";", {}},
        {"abc", "", {}},
    };
    for (const auto& c : splits) {
        EXPECT_EQ(c.pieces,
                  SplitText(QString::fromLatin1(c.text), QString::fromLatin1(c.separator)))
            << c.text;
    }
}

TEST(PathTexts, ReplaceText) {
    // The last argument asks for matching case: false replaces both a and A, true only a.
    EXPECT_EQ(QStringLiteral("xxbx"),
              ReplaceText(QStringLiteral("aAbA"), QStringLiteral("a"), QStringLiteral("x"), false));
    EXPECT_EQ(QStringLiteral("xAbA"),
              ReplaceText(QStringLiteral("aAbA"), QStringLiteral("a"), QStringLiteral("x"), true));
    EXPECT_EQ(QString(), ReplaceText(QString(), QStringLiteral("a"), QStringLiteral("x"), false));
    // An empty search text would match everywhere, so the text comes back unchanged.
    EXPECT_EQ(QStringLiteral("abc"),
              ReplaceText(QStringLiteral("abc"), QString(), QStringLiteral("x"), false));
    // Occurrences do not overlap and the replacement is not searched again.
    EXPECT_EQ(QStringLiteral("ba"),
              ReplaceText(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b"), true));
    // The replacement contains the search text, so searching it again would never end.
    EXPECT_EQ(QStringLiteral("aaaa"),
              ReplaceText(QStringLiteral("aa"), QStringLiteral("a"), QStringLiteral("aa"), true));
    // Characters outside the occurrences keep their case.
    EXPECT_EQ(QStringLiteral("Öx"),
              ReplaceText(QStringLiteral("Öab"), QStringLiteral("AB"), QStringLiteral("x"), false));
}

TEST(Numbers, TextToIntFollowsTheIntegerSyntax) {
    // No case below spells -77, so this result can only mean that the text was refused.
    constexpr int kDefault = -77;
    // Decimal numbers must fit the signed range, but hex ones are read as a 32-bit pattern:
    // 2147483648 is refused while $80000000 gives INT32_MIN. Spaces are accepted in front only,
    // and a sign goes before the hex prefix.
    struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"42", 42},
        {" 42", 42},
        {"   -42", -42},
        {"+7", 7},
        {"007", 7},
        {"42 ", kDefault},
        {"\t42", kDefault},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", kDefault},
        {"-2147483649", kDefault},
        {"99999999999999999999", kDefault},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"x1F", 31},
        {"X1F", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$100000000", kDefault},
        {"$", kDefault},
        {"0x", kDefault},
        {"", kDefault},
        {"-", kDefault},
        {"+", kDefault},
        {" ", kDefault},
        {"1a", kDefault},
        {"--1", kDefault},
        {"1,000", kDefault},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, TextToInt(QString::fromLatin1(c.text), kDefault)) << c.text;
    // Digits of other scripts are not digits.
    EXPECT_EQ(kDefault, TextToInt(QStringLiteral("٣"), kDefault));
}

TEST(Numbers, HexTextToIntReadsBareHexDigits) {
    constexpr int kDefault = -77;
    // The limit is on the value, not the length: "000000001" has nine digits and is read,
    // "100000000" needs 33 bits and is refused.
    struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"00ff", 255},      {"FFFFFFFF", -1},        {"100000000", kDefault}, {"000000001", 1},
        {"0x1F", kDefault}, {"", kDefault},          {" 1", kDefault},        {"-1", kDefault},
        {"G", kDefault},    {"7fffffff", INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, HexTextToInt(QString::fromLatin1(c.text), kDefault)) << c.text;
}

TEST(Numbers, IntToTextAndIntToHexText) {
    EXPECT_EQ(QStringLiteral("-5"), IntToText(-5));
    EXPECT_EQ(QStringLiteral("0"), IntToText(0));
    EXPECT_EQ(QStringLiteral("-2147483648"), IntToText(INT32_MIN));
    EXPECT_EQ(QStringLiteral("00FF"), IntToHexText(255, 4));
    // The second argument is a least width, so the eight digits of -1 are not cut to four.
    EXPECT_EQ(QStringLiteral("FFFFFFFF"), IntToHexText(-1, 4));
    EXPECT_EQ(QStringLiteral("0"), IntToHexText(0, 0));
    EXPECT_EQ(QStringLiteral("FF"), IntToHexText(255, -1));
    // A width outside the range is ignored, not brought into it: 33 pads nothing, while 32 below
    // still pads in full.
    EXPECT_EQ(QStringLiteral("FF"), IntToHexText(255, 33));
    EXPECT_EQ(QString(32, u'0'), IntToHexText(0, 32));
}

TEST(Numbers, DigitFilters) {
    // An empty text is refused, so true promises at least one digit.
    EXPECT_FALSE(IsDigits(QString()));
    EXPECT_TRUE(IsDigits(QStringLiteral("0123")));
    EXPECT_FALSE(IsDigits(QStringLiteral("12a")));
    EXPECT_FALSE(IsDigits(QStringLiteral("١٢")));
    EXPECT_EQ(QStringLiteral("10"), DigitsOnly(QStringLiteral("file10.txt")));
    // Digits from separate numbers run together: 1, 2 and 10 become 1210.
    EXPECT_EQ(QStringLiteral("1210"), DigitsOnly(QStringLiteral("ver1.2.10")));
    EXPECT_EQ(QString(), DigitsOnly(QStringLiteral("abc")));
}

}  // namespace
