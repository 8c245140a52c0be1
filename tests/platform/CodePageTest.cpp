// Code pages, UTF-8 / UTF-16 and UTF-16LE files (platform/CodePage.h).
#include "platform/CodePage.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <thread>
#include <stdlib.h>

using namespace pallix;
namespace fs = std::filesystem;

namespace {

struct RoundTrip {
    int codePage;
    std::u16string text;
    std::string sampleChar;   // UTF-8 of one character and ...
    std::string sampleBytes;  // ... its bytes in the code page
};

class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetAnsiCodePageForTesting(0);
        unsetenv("PALLIX_CODEPAGE");
    }
};

std::string Hex(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

}  // namespace

TEST_F(CodePageTest, AnsiCodePageSetting) {
    unsetenv("PALLIX_CODEPAGE");
    EXPECT_EQ(AnsiCodePage(), 1252);
    setenv("PALLIX_CODEPAGE", "1251", 1);
    EXPECT_EQ(AnsiCodePage(), 1251);
    setenv("PALLIX_CODEPAGE", "junk", 1);
    EXPECT_EQ(AnsiCodePage(), 1252);
    setenv("PALLIX_CODEPAGE", "932", 1);
    SetAnsiCodePageForTesting(1250);
    EXPECT_EQ(AnsiCodePage(), 1250);
    SetAnsiCodePageForTesting(0);
    EXPECT_EQ(AnsiCodePage(), 932);
    // Code page 0 is the ANSI code page.
    EXPECT_EQ(ToWide("\x93\xFA"), u"日");
}

TEST_F(CodePageTest, RoundTripsWithRealText) {
    const std::vector<RoundTrip> cases = {
        {1252, u"Crème brûlée, œuf, Ÿ, € 12,50 – “Küche” ‰ ß", "€", "\x80"},
        {1250, u"Żółć gęślą jaźń, Łódź, Příliš žluťoučký kůň, Őrült", "Ł", "\xA3"},
        {1251, u"Съешь же ещё этих мягких французских булок, Ёё Її Ђђ", "Ж", "\xC6"},
        {1253, u"Καλημέρα κόσμε, Ωω ΆΈΉ", "Ω", "\xD9"},
        {1254, u"Çok güzel, ğüşıöç İĞÜŞ", "ğ", "\xF0"},
        {1255, u"שלום עולם", "ש", "\xF9"},
        {1256, u"مرحبا بالعالم", "ع", "\xDA"},
        {1257, u"Ąčęėįšųūž, Rīga, Vilnius", "Ą", "\xC0"},
        {874, u"สวัสดีครับ กรุงเทพ", "ก", "\xA1"},
        {932, u"日本語のテキスト、ｶﾀｶﾅ、①～", "日", "\x93\xFA"},
        {936, u"简体中文，汉字测试", "中", "\xD6\xD0"},
        {949, u"한국어 텍스트, 안녕하세요", "한", "\xC7\xD1"},
        {950, u"繁體中文，臺灣測試", "中", "\xA4\xA4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage));
        bool lossy = true;
        std::string bytes = FromWide(c.text, c.codePage, &lossy);
        EXPECT_FALSE(lossy);
        EXPECT_EQ(bytes.find('?'), std::string::npos) << Hex(bytes);
        lossy = true;
        EXPECT_EQ(ToWide(bytes, c.codePage, &lossy), c.text);
        EXPECT_FALSE(lossy);
        // The code page's own byte values, not some other table.
        EXPECT_EQ(FromWide(Utf8ToWide(c.sampleChar), c.codePage), c.sampleBytes);
        EXPECT_EQ(WideToUtf8(ToWide(c.sampleBytes, c.codePage)), c.sampleChar);
        // Through UTF-8, as file names go.
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(bytes, c.codePage), c.codePage), bytes);
    }
}

TEST_F(CodePageTest, Cp932IsMicrosoftsShiftJis) {
    // 0x8160 is U+FF5E (full-width tilde) in code page 932, U+301C in plain Shift_JIS.
    EXPECT_EQ(ToWide("\x81\x60", 932), u"\uFF5E");
    EXPECT_EQ(FromWide(u"\uFF5E", 932), "\x81\x60");
    // NEC row 13: circled digits.
    EXPECT_EQ(ToWide("\x87\x40", 932), u"①");
    // Half-width katakana are single bytes.
    EXPECT_EQ(FromWide(u"ｱ", 932), "\xB1");
}

TEST_F(CodePageTest, EveryByteOf1252SurvivesARoundTrip) {
    // Windows maps the five undefined bytes of 1252 (0x81 0x8D 0x8F 0x90 0x9D) to U+0081.. and back.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    bool lossy = true;
    std::u16string wide = ToWide(all, 1252, &lossy);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(wide.size(), all.size());
    EXPECT_EQ(wide[0x81 - 1], u'\u0081');
    EXPECT_EQ(wide[0x80 - 1], u'€');
    EXPECT_EQ(FromWide(wide, 1252, &lossy), all);
    EXPECT_FALSE(lossy);
    // U+00E9 is not the byte 0xE9 in 1251, where 0xE9 is defined ('й').
    EXPECT_EQ(FromWide(u"é", 1251, &lossy), "?");
    EXPECT_TRUE(lossy);
}

TEST_F(CodePageTest, UnconvertibleCharactersAreLossy) {
    bool lossy = false;
    EXPECT_EQ(FromWide(u"a日b", 1252, &lossy), "a?b");
    EXPECT_TRUE(lossy);
    // A character outside the BMP is one '?', not two.
    EXPECT_EQ(FromWide(u"x\U0001F600y", 1252, &lossy), "x?y");
    EXPECT_TRUE(lossy);
    // A lone surrogate.
    std::u16string lone = u"a";
    lone += static_cast<char16_t>(0xD800);
    lone += u"b";
    EXPECT_EQ(FromWide(lone, 1252, &lossy), "a?b");
    EXPECT_TRUE(lossy);
    // An invalid double-byte sequence: U+FFFD.
    EXPECT_EQ(ToWide("a\x81", 932, &lossy), u"a\uFFFD");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(ToWide("\xFF" "a", 936, &lossy), u"\uFFFDa");
    EXPECT_TRUE(lossy);
    // A byte 1253 does not define.
    EXPECT_EQ(ToWide("\xAA", 1253, &lossy).size(), 1u);
    EXPECT_EQ(ToWide("plain", 1252, &lossy), u"plain");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(ToWide("", 1252, &lossy), u"");
    EXPECT_EQ(FromWide(u"", 1252, &lossy), "");
    EXPECT_FALSE(lossy);
}

TEST_F(CodePageTest, LongTextCrossesConversionBuffers) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text += u"漢字かな";
    std::string bytes = FromWide(text, 932);
    EXPECT_EQ(bytes.size(), text.size() * 2);
    EXPECT_EQ(ToWide(bytes, 932), text);
}

TEST_F(CodePageTest, ConversionsOnThreadsThatEnd) {
    // Each thread keeps its own converters and gives them back when it ends
    // (a leak checker sees any that are not).
    for (int round = 0; round < 8; ++round) {
        std::thread worker([] {
            for (int cp : {1252, 1251, 932, 936, 949, 950, 874}) {
                std::u16string wide = ToWide("abc", cp);
                EXPECT_EQ(wide, u"abc");
                EXPECT_EQ(FromWide(wide, cp), "abc");
            }
        });
        worker.join();
    }
}

TEST_F(CodePageTest, Utf8AndUtf16) {
    std::u16string wide = u"aé€日\U0001F600";
    std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80";
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    // Invalid UTF-8: U+FFFD per bad byte; overlong forms and surrogates are invalid.
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xE6\x97"), u"\uFFFD\uFFFD");
    std::u16string lone(1, static_cast<char16_t>(0xDC00));
    EXPECT_EQ(WideToUtf8(lone), "\xEF\xBF\xBD");
    // Code page 65001 is UTF-8.
    EXPECT_EQ(ToWide(utf8, 65001), wide);
    EXPECT_EQ(FromWide(wide, 65001), utf8);
    EXPECT_EQ(AnsiToUtf8(utf8, 65001), utf8);
}

TEST_F(CodePageTest, AnsiNamesToFileSystemNames) {
    SetAnsiCodePageForTesting(1252);
    EXPECT_EQ(AnsiToUtf8("Men\xFC.csv"), "Men\xC3\xBC.csv");
    EXPECT_EQ(Utf8ToAnsi("Men\xC3\xBC.csv"), "Men\xFC.csv");
    SetAnsiCodePageForTesting(1251);
    EXPECT_EQ(AnsiToUtf8("\xCC\xE5\xED\xFE"), "Меню");
}

TEST_F(CodePageTest, Utf16LeEncoding) {
    EXPECT_TRUE(HasUtf16LeBom("\xFF\xFE" "a"));
    EXPECT_FALSE(HasUtf16LeBom("\xFE\xFF"));
    EXPECT_FALSE(HasUtf16LeBom("\xFF"));
    EXPECT_EQ(EncodeUtf16Le(u"A€", true), std::string("\xFF\xFE" "A\0\xAC\x20", 6));
    EXPECT_EQ(EncodeUtf16Le(u"A", false), std::string("A\0", 2));
    EXPECT_EQ(DecodeUtf16Le(std::string("\xFF\xFE" "A\0\xAC\x20", 6)), u"A€");
    EXPECT_EQ(DecodeUtf16Le(std::string("A\0B", 3)), u"A");  // an odd last byte is dropped
}

TEST_F(CodePageTest, Utf16Files) {
    std::string tmpl = (fs::temp_directory_path() / "pallix-cp-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;
    std::u16string text = u"Line 1 ☕\r\nZeile 2 äöü\r\n日本\r\n";
    ASSERT_TRUE(WriteUtf16File(dir / "out.txt", text));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dir / "out.txt", bytes));
    EXPECT_EQ(bytes, EncodeUtf16Le(text, true));
    std::u16string back;
    ASSERT_TRUE(ReadUtf16File(dir / "OUT.TXT", back));
    EXPECT_EQ(back, text);
    EXPECT_FALSE(ReadUtf16File(dir / "missing.txt", back));
    EXPECT_FALSE(WriteUtf16File(dir / "missing" / "x.txt", text));
    // Replaced atomically: nothing else in the folder.
    ASSERT_TRUE(WriteUtf16File(dir / "out.txt", u"new"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++count;
    EXPECT_EQ(count, 1u);
    fs::remove_all(dir);
}

namespace {

// Every code page the suite's languages use.
constexpr int kSupportedCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252,
                                       1253, 1254, 1255, 1256, 1257, 1258};

// Codes of 932 and 950 that duplicate another code of the same character:
// they read as that character and are written back as its standard code.
bool IsKnownDuplicate(int codePage) { return codePage == 932 || codePage == 950; }

}  // namespace

TEST_F(CodePageTest, KoreanBytesThatAreNoCharacterNeverReadPastTheInput) {
    bool lossy = false;
    const std::u16string wide = ToWide("\xA2\xE8", 949, &lossy);
    EXPECT_TRUE(lossy);
    EXPECT_FALSE(wide.empty());
    EXPECT_LE(wide.size(), 2u);
    EXPECT_EQ(ToWide("\xA2", 949, &lossy), u"\uFFFD");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(ToWide("a\xA2\xE8" "b", 949, &lossy).back(), u'b');
}

TEST_F(CodePageTest, OtherCodePagesNeverReadPastTheInput) {
    // Code pages still converted by iconv directly: a bad byte at the end.
    for (int cp : {54936, 20932, 51949, 20866}) {
        SCOPED_TRACE(cp);
        for (const char* bad : {"\x81", "\xA2\xE8", "a\xFF", "\x8E"}) {
            bool lossy = false;
            const std::u16string wide = ToWide(bad, cp, &lossy);
            EXPECT_LE(wide.size(), std::strlen(bad));
        }
        bool lossy = false;
        std::u16string lone = u"a";
        lone += static_cast<char16_t>(0xD800);
        EXPECT_EQ(FromWide(lone, cp, &lossy).substr(0, 1), "a");
        EXPECT_TRUE(lossy);
    }
}

TEST_F(CodePageTest, HebrewAndVietnameseKeepTheCharacterBeforeAnUndefinedByte) {
    bool lossy = true;
    // 0xD9 is undefined in 1255: the letter before it is kept.
    EXPECT_EQ(ToWide("\xF9\xD9", 1255, &lossy), u"ש\u00D9");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(FromWide(u"ש\u00D9", 1255, &lossy), "\xF9\xD9");
    EXPECT_FALSE(lossy);
    // 0xEC in 1258 is a combining acute accent, kept apart from the letter
    // before it; a letter then an undefined byte keeps the letter.
    EXPECT_EQ(ToWide("A\xEC", 1258, &lossy), u"A\u0301");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(FromWide(u"A\u0301", 1258, &lossy), "A\xEC");
    EXPECT_EQ(ToWide("a", 1258), u"a");
    // A Hebrew letter with a point stays two characters.
    EXPECT_EQ(ToWide("\xF9\xD1", 1255).size(), 2u);
}

TEST_F(CodePageTest, EveryTwoByteStringRoundTripsInEverySupportedCodePage) {
    for (int cp : kSupportedCodePages) {
        SCOPED_TRACE("code page " + std::to_string(cp));
        int failures = 0;
        for (int first = 0; first < 256 && failures < 5; ++first) {
            for (int second = 0; second < 256 && failures < 5; ++second) {
                const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
                bool lossy = false;
                const std::u16string wide = ToWide(bytes, cp, &lossy);
                ASSERT_LE(wide.size(), 2u);
                if (lossy) {
                    EXPECT_NE(wide.find(u'\uFFFD'), std::u16string::npos) << Hex(bytes);
                    continue;
                }
                bool back = true;
                const std::string again = FromWide(wide, cp, &back);
                if (back || (again != bytes && !(IsKnownDuplicate(cp) && ToWide(again, cp) == wide))) {
                    ADD_FAILURE() << Hex(bytes) << "-> " << Hex(again) << (back ? "(lossy)" : "");
                    ++failures;
                }
            }
        }
    }
}

TEST_F(CodePageTest, EveryTwoByteStringTheSystemConverterTakesIsReadWithoutLoss) {
    // The round trip above skips strings reported as lossy; none of them
    // may be one the system's own converter reads as characters.
    for (int cp : kSupportedCodePages) {
        SCOPED_TRACE("code page " + std::to_string(cp));
        const std::string name = cp == 874 ? "WINDOWS-874" : "CP" + std::to_string(cp);
        iconv_t cd = iconv_open("UTF-16LE", name.c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        int failures = 0;
        for (int first = 0; first < 256 && failures < 5; ++first) {
            for (int second = 0; second < 256 && failures < 5; ++second) {
                const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                char16_t out[8];
                char* ip = const_cast<char*>(bytes);
                char* op = reinterpret_cast<char*>(out);
                std::size_t il = sizeof bytes, ol = sizeof out;
                if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) ||
                    iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1))
                    continue;
                bool lossy = false;
                ToWide(std::string_view(bytes, 2), cp, &lossy);
                if (lossy) {
                    ADD_FAILURE() << Hex(std::string_view(bytes, 2));
                    ++failures;
                }
            }
        }
        iconv_close(cd);
    }
}

TEST_F(CodePageTest, DuplicateCodesComeBackAsTheStandardCode) {
    // NEC-selected IBM extensions in 932 duplicate the IBM row: 0xED40 and
    // 0xFA5C are both U+7E8A; the standard code is the IBM one.
    bool lossy = true;
    const std::u16string wide = ToWide("\xED\x40", 932, &lossy);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(wide, ToWide("\xFA\x5C", 932));
    EXPECT_EQ(FromWide(wide, 932), "\xFA\x5C");
    // A character with no code at all is reported.
    EXPECT_EQ(FromWide(u"\u0E01", 932, &lossy), "?");
    EXPECT_TRUE(lossy);
}
