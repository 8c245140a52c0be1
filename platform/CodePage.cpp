/*
 * Converts text between 8-bit code pages, UTF-8 and UTF-16. ToWide and FromWide carry the main
 * traffic: they resolve code page 0, then use the built-in UTF-8 coder for 65001, a prebuilt table
 * for the common Windows code pages, or a streaming iconv descriptor for the others, with plain
 * ASCII as the last resort. Input that does not convert is replaced and reported through a flag,
 * so neither of them fails. The tables are shared by the whole process behind a mutex, while
 * descriptors belong to one thread because they carry state. The file helpers at the end build on
 * these conversions.
 */
#include "platform/CodePage.h"

#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pallix {

namespace {

// 0 means no override, so AnsiCodePage goes on to the environment. It is atomic because
// conversions on other threads may read it while it is being set.
std::atomic<int> g_codePageOverride{0};

// The iconv name of a Windows code page.
std::string IconvName(int codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 874: return "WINDOWS-874";  // glibc's CP874 is IBM's table
    case 932: return "CP932";        // Microsoft's Shift_JIS (Windows-31J)
    case 936: return "CP936";        // GBK
    case 949: return "CP949";        // Unified Hangul Code
    case 950: return "CP950";        // Microsoft's Big5
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    default: break;
    }
    // The ISO pages are numbered in step with their parts: 28605 - 28590 = 15 gives "ISO-8859-15".
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    // Any other number is tried under its own name, 437 as "CP437". Whether such a converter
    // exists shows only when iconv_open is called with it.
    return "CP" + std::to_string(codePage);
}

// A cached conversion descriptor per thread and direction, closed when the
// thread ends.
class Converter {
public:
    // The cache keeps ownership of the descriptor, so callers must not close it or hand it to
    // another thread. It can be the invalid value (iconv_t)-1, which callers test with Valid.
    static iconv_t Get(int codePage, bool toWide) {
        thread_local Cache cache;
        auto key = std::make_pair(codePage, toWide);
        auto it = cache.descriptors.find(key);
        if (it != cache.descriptors.end()) {
            // An earlier conversion may have stopped in the middle of a shift state. The reset
            // makes each conversion start afresh; a failed descriptor must not be passed to iconv
            // at all.
            if (it->second != reinterpret_cast<iconv_t>(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
            return it->second;
        }
        std::string name = IconvName(codePage);
        // Naming the byte order keeps iconv from writing a byte-order mark into the output. ToWide
        // and FromWide view these bytes directly as char16_t, which relies on a little-endian
        // machine.
        iconv_t cd = toWide ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
        // A failed open is stored as well, so an unknown code page costs one iconv_open per thread
        // and direction, not one per call.
        cache.descriptors.emplace(key, cd);
        return cd;
    }

private:
    // Not copyable, since two copies would close the same descriptors twice.
    struct Cache {
        Cache() = default;
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;
        ~Cache() {
            for (auto& [key, cd] : descriptors) {
                if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
            }
        }
        std::map<std::pair<int, bool>, iconv_t> descriptors;
    };
};

bool Valid(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

// The Windows code pages the suite converts, held as tables built once from
// iconv one code at a time. Converting code by code keeps every character
// apart as Windows does (iconv's 1255 and 1258 converters compose a letter
// with a following mark and hold it back until they see the next byte), and
// lets a bad byte be skipped without touching the converter's state.
bool IsTableCodePage(int codePage) {
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950: return true;
    default: return codePage >= 1250 && codePage <= 1258;
    }
}

// These pages get their undefined bytes filled in by BuildTable. 874 is a single-byte page too but
// is not in this group, so its undefined bytes stay unconvertible.
bool IsSingleByteWindows(int codePage) { return codePage >= 1250 && codePage <= 1258; }

constexpr char16_t kNone = 0xFFFF;  // no code page maps a code to U+FFFF
constexpr std::uint16_t kNoCode = 0;  // byte 0 maps to U+0000 and is never looked up

// Filled by BuildTable and only read afterwards. `pairs` stays empty for single-byte pages, which
// is sound because `lead` is then false for each byte and `pairs` is never indexed. `reverse` has
// 65536 entries, so any UTF-16 unit can index it without a check.
struct CodeTable {
    std::array<char16_t, 256> single{};                 // kNone: not a character alone
    std::array<bool, 256> lead{};                       // starts a two-byte code
    std::vector<char16_t> pairs;                        // [lead * 256 + trail], kNone when undefined
    std::vector<std::uint16_t> reverse;                 // [character]: code (byte or lead<<8|trail)
};

// One code converted alone, on a fresh converter state; the single UTF-16
// unit it gives, or kNone.
char16_t ConvertAlone(iconv_t cd, const char* code, std::size_t size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char16_t out[4];
    char* ip = const_cast<char*>(code);
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = size, ol = sizeof out;
    // A lead byte without its trail byte fails here as incomplete input, so it gets no entry in
    // `single`.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return kNone;
    // Some converters hold a letter back in case a combining mark follows. The flush makes them
    // write it; without it such a letter would give no output and be taken for undefined.
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return kNone;
    // A table entry holds one UTF-16 unit, so codes that give a surrogate pair or a sequence of
    // characters count as undefined.
    if (sizeof out - ol != sizeof(char16_t)) return kNone;
    return out[0] == 0xFFFD ? kNone : out[0];
}

// The code iconv writes for one character (the standard one of duplicates).
std::optional<std::uint16_t> EncodeAlone(iconv_t cd, char16_t c) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[8];
    char* ip = reinterpret_cast<char*>(&c);
    char* op = out;
    std::size_t il = sizeof c, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return std::nullopt;
    const std::size_t n = sizeof out - ol;
    if (n == 1) return static_cast<unsigned char>(out[0]);
    // The first byte goes into the high half: 0x81 0x40 becomes 0x8140, the same form as the index
    // into `pairs`.
    if (n == 2) return static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    return std::nullopt;
}

// Decodes each possible code to fill the forward tables and derives `reverse` from the results. It
// opens its own descriptors and closes them on each return path. The result is null when iconv
// lacks either direction, and the callers then fall back to the streaming path.
std::unique_ptr<CodeTable> BuildTable(int codePage) {
    const std::string name = IconvName(codePage);
    iconv_t toWide = iconv_open("UTF-16LE", name.c_str());
    if (!Valid(toWide)) return nullptr;
    iconv_t fromWide = iconv_open(name.c_str(), "UTF-16LE");
    if (!Valid(fromWide)) {
        iconv_close(toWide);
        return nullptr;
    }
    auto table = std::make_unique<CodeTable>();
    // The arrays start out as zeros, which would read as U+0000, so undefined entries have to be
    // marked explicitly.
    table->single.fill(kNone);
    table->reverse.assign(0x10000, kNoCode);
    std::vector<std::uint16_t> count(0x10000, 0);
    // Records the first code found for a character and counts the others. Single bytes are added
    // before pairs and both in ascending order, so the lowest code is the provisional choice.
    auto add = [&](std::uint16_t code, char16_t c) {
        if (count[c]++ == 0) table->reverse[c] = code;
    };
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        table->single[b] = ConvertAlone(toWide, &byte, 1);
        if (table->single[b] != kNone) add(static_cast<std::uint16_t>(b), table->single[b]);
    }
    // 874 has no two-byte codes, so the pair scan is limited to the four East Asian pages.
    if (!IsSingleByteWindows(codePage) && codePage != 874) {
        table->pairs.assign(0x10000, kNone);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const char16_t c = ConvertAlone(toWide, code, 2);
                if (c == kNone) continue;
                const auto index = static_cast<std::uint16_t>(lead << 8 | trail);
                table->pairs[index] = c;
                // A byte counts as a lead byte only once at least one pair starting with it has
                // decoded.
                table->lead[lead] = true;
                add(index, c);
            }
        }
    }
    // Characters with several codes go back to the one the code page names
    // as standard.
    for (std::size_t c = 0; c < count.size(); ++c) {
        // Only characters reached by two or more codes need iconv's decision. If iconv cannot
        // encode one of them, the first code found stays.
        if (count[c] < 2) continue;
        if (auto code = EncodeAlone(fromWide, static_cast<char16_t>(c))) table->reverse[c] = *code;
    }
    // Bytes a single-byte Windows code page leaves undefined map to
    // U+0080..U+00FF and back, as Windows does, so every byte survives a
    // round trip.
    if (IsSingleByteWindows(codePage)) {
        // If iconv leaves 0x81 undefined in 1252, for example, `single[0x81]` becomes U+0081 and
        // `reverse[0x81]` becomes 0x81.
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (table->single[b] != kNone) continue;
            table->single[b] = static_cast<char16_t>(b);
            // A character that a defined byte already produces keeps that byte. The count has to
            // be set along with the code, or the last loop below would erase the entry.
            if (count[b] == 0) {
                table->reverse[b] = static_cast<std::uint16_t>(b);
                count[b] = 1;
            }
        }
    }
    // U+0000 is byte 0 in every code page.
    count[0] = 1;
    // This value equals kNoCode, which is why TableFromWide tests for U+0000 separately.
    table->reverse[0] = 0;
    // Mark characters without any code.
    for (std::size_t c = 1; c < count.size(); ++c)
        if (count[c] == 0) table->reverse[c] = kNoCode;
    iconv_close(toWide);
    iconv_close(fromWide);
    return table;
}

// Returns null for pages without a table and for tables that could not be built. The pointer stays
// good after the lock is released, because entries are never removed or replaced.
const CodeTable* TableFor(int codePage) {
    if (!IsTableCodePage(codePage)) return nullptr;
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodeTable>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(codePage);
    // The table is built with the lock held, so threads that need any table wait but none is built
    // twice. A null result is stored too and not tried again.
    if (it == tables.end()) it = tables.emplace(codePage, BuildTable(codePage)).first;
    return it->second.get();
}

// Sets `lossy` but never clears it; ToWide has done that beforehand.
std::u16string TableToWide(const CodeTable& table, std::string_view bytes, bool* lossy) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte at the very end, or one whose pair is undefined, falls through to the
        // single-byte lookup. In 932, 0x82 0x20 gives U+FFFD and then a space, so the second byte
        // is not swallowed.
        if (table.lead[b] && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            const char16_t c = table.pairs[static_cast<std::size_t>(b) << 8 | trail];
            if (c != kNone) {
                out += c;
                i += 2;
                continue;
            }
        }
        if (table.single[b] != kNone) {
            out += table.single[b];
        } else {
            // A byte that is no character (a lead byte without a valid trail
            // byte included): the next byte is read on its own.
            out += u'\uFFFD';
            if (lossy) *lossy = true;
        }
        ++i;
    }
    return out;
}

std::string TableFromWide(const CodeTable& table, std::u16string_view text, bool* lossy) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const std::uint16_t code = table.reverse[c];
        if (c == 0 || code != kNoCode) {
            // Lead bytes start at 0x81, so a pair is always above 0xFF and a single byte never is.
            // 0x8140 is written as 0x81, then 0x40.
            if (code > 0xFF) out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            continue;
        }
        // No code for it; a surrogate pair is one character and one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        out += '?';
        if (lossy) *lossy = true;
    }
    return out;
}

int Resolve(int codePage) { return codePage == 0 ? AnsiCodePage() : codePage; }

// Expects a valid code point; WideToUtf8 replaces lone surrogates before calling. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The override wins over PALLIX_CODEPAGE, and 1252 applies when neither gives a usable number. The
// number is not checked against the converters that exist.
int AnsiCodePage() {
    int over = g_codePageOverride.load();
    if (over != 0) return over;
    if (auto env = GetEnv("PALLIX_CODEPAGE")) {
        char* end = nullptr;
        long cp = std::strtol(env->c_str(), &end, 10);
        // The whole value must be a number: the first test rejects text without digits, the second
        // a tail as in "1252x". A number too large for strtol comes back as LONG_MAX and fails the
        // range test.
        if (end != env->c_str() && *end == '\0' && cp > 0 && cp < 100000) return static_cast<int>(cp);
    }
    return 1252;
}

void SetAnsiCodePageForTesting(int codePage) { g_codePageOverride.store(codePage); }

std::u16string ToWide(std::string_view bytes, int codePage, bool* lossy) {
    if (lossy) *lossy = false;
    codePage = Resolve(codePage);
    std::u16string out;
    if (bytes.empty()) return out;
    if (codePage == 65001) {
        std::u16string w = Utf8ToWide(bytes);
        // Invalid bytes show up as a difference after the round trip, since each became U+FFFD,
        // which encodes as EF BF BD. A genuine U+FFFD in the input comes back unchanged and is not
        // reported as a loss.
        if (lossy && WideToUtf8(w) != bytes) *lossy = true;
        return w;
    }
    if (const CodeTable* table = TableFor(codePage)) return TableToWide(*table, bytes, lossy);
    iconv_t cd = Converter::Get(codePage, true);
    if (!Valid(cd)) {
        // Unknown code page: bytes below 0x80 as ASCII, the rest unconvertible.
        for (char c : bytes) {
            auto b = static_cast<unsigned char>(c);
            if (b < 0x80) out += static_cast<char16_t>(b);
            else {
                out += u'\uFFFD';
                if (lossy) *lossy = true;
            }
        }
        return out;
    }
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char16_t buf[1024];
    while (inLeft > 0) {
        char* op = reinterpret_cast<char*>(buf);
        std::size_t outLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &op, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        int err = errno;
        // Done before looking at the error, since iconv has already written whatever it converted
        // ahead of the bad byte.
        out.append(buf, (sizeof buf - outLeft) / sizeof(char16_t));
        if (rc != static_cast<std::size_t>(-1)) continue;
        // The buffer was merely full. The input pointer has moved on, so the next round continues
        // with an empty buffer.
        if (err == E2BIG) continue;
        // EILSEQ / EINVAL: the converter may have taken the bad bytes
        // already; step over one byte only when there is one left.
        out += u'\uFFFD';
        if (lossy) *lossy = true;
        if (inLeft > 0) {
            ++in;
            --inLeft;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state.
    char* op = reinterpret_cast<char*>(buf);
    std::size_t outLeft = sizeof buf;
    // A converter that still holds back its last character writes it here, so the call needs a
    // real output buffer and not null pointers.
    iconv(cd, nullptr, nullptr, &op, &outLeft);
    out.append(buf, (sizeof buf - outLeft) / sizeof(char16_t));
    return out;
}

std::string FromWide(std::u16string_view text, int codePage, bool* lossy) {
    if (lossy) *lossy = false;
    codePage = Resolve(codePage);
    std::string out;
    if (text.empty()) return out;
    if (codePage == 65001) {
        std::string s = WideToUtf8(text);
        // Here only a lone surrogate can make the round trip differ, because WideToUtf8 turns it
        // into U+FFFD.
        if (lossy && Utf8ToWide(s) != text) *lossy = true;
        return s;
    }
    if (const CodeTable* table = TableFor(codePage)) return TableFromWide(*table, text, lossy);
    iconv_t cd = Converter::Get(codePage, false);
    if (!Valid(cd)) {
        for (char16_t c : text) {
            if (c < 0x80) out += static_cast<char>(c);
            else {
                out += '?';
                if (lossy) *lossy = true;
            }
        }
        return out;
    }
    out.reserve(text.size());
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    // iconv counts bytes, so lengths in this loop are twice the number of UTF-16 units.
    std::size_t inLeft = text.size() * sizeof(char16_t);
    char buf[4096];
    while (inLeft > 0) {
        char* op = buf;
        std::size_t outLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &op, &outLeft);
        int err = errno;
        out.append(buf, sizeof buf - outLeft);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (err == E2BIG) continue;
        out += '?';
        if (lossy) *lossy = true;
        if (inLeft >= sizeof(char16_t)) {
            // One character that does not convert (a surrogate pair counts as one).
            char16_t c = 0;
            // iconv leaves `in` at the character it could not convert. The unit is copied out
            // because `in` is a byte pointer.
            std::memcpy(&c, in, sizeof c);
            std::size_t units = 1;
            if (c >= 0xD800 && c <= 0xDBFF && inLeft >= 2 * sizeof(char16_t)) {
                char16_t next = 0;
                std::memcpy(&next, in + sizeof(char16_t), sizeof next);
                if (next >= 0xDC00 && next <= 0xDFFF) units = 2;
            }
            in += units * sizeof(char16_t);
            inLeft -= units * sizeof(char16_t);
        } else {
            // Less than one whole unit remains, so nothing more can be read and the loop ends.
            inLeft = 0;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* op = buf;
    std::size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &op, &outLeft);
    out.append(buf, sizeof buf - outLeft);
    return out;
}

bool CodePageHolds(std::u16string_view text, int codePage) {
    // Does the full conversion and keeps only the flag. Looking for '?' in the result would not
    // do, as the text may contain real question marks. Empty text is always held.
    bool lossy = false;
    (void)FromWide(text, codePage, &lossy);
    return !lossy;
}

std::string AsciiLower(std::string_view text) {
    // Works without the locale and leaves bytes from 0x80 up alone, so the multi-byte characters
    // of UTF-8 come through intact.
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Works in place and keeps the length. The cast matters where char is signed: bytes from 0x80 up
// would otherwise be negative, fall below 0x20 and be masked.
void MaskControlCharacters(std::string& line) {
    for (char& c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
}

// Each invalid byte gives one U+FFFD and only that byte is skipped, so a valid character right
// after it is still found. A sequence cut off at the end, such as E2 82, gives two of them. A
// leading UTF-8 byte-order mark is not removed and comes out as U+FEFF.
std::u16string Utf8ToWide(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        // `n` is the length the first byte announces. C0 and C1 could only start overlong forms
        // and F5 upwards would exceed U+10FFFF, so these end up in the last branch along with
        // stray continuation bytes.
        if (c < 0x80) { cp = c; n = 1; }
        else if (c >= 0xC2 && c < 0xE0) { cp = c & 0x1F; n = 2; }
        else if (c >= 0xE0 && c < 0xF0) { cp = c & 0x0F; n = 3; }
        else if (c >= 0xF0 && c < 0xF5) { cp = c & 0x07; n = 4; }
        else { out += u'\uFFFD'; ++i; continue; }
        if (i + n > s.size()) { out += u'\uFFFD'; ++i; continue; }
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are invalid.
        if (ok && ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) { out += u'\uFFFD'; ++i; continue; }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The inverse of the split in Utf8ToWide: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view bytes, int codePage) {
    // With UTF-8 as the code page the bytes are returned untouched, so invalid sequences are kept
    // where ToWide would have replaced them.
    if (Resolve(codePage) == 65001) return std::string(bytes);
    return WideToUtf8(ToWide(bytes, codePage));
}

// Goes through UTF-16 and reports no loss: characters the code page lacks silently become '?'.
// Callers who need to know can ask CodePageHolds first.
std::string Utf8ToAnsi(std::string_view utf8, int codePage) {
    if (Resolve(codePage) == 65001) return std::string(utf8);
    return FromWide(Utf8ToWide(utf8), codePage);
}

bool HasUtf16LeBom(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

std::u16string DecodeUtf16Le(std::string_view bytes) {
    if (HasUtf16LeBom(bytes)) bytes.remove_prefix(2);
    std::u16string out;
    // An odd byte at the end is dropped by the division.
    out.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Putting the units together from bytes makes the result independent of the machine's byte
        // order and of the alignment of `bytes`.
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::string EncodeUtf16Le(std::u16string_view text, bool withBom) {
    std::string out;
    out.reserve(text.size() * 2 + 2);
    if (withBom) out += "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first: U+20AC is written as AC 20.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string EncodeAnsiOrUtf16(std::u16string_view text) {
    bool lossy = false;
    std::string bytes = FromWide(text, 0, &lossy);
    // The choice is made for the text as a whole: a single character outside the code page turns
    // all of it into UTF-16.
    return lossy ? EncodeUtf16Le(text, true) : bytes;
}

std::u16string DecodeAnsiOrUtf16(std::string_view bytes) {
    return HasUtf16LeBom(bytes) ? DecodeUtf16Le(bytes) : ToWide(bytes);
}

bool ReadUtf16File(const std::filesystem::path& path, std::u16string& out) {
    // Cleared before reading, so a failed read leaves `out` empty and not holding its former text.
    out.clear();
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return false;
    out = DecodeUtf16Le(bytes);  // without a BOM the bytes are taken as UTF-16LE all the same
    return true;
}

bool WriteUtf16File(const std::filesystem::path& path, std::u16string_view text) {
    return WriteFileAtomic(path, EncodeUtf16Le(text, true));
}

}  // namespace pallix
