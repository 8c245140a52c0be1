#pragma once
// Small text helpers shared by the readers and writers of the forecast
// files: whole lines of an 8-bit file, whole numbers, CR LF output.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix::textlines {

// The lines of a file without their line ends (CR LF, LF or a lone CR at the
// end of a line). `keepTrailingEmpty` keeps the empty rest after a final
// line end as a last line. False when the file cannot be read.
bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines,
               bool keepTrailingEmpty = false);
std::vector<std::string> SplitLines(std::string_view bytes, bool keepTrailingEmpty = false);
// The same lines as text, of a file that is 8-bit in the ANSI code page or
// UTF-16LE with a byte-order mark (KPFormat.txt, Ignore.txt): the BOM
// decides. An 8-bit file's lines are taken from the code page one by one.
bool ReadWideLines(const std::filesystem::path& path, std::vector<std::u16string>& lines,
                   bool keepTrailingEmpty = false);
std::vector<std::u16string> SplitWideLines(std::string_view bytes, bool keepTrailingEmpty = false);

// A whole decimal number (optional blanks around, optional sign); nothing
// when the text is not one or does not fit 32 bits.
std::optional<long> ParseWhole(std::string_view text);
std::optional<long> ParseWhole(std::u16string_view text);
// The text as 8-bit ASCII; nothing when a letter is not ASCII (a number's
// digits, signs and blanks all are).
std::optional<std::string> AsciiText(std::u16string_view text);

// The value as a 16-bit number the way the files store it: 65535 reads
// back as -1.
short To16(long value);

// The value in decimal, as text.
std::u16string Decimal(long value);

// Appends `line` and CR LF.
void AddLine(std::string& out, std::string_view line);
void AddLine(std::u16string& out, std::u16string_view line);

}  // namespace pallix::textlines
