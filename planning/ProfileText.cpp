/*
 * Edits a text of sections and key=value lines as a plain list of lines, so that comments, blank
 * lines and the order of everything untouched survive. Load fills the list, Set and the delete
 * methods find their place by searching it afresh, and only Save writes to disk. Searches return
 * line indices, which hold only until lines are inserted or removed above them. The encoding found
 * by Load is remembered and used again when the bytes are built.
 */
#include "planning/ProfileText.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The section name of a header line, or false when the line is no header.
bool HeaderName(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name: "[Sunday" still opens the section Sunday. The name is a view into the line and lives
    // no longer than it does.
    const std::size_t close = line.find(']');
    name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

bool KeyName(std::string_view line, std::string_view& key)
{
    // The first equals sign ends the key, so a value may contain more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    return true;
}

std::string KeyLine(std::string_view key, std::string_view value)
{
    std::string line(key);
    line += '=';
    line += value;
    return line;
}

}  // namespace

// A missing file counts as an empty text and succeeds. After a false return the list is empty as
// well, so saving then would replace the file's content with nothing.
bool ProfileText::Load(const std::filesystem::path& path)
{
    lines_.clear();
    utf16_ = false;
    if (!FileExists(path))
        return true;
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    if (HasUtf16LeBom(bytes)) {
        // The lines are held in 8-bit form either way; the flag makes Bytes() turn them back into
        // UTF-16.
        utf16_ = true;
        bytes = FromWide(DecodeUtf16Le(bytes));
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without a line break is kept, while a break at the very end adds no empty
        // line. Bytes() ends each line with CR LF, so lone line feeds are changed on saving.
        const bool last = end == std::string::npos;
        if (last)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines_.emplace_back(line);
        start = last ? bytes.size() : end + 1;
    }
    return true;
}

// Returns the first match, so where a section name occurs twice, Set works on the upper one.
long ProfileText::FindSection(std::string_view section) const
{
    std::string_view name;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (HeaderName(lines_[i], name) && NamesEqual(name, Trim(section)))
            return static_cast<long>(i);
    return -1;
}

// Index of the next header, or the number of lines for the last section; the section's own lines
// lie before it.
std::size_t ProfileText::SectionEnd(std::size_t header) const
{
    std::string_view name;
    std::size_t i = header + 1;
    while (i < lines_.size() && !HeaderName(lines_[i], name))
        ++i;
    return i;
}

long ProfileText::FindKey(std::size_t header, std::string_view key) const
{
    std::string_view name;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (KeyName(lines_[i], name) && NamesEqual(name, Trim(key)))
            return static_cast<long>(i);
    return -1;
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const long header = FindSection(section);
    if (header < 0) {
        lines_.push_back("[" + std::string(Trim(section)) + "]");
        lines_.push_back(KeyLine(Trim(key), value));
        return;
    }
    const auto h = static_cast<std::size_t>(header);
    const long at = FindKey(h, key);
    if (at >= 0) {
        std::string_view name;
        KeyName(lines_[static_cast<std::size_t>(at)], name);
        // The key keeps its spelling from the file, but blanks around the equals sign go: "Open =
        // 5" becomes "Open=7". The name points into the line being replaced, which works because
        // KeyLine builds the new text before the assignment.
        lines_[static_cast<std::size_t>(at)] = KeyLine(name, value);
        return;
    }
    // After the section's last non-blank line, so blank lines that part it
    // from the next section stay where they are.
    std::size_t insert = SectionEnd(h);
    // Stops right below the header, so in a section without entries the new key becomes its first
    // line.
    while (insert > h + 1 && Trim(lines_[insert - 1]).empty())
        --insert;
    lines_.insert(lines_.begin() + static_cast<long>(insert), KeyLine(Trim(key), value));
}

void ProfileText::DeleteKey(std::string_view section, std::string_view key)
{
    const long header = FindSection(section);
    if (header < 0)
        return;
    // Removes repeated keys too; otherwise deleting the first would bring a later one into effect.
    // The header index stays valid because only lines below it are erased.
    for (long at; (at = FindKey(static_cast<std::size_t>(header), key)) >= 0;)
        lines_.erase(lines_.begin() + at);
}

void ProfileText::DeleteSection(std::string_view section)
{
    // Searches again after each removal, since the indices have shifted, until no section of that
    // name is left. Each one goes with its comments and blank lines up to the next header.
    for (long header; (header = FindSection(section)) >= 0;) {
        const std::size_t end = SectionEnd(static_cast<std::size_t>(header));
        lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<long>(end));
    }
}

std::string ProfileText::Bytes() const
{
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return utf16_ ? EncodeUtf16Le(ToWide(text), true) : text;
}

bool ProfileText::Save(const std::filesystem::path& path) const
{
    return WriteFileAtomic(path, Bytes());
}

}  // namespace pallix
