#pragma once
// A whole INI file held in memory and changed with the placement rules of
// the profile functions (platform/IniFile.h): sections and keys match
// without regard to case and the first match wins; a new key goes after the
// last line of its section, a new section at the end of the file; every
// other line stays as it was. The labour file is saved this way so that a
// whole save is one atomic replace of the file instead of hundreds of
// single-key writes, while other programs keep reading the same layout.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class ProfileText {
public:
    // Reads `path` (a missing file gives an empty text). False when the file
    // exists but cannot be read.
    bool Load(const std::filesystem::path& path);

    void Set(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void DeleteSection(std::string_view section);  // every section of that name

    // The file's bytes: CR LF line ends, 8-bit text, or UTF-16LE with BOM
    // when the file read was in that form.
    std::string Bytes() const;
    // Replaces the file through a temporary file and a rename.
    bool Save(const std::filesystem::path& path) const;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    // Index of the header line of the first section named `section`, or -1.
    long FindSection(std::string_view section) const;
    // End (exclusive) of the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const;
    long FindKey(std::size_t header, std::string_view key) const;

    std::vector<std::string> lines_;
    bool utf16_ = false;
};

}  // namespace pallix
