#pragma once
// Code pages: 8-bit text in a Windows code page <-> UTF-16, through iconv.
// The ANSI code page is PALLIX_CODEPAGE (a Windows code page number),
// default 1252. Code page 0 means "the ANSI code page".

#include <filesystem>
#include <string>
#include <string_view>

namespace pallix {

int AnsiCodePage();
void SetAnsiCodePageForTesting(int codePage);  // 0: back to PALLIX_CODEPAGE / 1252

// Bytes that cannot be converted become U+FFFD / '?' as Windows does with
// its default character; `lossy` tells whether that happened.
std::u16string ToWide(std::string_view bytes, int codePage = 0, bool* lossy = nullptr);
std::string FromWide(std::u16string_view text, int codePage = 0, bool* lossy = nullptr);
// Whether the code page has a byte (or a pair) for every character of
// `text`, so that FromWide loses none.
bool CodePageHolds(std::u16string_view text, int codePage = 0);

std::u16string Utf8ToWide(std::string_view utf8);
// The ASCII letters of `text` in lower case, every other byte as it is
// (command lines, file names and texts compared without regard to case).
std::string AsciiLower(std::string_view text);
// Each control character of `line` but the tab made '?', so that a line
// from outside (a program's output) can neither break nor dress the log
// line that quotes it.
void MaskControlCharacters(std::string& line);
std::string WideToUtf8(std::u16string_view text);

// 8-bit names <-> file-system (UTF-8) names.
std::string AnsiToUtf8(std::string_view bytes, int codePage = 0);
std::string Utf8ToAnsi(std::string_view utf8, int codePage = 0);

// UTF-16 little-endian text with a byte-order mark.
bool HasUtf16LeBom(std::string_view bytes);
std::u16string DecodeUtf16Le(std::string_view bytes);  // skips a BOM if present
std::string EncodeUtf16Le(std::u16string_view text, bool withBom);
bool ReadUtf16File(const std::filesystem::path& path, std::u16string& out);
bool WriteUtf16File(const std::filesystem::path& path, std::u16string_view text);  // with BOM, atomic

// A text file that is 8-bit in the ANSI code page while that holds every
// letter of it, and UTF-16LE with a byte-order mark when it does not: the
// bytes of `text` in that form, and the text of such bytes (UTF-16 by its
// byte-order mark, else the code page).
std::string EncodeAnsiOrUtf16(std::u16string_view text);
std::u16string DecodeAnsiOrUtf16(std::string_view bytes);

}  // namespace pallix
