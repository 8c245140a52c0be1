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

// A whole decimal number (optional blanks around, optional sign); nothing
// when the text is not one or does not fit 32 bits.
std::optional<long> ParseWhole(std::string_view text);

// The value as a 16-bit number the way the files store it: 65535 reads
// back as -1.
short To16(long value);

// Appends `line` and CR LF.
void AddLine(std::string& out, std::string_view line);

}  // namespace pallix::textlines
