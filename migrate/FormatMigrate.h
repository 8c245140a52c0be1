#pragma once
// Brings the format, ignore and labour files of an older installation, whose
// names were in the installation's language, to their standard names, and
// gives the format file its standard section headers.

#include <filesystem>
#include <string>
#include <string_view>

namespace pallix::migrate {

// The names of one language's files as 8-bit text (code page bytes).
struct LanguageFileNames {
    const char* format;
    const char* ignore;
    const char* labour;  // empty: the language has no labour file of its own
};

constexpr int kLanguageNameCount = 16;

// The names for a [Language] Setting; a setting without names of its own
// (below 0 or above 15) gets the standard names.
const LanguageFileNames& FileNamesFor(int language);

// The format file's bytes with the first three lines that open a section
// replaced by the standard headers, every line ended by CR LF. A file in
// UTF-16LE with a byte-order mark (one whose names the code page cannot
// hold) stays so; any other is 8-bit text, rewritten byte for byte.
std::string RewriteHeaders(std::string_view text);

// Migrates the files of the main program's folder `folder` for `language`.
// Failures end the affected step silently, as the tool reports nothing; the
// format file is never left missing.
void MigrateFolder(const std::filesystem::path& folder, int language);

// The whole tool: finds the main program's folder through QMK.ini in the
// Windows folder, reads its language setting and migrates its files.
void RunFormatMigrate();

}  // namespace pallix::migrate
