#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace pallix {

namespace {

enum class Encoding { Ansi, Utf8Bom, Utf16Le };

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
    std::string raw;        // the line as stored (file encoding, no line end)
    std::u16string text;    // decoded
    bool changed = false;   // `text` replaces `raw` on writing
    LineKind kind = LineKind::Blank;
    std::u16string name;    // section or key name, trimmed
    std::optional<std::u16string> value;  // key lines with '=': the value, trimmed
};

bool IsBlank(char16_t c) {
    // As the profile functions: white space, CR and ^Z.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x1A;
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char16_t Fold(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: mostly pairs (upper even, lower odd), shifted in two runs.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);  // full-width letters
    return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

void Classify(Line& line) {
    line.name.clear();
    line.value.reset();
    std::u16string_view t = Trim(line.text);
    if (t.empty()) {
        line.kind = LineKind::Blank;
        return;
    }
    if (t.front() == u'[') {
        std::size_t close = t.rfind(u']');
        if (close != std::u16string_view::npos) {
            line.kind = LineKind::Section;
            line.name = std::u16string(Trim(t.substr(1, close - 1)));
            return;
        }
        // Without ']' the line is an ordinary line, as Windows reads it.
    }
    if (t.front() == u';') {
        line.kind = LineKind::Comment;
        return;
    }
    line.kind = LineKind::Key;
    std::size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos) {
        line.name = std::u16string(t);
        return;
    }
    line.name = std::u16string(Trim(t.substr(0, eq)));
    line.value = std::u16string(Trim(t.substr(eq + 1)));
}

struct Document {
    bool exists = false;
    Encoding encoding = Encoding::Ansi;
    std::vector<Line> lines;
};

std::u16string Decode(std::string_view raw, Encoding enc) {
    switch (enc) {
    case Encoding::Utf16Le: return DecodeUtf16Le(raw);
    case Encoding::Utf8Bom: return Utf8ToWide(raw);
    case Encoding::Ansi: break;
    }
    return ToWide(raw);
}

std::string Encode(std::u16string_view text, Encoding enc) {
    switch (enc) {
    case Encoding::Utf16Le: return EncodeUtf16Le(text, false);
    case Encoding::Utf8Bom: return WideToUtf8(text);
    case Encoding::Ansi: break;
    }
    return FromWide(text);
}

// Reads the file afresh. A missing file gives an empty document; an existing
// file that cannot be read gives nothing.
std::optional<Document> Load(const std::filesystem::path& path) {
    Document doc;
    std::string bytes;
    // In a folder that another user may change, a link at the name is not
    // followed (a program reading it may have rights that user lacks, and
    // writes back what it read): it cannot be read.
    const bool own = OthersMayChangeFolder(path.parent_path());
    if (!(own ? ReadOwnFileBytes(path, bytes) : ReadFileBytes(path, bytes))) {
        const int error = errno;
        if (FileExists(path) || FolderExists(path)) {
            errno = error;
            return std::nullopt;
        }
        return doc;
    }
    doc.exists = true;
    std::string_view body = bytes;
    if (HasUtf16LeBom(body)) {
        doc.encoding = Encoding::Utf16Le;
        body.remove_prefix(2);
    } else if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding = Encoding::Utf8Bom;
        body.remove_prefix(3);
    }
    auto addLine = [&](std::string_view raw, std::u16string text) {
        Line line;
        if (!text.empty() && text.back() == u'\r') {
            text.pop_back();
            raw.remove_suffix(doc.encoding == Encoding::Utf16Le ? 2 : 1);
        }
        line.raw = std::string(raw);
        line.text = std::move(text);
        Classify(line);
        doc.lines.push_back(std::move(line));
    };
    if (doc.encoding == Encoding::Utf16Le) {
        // Decoded from the whole file, so only the file's own mark goes: a
        // second one is text of the first line (the offsets into `body`
        // below count every code unit).
        std::u16string all = DecodeUtf16Le(bytes);
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t nl = all.find(u'\n', start);
            std::size_t end = nl == std::u16string::npos ? all.size() : nl;
            addLine(body.substr(start * 2, (end - start) * 2), all.substr(start, end - start));
            if (nl == std::u16string::npos) break;
            start = nl + 1;
        }
    } else {
        // A line feed never occurs inside a character of the supported code pages.
        std::size_t start = 0;
        while (start < body.size()) {
            std::size_t nl = body.find('\n', start);
            std::size_t end = nl == std::string_view::npos ? body.size() : nl;
            std::string_view raw = body.substr(start, end - start);
            addLine(raw, Decode(raw, doc.encoding));
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
    }
    return doc;
}

std::string Serialize(const Document& doc) {
    std::string out;
    if (doc.encoding == Encoding::Utf16Le) out += "\xFF\xFE";
    if (doc.encoding == Encoding::Utf8Bom) out += "\xEF\xBB\xBF";
    std::string crlf = Encode(u"\r\n", doc.encoding);
    for (const Line& line : doc.lines) {
        out += line.changed ? Encode(line.text, doc.encoding) : line.raw;
        out += crlf;
    }
    return out;
}

// Index of the first section line named `section`, or nothing.
std::optional<std::size_t> FindSection(const Document& doc, std::u16string_view section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines[i].kind == LineKind::Section && SameName(doc.lines[i].name, section)) return i;
    }
    return std::nullopt;
}

std::size_t SectionEnd(const Document& doc, std::size_t header) {
    std::size_t i = header + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != LineKind::Section) ++i;
    return i;
}

// Index of the first line of the key in the first section of that name.
std::optional<std::size_t> FindKey(const Document& doc, std::u16string_view section, std::u16string_view key) {
    auto header = FindSection(doc, section);
    if (!header) return std::nullopt;
    std::size_t end = SectionEnd(doc, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const Line& line = doc.lines[i];
        if (line.kind == LineKind::Key && SameName(line.name, key)) return i;
    }
    return std::nullopt;
}

std::u16string StripQuotes(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return std::u16string(v.substr(1, v.size() - 2));
    return std::u16string(v);
}

std::u16string StripTrailingSpaces(std::u16string_view v) {
    while (!v.empty() && v.back() == u' ') v.remove_suffix(1);
    return std::u16string(v);
}

// Writes of this process are serialized (IniFileLock), so two threads
// changing one file do not lose each other's change; the lock files keep
// other programs out. The locks this process holds, by lock file, with how
// many IniFileLocks hold each (only touched under g_threads).
std::recursive_mutex g_threads;
struct HeldLock {
    int depth = 0;
    FileLock lock;
};
std::map<std::string, HeldLock> g_held;

std::function<void(const std::filesystem::path&)>& WriteProbe() {
    static std::function<void(const std::filesystem::path&)> probe;
    return probe;
}

// The value as GetPrivateProfileString returns it, or nothing.
std::optional<std::u16string> Lookup(const std::filesystem::path& path, std::u16string_view section,
                                     std::u16string_view key) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) return std::nullopt;
    auto doc = Load(path);
    if (!doc || !doc->exists) return std::nullopt;
    auto i = FindKey(*doc, section, key);
    if (!i || !doc->lines[*i].value) return std::nullopt;
    return StripQuotes(*doc->lines[*i].value);
}

}  // namespace

namespace {

Line MakeLine(std::u16string text) {
    Line line;
    line.text = std::move(text);
    line.changed = true;
    Classify(line);
    return line;
}

// A value as the file holds it. Leading blanks are dropped, as
// WritePrivateProfileString drops them, and trailing ones stay in the file
// (reading trims them, as Windows's does; the settings the programs write
// rely on both). Reading takes one pair of matching quotes off the whole,
// so a value in such quotes ("\"a\" \"b\"", "'a'") is written in one more
// pair of double quotes, which reading (this one, and Windows's) takes off
// again: it reads back as it was written.
std::u16string Stored(std::u16string_view value) {
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    const std::u16string_view read = Trim(value);
    const bool quoted =
        read.size() >= 2 && (read.front() == u'"' || read.front() == u'\'') && read.back() == read.front();
    if (!quoted) return std::u16string(value);
    return u"\"" + std::u16string(value) + u"\"";
}

// The document-level changes shared by the single-key calls and Edit. Each
// returns whether the document changed; SetValue gives nothing for a name
// the profile functions refuse, and for a value with a line break, which
// would read back as that value's first line and keys of its own.
std::optional<bool> SetValue(Document& doc, std::u16string_view sectionIn, std::u16string_view keyIn,
                             std::u16string_view valueIn) {
    std::u16string section(Trim(sectionIn));
    std::u16string key(Trim(keyIn));
    if (section.empty() || key.empty()) return std::nullopt;
    if (valueIn.find_first_of(u"\r\n") != std::u16string_view::npos) return std::nullopt;
    const std::u16string value = Stored(valueIn);

    auto header = FindSection(doc, section);
    if (!header) {
        doc.lines.push_back(MakeLine(u"[" + section + u"]"));
        doc.lines.push_back(MakeLine(key + u"=" + value));
    } else if (auto at = FindKey(doc, section, key)) {
        Line& line = doc.lines[*at];
        if (line.value && *line.value == value) return false;  // no change needed
        line = MakeLine(line.name + u"=" + value);  // the existing name keeps its case
    } else {
        // After the section's last line that is neither blank nor a comment.
        std::size_t end = SectionEnd(doc, *header);
        std::size_t after = *header;
        for (std::size_t i = *header + 1; i < end; ++i) {
            if (doc.lines[i].kind == LineKind::Key) after = i;
        }
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                         MakeLine(key + u"=" + value));
    }
    return true;
}

bool EraseKey(Document& doc, std::u16string_view sectionIn, std::u16string_view keyIn) {
    std::u16string section(Trim(sectionIn));
    std::u16string key(Trim(keyIn));
    auto i = FindKey(doc, section, key);
    if (!i) return false;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*i));
    return true;
}

bool EraseSection(Document& doc, std::u16string_view sectionIn) {
    std::u16string section(Trim(sectionIn));
    bool any = false;
    for (std::size_t i = 0; i < doc.lines.size();) {
        if (doc.lines[i].kind == LineKind::Section && SameName(doc.lines[i].name, section)) {
            std::size_t end = SectionEnd(doc, i);
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(i),
                            doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
            any = true;
        } else {
            ++i;
        }
    }
    return any;
}

// Wide text that an 8-bit file's code page cannot hold turns the file into
// UTF-16LE with a byte-order mark, every line as it reads: the letters of a
// wide write are never lost (a folder named in a script the code page lacks).
void HoldWideText(Document& doc, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    if (doc.encoding != Encoding::Ansi) return;
    for (std::u16string_view text : {section, key, value}) {
        bool lossy = false;
        (void)FromWide(text, 0, &lossy);
        if (!lossy) continue;
        doc.encoding = Encoding::Utf16Le;
        for (Line& line : doc.lines) line.changed = true;
        return;
    }
}

// Replaces the file with the document, under the file's lock; never
// without it (another program's change would be lost).
bool Replace(const IniFileLock& lock, const std::filesystem::path& path, const Document& doc,
             NewFileModes newFile = NewFileModes::ForAll) {
    if (!lock.Held()) {
        errno = lock.Error();
        return false;
    }
    if (const auto& probe = WriteProbe()) probe(path);
    return WriteFileAtomic(path, Serialize(doc), newFile);
}

// The shared write path of WriteString and WriteStringW.
bool WriteValue(const std::filesystem::path& path, bool createUtf16, NewFileModes newFile, std::u16string_view section,
                std::u16string_view key, std::u16string_view value, bool wide) {
    IniFileLock lock(path);
    auto loaded = Load(path);
    if (!loaded) return false;
    Document& doc = *loaded;
    const bool created = !doc.exists;
    if (created) doc.encoding = createUtf16 ? Encoding::Utf16Le : Encoding::Ansi;
    const auto changed = SetValue(doc, section, key, value);
    if (!changed) {
        errno = EINVAL;  // an empty section or key name, a value with a line break
        return false;
    }
    if (!*changed) return true;
    if (wide) HoldWideText(doc, section, key, value);
    return Replace(lock, path, doc, newFile);
}

class DocumentEditor final : public IniFile::Editor {
public:
    explicit DocumentEditor(Document& doc) : doc_(doc) {}
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override {
        if (!SetValue(doc_, ToWide(section), ToWide(key), ToWide(value))) refused_ = true;
    }
    void WriteStringW(std::u16string_view section, std::u16string_view key, std::u16string_view value) override {
        if (!SetValue(doc_, section, key, value)) refused_ = true;
        else HoldWideText(doc_, section, key, value);
    }
    void DeleteKey(std::string_view section, std::string_view key) override {
        EraseKey(doc_, ToWide(section), ToWide(key));
    }
    void DeleteSection(std::string_view section) override { EraseSection(doc_, ToWide(section)); }
    bool Refused() const { return refused_; }

private:
    Document& doc_;
    bool refused_ = false;
};

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

bool IniFile::Exists() const { return FileExists(path_); }

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = Lookup(path_, ToWide(section), ToWide(key));
    if (!v) {
        while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
        return std::string(def);
    }
    return FromWide(*v);
}

int IniFile::ReadInt(std::string_view section, std::string_view key, int def) const {
    auto v = Lookup(path_, ToWide(section), ToWide(key));
    if (!v || v->empty()) return def;
    return ProfileInt(*v);
}

int ProfileInt(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    std::uint32_t n = 0;  // wraps like the 32-bit conversion of the profile functions
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') break;
        n = n * 10u + static_cast<std::uint32_t>(c - u'0');
    }
    if (negative) n = 0u - n;
    return static_cast<int>(n);
}

bool IniFile::Record(bool ok) {
    lastError_ = ok ? 0 : (errno != 0 ? errno : EIO);
    return ok;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return Record(WriteValue(path_, createUtf16_, newFile_, ToWide(section), ToWide(key), ToWide(value), false));
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

std::u16string IniFile::ReadStringW(std::u16string_view section, std::u16string_view key,
                                    std::u16string_view def) const {
    auto v = Lookup(path_, section, key);
    return v ? *v : StripTrailingSpaces(def);
}

bool IniFile::WriteStringW(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    return Record(WriteValue(path_, createUtf16_, newFile_, section, key, value, true));
}

bool IniFile::KeyExists(std::string_view sectionIn, std::string_view keyIn) const {
    std::u16string section(Trim(ToWide(sectionIn)));
    std::u16string key(Trim(ToWide(keyIn)));
    if (section.empty() || key.empty()) return false;
    auto doc = Load(path_);
    if (!doc) return false;
    auto i = FindKey(*doc, section, key);
    return i && doc->lines[*i].value.has_value();
}

bool IniFile::SectionExists(std::string_view sectionIn) const {
    std::u16string section(Trim(ToWide(sectionIn)));
    if (section.empty()) return false;
    auto doc = Load(path_);
    return doc && FindSection(*doc, section).has_value();
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    IniFileLock lock(path_);
    auto doc = Load(path_);
    if (!doc) return false;
    if (!doc->exists) return true;  // nothing to delete is no error, as on Windows
    if (!EraseKey(*doc, ToWide(section), ToWide(key))) return true;
    return Replace(lock, path_, *doc, newFile_);
}

bool IniFile::DeleteSection(std::string_view section) {
    IniFileLock lock(path_);
    auto doc = Load(path_);
    if (!doc) return false;
    if (!doc->exists) return true;
    if (!EraseSection(*doc, ToWide(section))) return true;
    return Replace(lock, path_, *doc, newFile_);
}

bool IniFile::Edit(const std::function<void(Editor&)>& edit) {
    IniFileLock lock(path_);
    auto doc = Load(path_);
    if (!doc) return false;
    const bool created = !doc->exists;
    if (created) doc->encoding = createUtf16_ ? Encoding::Utf16Le : Encoding::Ansi;
    DocumentEditor editor(*doc);
    edit(editor);
    if (editor.Refused()) return false;
    return Replace(lock, path_, *doc, newFile_);
}

std::optional<std::string> IniFile::EditedBytes(const std::function<void(Editor&)>& edit) const {
    auto doc = Load(path_);
    if (!doc) return std::nullopt;
    if (!doc->exists) doc->encoding = createUtf16_ ? Encoding::Utf16Le : Encoding::Ansi;
    DocumentEditor editor(*doc);
    edit(editor);
    if (editor.Refused()) return std::nullopt;
    return Serialize(*doc);
}

bool WritePathSetting(IniFile& ini, std::string_view section, std::string_view key, std::string_view windowsPath) {
    return ini.WriteStringW(ToWide(section), ToWide(key), Utf8ToWide(windowsPath));
}

void WritePathSetting(IniFile::Editor& editor, std::string_view section, std::string_view key,
                      std::string_view windowsPath) {
    editor.WriteStringW(ToWide(section), ToWide(key), Utf8ToWide(windowsPath));
}

namespace {

// The 8-bit bytes of a value when they form UTF-8 beyond ASCII and so
// differ from the value's own text: an earlier version (or an editor) may
// have written UTF-8 into them.
std::optional<std::string> Utf8Bytes(std::u16string_view value) {
    bool lossy = false;
    std::string bytes = FromWide(value, 0, &lossy);
    const bool utf8 = !lossy && bytes != WideToUtf8(value) && WideToUtf8(Utf8ToWide(bytes)) == bytes &&
                      std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    if (!utf8) return std::nullopt;
    return bytes;
}

std::string TextOf(std::u16string_view value) {
    if (auto bytes = Utf8Bytes(value)) return std::move(*bytes);
    return WideToUtf8(value);
}

}  // namespace

std::string ReadTextSetting(const IniFile& ini, std::string_view section, std::string_view key,
                            std::string_view def) {
    const auto value = Lookup(ini.Path(), ToWide(section), ToWide(key));
    if (!value) return WideToUtf8(StripTrailingSpaces(Utf8ToWide(def)));
    return TextOf(*value);
}

bool WriteTextSetting(IniFile& ini, std::string_view section, std::string_view key, std::string_view text) {
    IniFileLock lock(ini.Path());
    const auto value = Lookup(ini.Path(), ToWide(section), ToWide(key));
    if (value && TextOf(*value) == text) return true;
    return ini.WriteStringW(ToWide(section), ToWide(key), Utf8ToWide(text));
}

void WriteTextSetting(IniFile::Editor& editor, std::string_view section, std::string_view key,
                      std::string_view text) {
    editor.WriteStringW(ToWide(section), ToWide(key), Utf8ToWide(text));
}

IniFileLock::IniFileLock(const std::filesystem::path& ini)
    : threads_(g_threads), key_(FileLock::LockFileOf(ini).string()) {
    HeldLock& held = g_held[key_];
    if (held.depth++ == 0) {
        held.lock = FileLock::Of(ini);
        // Told once for a run of writes that fail alike.
        static std::string lastTold;
        std::string told;
        if (!held.lock.Held()) told = "Nothing is written to " + ini.string() + ": its lock " + held.lock.Why() + ".";
        if (!told.empty() && told != lastTold) ReportLock(told);
        lastTold = std::move(told);
    }
    failure_ = held.lock.Failure();
    error_ = held.lock.Error();
    why_ = held.lock.Why();
}

IniFileLock::~IniFileLock() {
    // The caller may still read errno of its write.
    const int saved = errno;
    const auto it = g_held.find(key_);
    if (it != g_held.end() && --it->second.depth == 0) g_held.erase(it);
    errno = saved;
}

void SetIniWriteProbe(std::function<void(const std::filesystem::path&)> probe) { WriteProbe() = std::move(probe); }

std::string ReadPathSetting(const IniFile& ini, std::string_view section, std::string_view key,
                            std::string_view def) {
    const std::u16string value = ini.ReadStringW(ToWide(section), ToWide(key), Utf8ToWide(def));
    const std::string text = WideToUtf8(value);
    const std::optional<std::string> utf8 = Utf8Bytes(value);
    const std::string bytes = utf8.value_or(std::string());
    const auto exists = [](const std::string& path) {
        // A Linux path as the task store keeps one, or a Windows path; a
        // program by its Windows name ("YRQ.exe" for the program "YRQ").
        for (std::filesystem::path p : {std::filesystem::path(path), FromWindowsPath(path)}) {
            if (!p.is_absolute()) continue;
            if (FileExists(p) || FolderExists(p)) return true;
            if (NamesEqual(p.extension().string(), ".exe") && FileExists(p.replace_extension())) return true;
        }
        return false;
    };
    if (utf8 && !exists(text) && exists(bytes)) return bytes;
    return text;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> out;
    auto doc = Load(path_);
    if (!doc) return out;
    for (const Line& line : doc->lines) {
        if (line.kind == LineKind::Section) out.push_back(FromWide(line.name));
    }
    return out;
}

std::vector<std::string> IniFile::Keys(std::string_view sectionIn) const {
    std::vector<std::string> out;
    std::u16string section(Trim(ToWide(sectionIn)));
    auto doc = Load(path_);
    if (!doc) return out;
    auto header = FindSection(*doc, section);
    if (!header) return out;
    std::size_t end = SectionEnd(*doc, *header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const Line& line = doc->lines[i];
        // Lines without '=' are not keys to the listing, as on Windows.
        if (line.kind == LineKind::Key && line.value && !line.name.empty()) out.push_back(FromWide(line.name));
    }
    return out;
}

namespace {

std::u16string Folded(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out) c = Fold(c);
    return out;
}

}  // namespace

struct IniSnapshot::Data {
    struct Section {
        std::vector<std::string> keys;  // as Keys() lists them
        // The first key line of each name; no value for a line without '='.
        std::unordered_map<std::u16string, std::optional<std::u16string>> values;
    };
    bool exists = false;
    std::vector<std::string> sections;
    std::unordered_map<std::u16string, Section> byName;  // the first section of each name
};

IniSnapshot::IniSnapshot(const std::filesystem::path& path) {
    auto data = std::make_shared<Data>();
    auto doc = Load(path);
    if (doc) {
        data->exists = doc->exists;
        Data::Section* current = nullptr;
        for (const Line& line : doc->lines) {
            if (line.kind == LineKind::Section) {
                data->sections.push_back(FromWide(line.name));
                auto [it, first] = data->byName.try_emplace(Folded(line.name));
                current = first ? &it->second : nullptr;  // a later section of that name is not read
            } else if (line.kind == LineKind::Key && current != nullptr) {
                if (line.value && !line.name.empty()) current->keys.push_back(FromWide(line.name));
                current->values.try_emplace(Folded(line.name), line.value);
            }
        }
    }
    data_ = std::move(data);
}

bool IniSnapshot::Exists() const { return data_->exists; }

std::vector<std::string> IniSnapshot::Sections() const { return data_->sections; }

std::vector<std::string> IniSnapshot::Keys(std::string_view section) const {
    const auto it = data_->byName.find(Folded(Trim(ToWide(section))));
    return it == data_->byName.end() ? std::vector<std::string>() : it->second.keys;
}

std::u16string IniSnapshot::ReadStringW(std::u16string_view sectionIn, std::u16string_view keyIn,
                                        std::u16string_view def) const {
    const std::u16string_view section = Trim(sectionIn);
    const std::u16string_view key = Trim(keyIn);
    if (!section.empty() && !key.empty()) {
        const auto s = data_->byName.find(Folded(section));
        if (s != data_->byName.end()) {
            const auto k = s->second.values.find(Folded(key));
            if (k != s->second.values.end() && k->second) return StripQuotes(*k->second);
        }
    }
    return StripTrailingSpaces(def);
}

}  // namespace pallix
