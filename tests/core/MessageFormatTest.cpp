/*
 * Checks the printf-style formatter by comparing whole results with literal texts, first for the
 * wide form, then for the byte form. Conversions that have a fitting argument are replaced, and
 * what cannot be filled is expected back unchanged. One test feeds a real catalogue message
 * through the same path.
 */
#include "core/MessageFormat.h"

#include "core/EnglishTrans.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <vector>

namespace pallix::test {
namespace {

TEST(MessageFormat, PrintfConversions) {
    struct Case {
        std::u16string got, expected;
    };
    // The ties 2.5 with %.0f and 2.25 with %.1f are exact in binary and round to the even digit,
    // giving 2 and 2.2. A star takes its width or precision from the arguments before the value:
    // 4, 7 pads 7 to "   7".
    const std::vector<Case> cases = {
        {FormatMessage(u"#%d in Day Part %d", 3, 2), u"#3 in Day Part 2"},
        {FormatMessage(u"%s %s %s %d\n            %s", u"Error", "C:\\a.txt", u"no.", 2, u"Call"),
         u"Error C:\\a.txt no. 2\n            Call"},
        {FormatMessage(u"%02i:%02iPM", 7, 5), u"07:05PM"},
        {FormatMessage(u"%5d|%-5d|%05d", 42, 42, -42), u"   42|42   |-0042"},
        {FormatMessage(u"%ld %lu %hu", 70000L, 4000000000UL, 7), u"70000 4000000000 7"},
        {FormatMessage(u"%u %x %X", -1, 255, 255), u"4294967295 ff FF"},
        {FormatMessage(u"%.2f %8.3f %.0f", 3.14159, 2.5, 2.5), u"3.14    2.500 2"},
        {FormatMessage(u"%c%c", u'A', 66), u"AB"},
        {FormatMessage(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcd"), u"[    ab][ab    ][ab]"},
        {FormatMessage(u"%*d|%.*f", 4, 7, 1, 2.25), u"   7|2.2"},
        {FormatMessage(u"100%% sure"), u"100% sure"},
        {FormatMessage(u"\u65e5 %s", u"\u672c"), u"\u65e5 \u672c"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(MessageFormat, StrayPercentAndMissingArgumentsAreCopied) {
    struct Case {
        std::u16string got, expected;
    };
    // In "%*d" with only 5 given, the star uses up the 5 and no value is left, so the whole
    // conversion is copied. A huge width must give the same text as width 4096.
    const std::vector<Case> cases = {
        {FormatMessage(u"50% off"), u"50% off"},
        {FormatMessage(u"ends with %"), u"ends with %"},
        {FormatMessage(u"%d and %d", 1), u"1 and %d"},
        {FormatMessage(u"%s%s%s%s%n%p"), u"%s%s%s%s%n%p"},
        {FormatMessage(u"%y %k", 1), u"%y %k"},
        {FormatMessage(u"%*d", 5), u"%*d"},
        {FormatMessage(u"%99999999999d", 1), FormatMessage(u"%4096d", 1)},
        {FormatMessage(u"%d", u"text"), u"text"},
        {FormatMessage(u"%s", 12), u"12"},
        {FormatMessage(u"no args", 1, 2), u"no args"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(MessageFormat, CatalogueFormatsTakeTheirTwoNumbers) {
    const EnglishTrans english;
    const std::u16string text = FormatMessage(english.Message(60), 4, 1);
    EXPECT_NE(text.find(u"product index #4 in day part 1."), std::u16string::npos);
}

TEST(MessageFormat, AnsiFormattingKeepsTheBytes) {
    SetAnsiCodePageForTesting(1252);
    EXPECT_EQ(FormatAnsi("%s \xe9 %d%%", "caf\xe9", 5), "caf\xe9 \xe9 5%");
    EXPECT_EQ(FormatAnsi("%s", u"\u00e9"), "\xe9");
    EXPECT_EQ(FormatAnsi("%d %s"), "%d %s");
    // The EXPECT checks above do not leave the test when they fail, so this call is still reached.
    SetAnsiCodePageForTesting(0);
}

}  // namespace
}  // namespace pallix::test
