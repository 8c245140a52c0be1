// The Chinese, Thai, Korean, Hebrew and Japanese catalogues: the rows their
// callers join or split, where a slip would show on screen or in a file.

#include "core/LangTrans.h"
#include "languages/LanguageFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallix::test {
namespace {

// Cuts the text at each CR LF and adds an unterminated last piece. "A\r\nB" and "A\r\nB\r\n" both
// give A and B, as a closing CR LF adds no empty caption.
std::vector<std::u16string> SplitCaptions(std::u16string text) {
    std::vector<std::u16string> parts;
    for (std::size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) {
        parts.push_back(text.substr(0, at));
        text.erase(0, at + 2);
    }
    if (!text.empty()) parts.push_back(text);
    return parts;
}

TEST(AsianHebrewCatalogues, TraditionalChinese) {
    const auto lang = CreateLangTrans(10);
    EXPECT_EQ(lang->Message(12), u"報告： ");
    EXPECT_EQ(lang->Message(264), u"確定設定連接線已連線至 ");
    // The sentence is complete in row 264, so the row joined after it has to be empty.
    EXPECT_EQ(lang->Message(265), u"");
    // The bar marks where the rows meet, so that a stray space at the end of the first would be
    // noticed.
    EXPECT_EQ(lang->Message(396) + u"|" + lang->Message(397), u"整天|關閉 ");
    for (const auto& caption : SplitCaptions(lang->Message(105))) EXPECT_EQ(caption.substr(0, 1), u" ");
    EXPECT_EQ(lang->HelpProgramPHU(0), u" 設定 PHU");
}

TEST(AsianHebrewCatalogues, SimplifiedChineseTabsFollowTheKeyHint) {
    const auto lang = CreateLangTrans(11);
    const auto captions = SplitCaptions(lang->Message(105));
    // The added line feed gives the last hint line an end, so the search in the loop finds one for
    // every caption.
    std::u16string hint = lang->Message(98) + u"\n";
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // Captions count from F2: index 0 gives F2, index 1 gives F3.
        const std::u16string prefix = u"按 F" + std::u16string(1, static_cast<char16_t>(u'2' + i)) + u" - ";
        const auto end = hint.find(u'\n');
        ASSERT_EQ(hint.substr(0, prefix.size()), prefix);
        // The captions carry a leading space that the hint lines lack, so it is added before
        // comparing.
        EXPECT_EQ(u" " + hint.substr(prefix.size(), end - prefix.size()), captions[i]);
        hint.erase(0, end + 1);
    }
    EXPECT_EQ(lang->Message(162), lang->Message(369));
    EXPECT_EQ(lang->Message(97).substr(0, 3), u" c ");
}

TEST(AsianHebrewCatalogues, KoreanPutsTheDeviceNameBeforeItsParticle) {
    const auto lang = CreateLangTrans(9);
    // These rows come before the device name. Korean puts its wording after the name, so only a
    // space is left here and the following rows open with the particle.
    for (uint16_t row : {277, 322, 324}) EXPECT_EQ(lang->Message(row), u" ") << row;
    EXPECT_EQ(lang->Message(278), u"이(가) 켜져 있는지 확인하십시오.");
    EXPECT_EQ(lang->Message(325), u"이(가) 정상적으로 작동하는 ");
    for (const auto& caption : SplitCaptions(lang->Message(105))) EXPECT_NE(caption.substr(0, 1), u" ");
    EXPECT_EQ(lang->Message(97).substr(0, 1), u" ");
}

TEST(AsianHebrewCatalogues, Thai) {
    const auto lang = CreateLangTrans(18);
    EXPECT_EQ(lang->Message(265), u" ");
    EXPECT_EQ(lang->Message(397), u" ");
    const auto captions = SplitCaptions(lang->Message(105));
    ASSERT_EQ(captions.size(), 6u);
    EXPECT_EQ(captions[2].back(), u' ');
    EXPECT_EQ(lang->Message(60),
              u"ยอดรวมแพ็ตตี้ที่คำนวณมากกว่าจำนวนสูงสุดที่ใช้ได้ สำหรับดัชนีผลิตภัณฑ์ #%d\nใน Day Part %d "
              u"ระบบจะตั้งค่ายอดรวมแพ็ตตี้เป็นค่าสูงสุด");
}

TEST(AsianHebrewCatalogues, HebrewClearConfirmationStaysOnOneLine) {
    const auto lang = CreateLangTrans(28);
    // The product numbers are inserted between the two rows, and neither may bring a line break of
    // its own.
    EXPECT_EQ(lang->Message(77) + u"3,7." + lang->Message(79),
              u"נקה יסיר מוצרים באינדקסים הבאים -3,7.האם ברצונך להמשיך?");
    EXPECT_EQ(lang->Message(104), lang->Message(166));
    EXPECT_EQ(lang->DayName(0), u"יום א'");
    EXPECT_EQ(lang->DayName(6), u"שבת");
    // No message may contain a plain double quote, so the search must fail in all 416 rows.
    for (uint16_t n = 0; n < 416; ++n) EXPECT_EQ(lang->Message(n).find(u'"'), std::u16string::npos) << n;
}

TEST(AsianHebrewCatalogues, JapaneseServesBothIndexes) {
    const auto five = CreateLangTrans(5);
    const auto nineteen = CreateLangTrans(19);
    // Both indexes must serve the same text in each row, so the checks below need only one of
    // them.
    for (uint16_t n = 0; n < 416; ++n) EXPECT_EQ(five->Message(n), nineteen->Message(n));
    EXPECT_EQ(five->Message(397), u"   ");
    EXPECT_EQ(five->Message(104), five->Message(166));
    EXPECT_EQ(five->Message(172), u"OK！");
    EXPECT_EQ(five->HelpSelectForecast(6), u"");
}

}  // namespace
}  // namespace pallix::test
