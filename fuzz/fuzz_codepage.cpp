// 8-bit text in every code page the suite speaks, and UTF-16 text from
// files: the first byte chooses the code page, the rest is the text.

#include <array>

#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr std::array<int, 16> kCodePages = {0,    874,  932,  936,  949,  950,  1250, 1251,
                                                       1252, 1253, 1254, 1255, 1256, 1257, 1258, 65001};
    if (size == 0) return 0;
    const int codePage = kCodePages[data[0] % kCodePages.size()];
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    bool lossy = false;
    const std::u16string wide = ToWide(text, codePage, &lossy);
    bool lossyBack = false;
    (void)FromWide(wide, codePage, &lossyBack);
    // The bytes taken as UTF-16 (two at a time) going the other way.
    std::u16string units(text.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(text[2 * i]) | static_cast<uint8_t>(text[2 * i + 1]) << 8);
    (void)FromWide(units, codePage, &lossyBack);
    (void)WideToUtf8(units);
    (void)Utf8ToWide(text);
    (void)AnsiToUtf8(text, codePage);
    (void)Utf8ToAnsi(text, codePage);
    (void)HasUtf16LeBom(text);
    (void)DecodeUtf16Le(text);
    return 0;
}
