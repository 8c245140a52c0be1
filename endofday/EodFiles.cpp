#include "endofday/EodFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "wire/ControllerFrame.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::eod {

namespace {

constexpr const char* kDefaultStore = "R0000000";

// A folder read from QMK.ini [EXE Paths].
fs::path QmkFolder(const char* key, const char* def)
{
    const IniFile qmk(ResolveCase(WindowsFolder() / "QMK.ini"));
    std::string value = qmk.ReadString("EXE Paths", key, def);
    if (value.empty() || value.back() != '\\')
        value += '\\';
    return FromAnsiWindowsPath(value);
}

std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::u16string TrimW(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return std::u16string(s.substr(b, e - b));
}

struct RecordFields {
    int minute = 0, field2 = 0, event = 0, field4 = 0;
};

std::optional<RecordFields> ReadFields(const std::string& record)
{
    RecordFields f;
    if (std::sscanf(record.c_str(), "%*c%04d,%03d,%03d,%03d", &f.minute, &f.field2, &f.event, &f.field4) != 4)
        return std::nullopt;
    return f;
}

bool IsCollectorDate(int event)
{
    return event == 10 || event == 11;
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return !tail.empty() && text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

fs::path EodPaths::dataFolder() const { return ResolveCase(folder / "Data"); }
fs::path EodPaths::inbox() const { return ResolveCase(folder / "Data" / "Inbox"); }
fs::path EodPaths::charts() const { return ResolveCase(folder / "Charts"); }

std::optional<EodPaths> FindEodPaths()
{
    EodPaths p;
    fs::path folder = ProgramFolder();
    bool viaQmk = folder.empty();
    auto qmkFolder = [&]() -> std::optional<fs::path> {
        if (!FolderExists(WindowsFolder()))
            return std::nullopt;
        return QmkFolder("YRQ", "C:\\Program Files\\QMK\\YRQ Pallix\\");
    };
    if (viaQmk) {
        auto f = qmkFolder();
        if (!f)
            return std::nullopt;
        folder = *f;
    }
    // The settings are read where they are, also from a file that cannot
    // be written; opening for appending creates an empty file when there
    // is none.
    const fs::path ini = yrq_ini::FileIn(folder);
    const bool readable = FileExists(ini) && ::access(ini.c_str(), R_OK) == 0;
    if (!readable && !AppendToFile(ini, "") && !viaQmk) {
        auto f = qmkFolder();
        if (!f)
            return std::nullopt;
        folder = *f;
    }
    p.folder = folder;
    p.yrqIni = yrq_ini::FileIn(folder);
    if (!ProgramFolder().empty())
        p.pcpFolder = ResolveCase(ProgramFolder().parent_path() / "POSInterface");
    else
        p.pcpFolder = QmkFolder("PCPallix", "C:\\Program Files\\QMK\\POSInterface");
    p.pcpIni = ResolveCase(p.pcpFolder / "PCPallix.ini");
    return p;
}

bool OutboxPending(const fs::path& inbox)
{
    // As the uploaders list it: a write in progress (or one a killed
    // program left) is no file waiting to be sent.
    return !FindFiles(inbox, "*", FindWhat::Both).empty();
}

bool IsValidStore(std::string_view store)
{
    if (store.size() != 8 || store[0] != 'R')
        return false;
    for (char c : store.substr(1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string StoreForFileNames(std::string_view store)
{
    return IsValidStore(store) ? std::string(store) : std::string(kDefaultStore);
}

TimePoint BusinessTime(TimePoint t)
{
    return ToLocal(t).hour < 5 ? t - std::chrono::seconds(86400) : t;
}

std::string FormatLocal(TimePoint t, const char* format)
{
    std::tm tm = ToTm(ToLocal(t));
    char buf[128];
    // The formats are the fixed ones of this folder's callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
#pragma GCC diagnostic pop
    return std::string(buf, n);
}

RunFiles MakeRunFiles(const EodPaths& paths, const std::string& store, TimePoint t0)
{
    RunFiles f;
    const fs::path inbox = paths.inbox();
    const fs::path data = paths.dataFolder();
    const std::string day = FormatLocal(t0, "%Y%m%d");
    f.log = inbox / (store + "_YRQLog_" + day + ".raw");
    f.dump = inbox / (store + "_YRQDump_" + day + ".raw");
    f.rawData = inbox / (store + "_YRQData_" + FormatLocal(BusinessTime(t0), "%Y%m%d%H%M%S") + ".raw");
    f.rawProducts = inbox / (store + "_YRQProducts_" + FormatLocal(BusinessTime(t0), "%Y%m%d") + ".raw");
    f.collectedData = data / (store + "_Data.yrq");
    f.collectedProducts = data / (store + "_Products.yrq");
    return f;
}

void EodLog::Write(std::string_view text, int channel)
{
    const bool toLog = channel == 1 && level_ >= 1;
    const bool toDump = (channel == 2 && level_ >= 2) || (channel == 3 && level_ >= 3);
    if (!toLog && !toDump)
        return;
    std::string& held = toLog ? logText_ : dumpText_;
    if (text.empty())
        held += FormatLocal(Now(), "%H:%M:%S - ");
    else
        held += text;
    if (held.empty() || held.back() != '\n')
        return;
    if (!toLog) {
        // Each whole dump line goes to the note as it is written; a request
        // (channel 3) is on the disk before it goes out.
        NoteDump(channel == 3);
        return;
    }
    if (!logStarted_) {
        logStarted_ = true;
        held += std::exchange(afterFirstLine_, {});
    }
    // The dump lines so far first: the log never runs ahead of what the
    // dump keeps of the same moment.
    NoteDump(true);
    PlaceLog();
}

void EodLog::NoteDump(bool sync)
{
    if (!note_)
        return;
    note_->AddDump(std::string_view(dumpText_).substr(dumpNoted_), sync);
    dumpNoted_ = dumpText_.size();
}

void EodLog::Stamped(std::string_view text, int channel)
{
    Write({}, channel);
    Write(text, channel);
}

void EodLog::AfterFirstLine(std::string text)
{
    if (level_ < 1 || text.empty())
        return;
    if (!logStarted_) {
        afterFirstLine_ += text;
        return;
    }
    logText_ += text;
    PlaceLog();
}

bool EodLog::PlaceDump()
{
    // The note holds every line placed (the closing blank lines too), and
    // places them itself, so that a run cut at any point has them in the
    // dump file once.
    NoteDump(true);
    const bool ok = note_ ? note_->PlaceDump(dump_, dumpText_) : PlaceAtEnd(dump_, dumpText_);
    dumpText_.clear();
    dumpNoted_ = 0;
    return ok;
}

namespace {

// What was found in place of an outbox file (a link), for the log: this
// thread's lines not placed yet.
thread_local std::string t_linkLines;

// An earlier run's file of the same day, not sent yet, keeps its lines
// before this run's: the whole file with `text` at its end. The outbox is
// also the person at the desk's: a link there (to a file only the
// service's user may read or write) is never read or written through, but
// replaced by a file of its own, and the log says so; one that cannot be
// replaced is left, and nothing is written.
std::optional<std::string> WithAtEnd(const fs::path& file, std::string_view text)
{
    std::string whole;
    if (ReadOwnFileBytes(file, whole))
        return whole + std::string(text);
    const int error = errno;
    const std::optional<std::string> link = LinkAt(file);
    if (!link) {
        if (FileExists(file))
            return std::nullopt;
        errno = error;
        return std::string(text);
    }
    const std::string name = file.filename().string();
    if (!ReplaceLinkWithFile(file)) {
        const std::string line = name + " is " + *link + " and cannot be replaced (" + std::strerror(errno) +
                                 "): it is left as it is, and nothing is written to it.\n";
        t_linkLines += FormatLocal(Now(), "%H:%M:%S - ") + line;
        std::fprintf(stderr, "%s", line.c_str());
        return std::nullopt;
    }
    t_linkLines += FormatLocal(Now(), "%H:%M:%S - ") + name + " was " + *link +
                   ": replaced by a file of its own; what it named is left as it was.\n";
    return std::string(text);
}

}  // namespace

bool EodLog::PlaceLog()
{
    // A link found in place of a file since the last line (the dump's) is
    // said before it; one found at the log's own name, after the lines
    // that the new log begins with.
    logText_.insert(0, std::exchange(t_linkLines, {}));
    bool ok = PlaceAtEnd(log_, logText_);
    if (ok)
        logText_.clear();
    // A link found in place of a file (this log too) is said in the log.
    if (!t_linkLines.empty()) {
        logText_ += std::exchange(t_linkLines, {});
        ok = PlaceAtEnd(log_, logText_) && ok;
        if (ok)
            logText_.clear();
        else
            t_linkLines.clear();  // held in logText_ for the next try
    }
    return ok;
}

bool EodLog::PlaceAtEnd(const fs::path& file, const std::string& text)
{
    if (text.empty())
        return true;
    const auto whole = WithAtEnd(file, text);
    return whole && WriteFileAtomic(file, *whole);
}

// ------------------------------------------------------------ run notes

namespace {

// A note's head: its kind, start, the name of its dump file and whether
// the dump lines are staged to go there. An earlier version's note has no
// such line.
constexpr std::string_view kRunNoteMarkV1 = "PALLIX RUN 1\n";
constexpr std::string_view kRunNoteMark = "PALLIX RUN 2\n";
constexpr std::string_view kStaged = "staged";
constexpr std::string_view kRunNotePrefix = ".YRQeod-";
constexpr std::string_view kRunNoteSuffix = ".run";
// A note longer than this is no note of ours (a night's dump is some ten
// kilobytes; three controllers and every retry stay far below).
constexpr std::uintmax_t kRunNoteLimit = 64u << 20;

std::string RunNoteHead(std::string_view kind, std::string_view started, std::string_view dumpName,
                        bool staged = false)
{
    return std::string(kRunNoteMark) + std::string(kind) + "\n" + std::string(started) + "\n" +
           std::string(dumpName) + "\n" + std::string(staged ? kStaged : "") + "\n";
}

// Where a note stages the whole dump file it puts in place: beside it,
// ".YRQeodDump-" in place of its ".YRQeod-".
fs::path StagedDumpOf(const fs::path& note)
{
    return note.parent_path() / (".YRQeodDump-" + note.filename().string().substr(kRunNotePrefix.size()));
}

// Puts the note's dump lines at the end of `dump`: the whole new file is
// staged beside the note, the note then says so, and the rename that puts
// the file in place is the one step that places them; after it, a note
// that says so without its staged file has its lines placed. So a run cut
// anywhere places them once, also when the dump file went to the server
// meanwhile. False when they could not be placed (the note says so, with
// the staged file: the next try makes the file anew).
bool PlaceNotedDump(const fs::path& note, std::string_view head, const fs::path& dump, std::string_view text)
{
    const fs::path staged = StagedDumpOf(note);
    const auto whole = WithAtEnd(dump, text);
    return whole && WriteFileAtomic(staged, *whole) && WriteFileAtomic(note, std::string(head) + std::string(text)) &&
           MoveFile(staged, dump, true);
}

bool IsRunNoteName(const std::string& name)
{
    return name.size() > kRunNotePrefix.size() + kRunNoteSuffix.size() && name.starts_with(kRunNotePrefix) &&
           name.ends_with(kRunNoteSuffix);
}

}  // namespace

RunNote::RunNote(const fs::path& dataFolder)
    : path_(dataFolder / (std::string(kRunNotePrefix) + FormatLocal(Now(), "%Y%m%d%H%M%S") + "-" +
                          std::to_string(::getpid()) + std::string(kRunNoteSuffix)))
{
}

bool RunNote::Begin(std::string_view kind, std::string_view started, const std::string& dumpName)
{
    kind_ = kind;
    started_ = started;
    begun_ = !path_.empty() && WriteFileAtomic(path_, RunNoteHead(kind, started, dumpName));
    return begun_;
}

void RunNote::AddDump(std::string_view text, bool sync)
{
    if (!begun_ || (text.empty() && !(sync && unsynced_)))
        return;
    if (AppendToFile(path_, text, sync))
        unsynced_ = !sync;
}

bool RunNote::PlaceDump(const fs::path& dump, const std::string& text)
{
    if (!begun_)
        return EodLog::PlaceAtEnd(dump, text);
    if (!text.empty() &&
        !PlaceNotedDump(path_, RunNoteHead(kind_, started_, dump.filename().string(), true), dump, text))
        return false;
    // Placed: the note keeps only its head.
    if (WriteFileAtomic(path_, RunNoteHead(kind_, started_, {})))
        unsynced_ = false;
    return true;
}

void RunNote::End()
{
    if (begun_) {
        DeleteFile(StagedDumpOf(path_));
        DeleteFile(path_);
    }
    begun_ = false;
}

std::vector<CutRun> TakeCutRuns(const fs::path& dataFolder, const fs::path& inbox)
{
    std::vector<CutRun> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, ec)) {
        std::error_code entryError;
        if (!IsRunNoteName(entry.path().filename().string()) || !entry.is_regular_file(entryError) ||
            entry.file_size(entryError) > kRunNoteLimit)
            continue;
        std::string bytes;
        if (!ReadFileBytes(entry.path(), bytes))
            continue;
        const bool older = bytes.starts_with(kRunNoteMarkV1);
        if (!older && !bytes.starts_with(kRunNoteMark))
            continue;
        std::size_t at = kRunNoteMark.size();
        std::string lines[4];
        bool whole = true;
        for (std::string& line : std::span(lines, older ? 3 : 4)) {
            const auto eol = bytes.find('\n', at);
            if (eol == std::string::npos) {
                whole = false;
                break;
            }
            line = bytes.substr(at, eol - at);
            at = eol + 1;
        }
        if (!whole)
            continue;
        // The dump is named without its folder: the lines go to this
        // installation's outbox, never elsewhere.
        if (lines[2].find('/') != std::string::npos || lines[2] == "." || lines[2] == "..")
            continue;
        CutRun run{lines[0], lines[1], lines[2].empty() ? fs::path() : inbox / lines[2], true};
        const std::string_view dumpText = std::string_view(bytes).substr(at);
        const fs::path staged = StagedDumpOf(entry.path());
        // A run cut once its staged dump went in place has its lines there.
        const bool placed = lines[3] == kStaged && !FileExists(staged);
        if (!placed && !run.dump.empty() && !dumpText.empty()) {
            std::string before;
            // An earlier version's run cut between placing its dump and
            // saying so in its note: its lines end the file.
            if (!older || !ReadFileBytes(run.dump, before) || !EndsWith(before, dumpText))
                run.dumpPlaced = PlaceNotedDump(entry.path(), RunNoteHead(lines[0], lines[1], lines[2], true),
                                                run.dump, dumpText);
        }
        if (run.dumpPlaced) {
            DeleteFile(staged);
            DeleteFile(entry.path());
        }
        found.push_back(std::move(run));
    }
    // The start texts begin with the month: order by year, month, day, time.
    auto key = [](const std::string& s) {  // "%m.%d.%Y, %H:%M:%S"
        return s.size() >= 20 ? s.substr(6, 4) + s.substr(0, 2) + s.substr(3, 2) + s.substr(12) : s;
    };
    std::sort(found.begin(), found.end(),
              [&](const CutRun& a, const CutRun& b) { return key(a.started) < key(b.started); });
    return found;
}

std::string DataRecordsText(const std::vector<std::string>& records, char open, TimePoint now,
                            int& dateRecords)
{
    dateRecords = 0;
    std::string out;
    if (records.empty())
        return out;
    std::optional<std::pair<int, int>> previous;
    std::optional<TimePoint> d1;
    for (const std::string& r : records) {
        const auto f = ReadFields(r);
        if (!f || !IsCollectorDate(f->event))
            continue;
        const std::pair<int, int> pair{f->field2, f->field4};
        if (previous && *previous == pair)
            continue;
        previous = pair;
        ++dateRecords;
        if (!d1) {
            LocalTime l;
            l.year = 2000 + (f->field4 >> 4);
            l.month = f->field4 & 0x0F;
            l.day = f->field2;
            l.hour = 12;
            d1 = FromLocal(l);
        }
    }
    const auto first = ReadFields(records.front());
    if (first && !IsCollectorDate(first->event)) {
        const LocalTime d0 = ToLocal(d1.value_or(now) - std::chrono::seconds(86400));
        const ErrorRecord made{(first->minute + 1439) % 1440, d0.day, 10, DateByte(d0.year, d0.month)};
        // The made-up record carries its own checksum, so it passes the
        // record rule wherever it is read.
        out += FormatErrorRecord(made, FramingOfOpen(open).value_or(Framing::Braces)) + "\n";
    }
    for (const std::string& r : records)
        out += r + "\n";
    return out;
}

namespace {

// A section name that reads as three numbers separated by dots ("%d.%d.%d":
// blanks and a sign allowed before each number, anything after the third).
// Numbers too long for an int stop at its limits.
bool ReadSectionDate(std::string_view name, LocalTime& date)
{
    int* targets[3] = {&date.year, &date.month, &date.day};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= name.size() || name[at] != '.')
                return false;
            ++at;
        }
        while (at < name.size() && std::isspace(static_cast<unsigned char>(name[at])))
            ++at;
        bool negative = false;
        if (at < name.size() && (name[at] == '-' || name[at] == '+'))
            negative = name[at++] == '-';
        const std::size_t digits = at;
        long long v = 0;
        for (; at < name.size() && name[at] >= '0' && name[at] <= '9'; ++at)
            v = std::min<long long>(v * 10 + (name[at] - '0'), 1LL << 32);
        if (at == digits)
            return false;
        v = negative ? -v : v;
        *targets[i] = static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
    }
    return true;
}

// What one data writer put into files while the records stayed in the
// controller.
struct Uncleared {
    std::vector<std::string> bodies;                          // records without their frame bytes
    std::vector<std::pair<std::string, std::string>> tails;   // file, the text it ends with
    // The records held back from the outbox until the clear: the raw file
    // they go to, its first line should it have to be made, and the records.
    struct Held {
        std::string raw, header, block;
    };
    std::optional<Held> held;
};

// A note of an earlier version (its raw files took the records before the
// clear, as its tails say) is still read.
constexpr std::string_view kUnclearedMarkV1 = "PALLIX UNCLEARED 1\n";
constexpr std::string_view kUnclearedMark = "PALLIX UNCLEARED 2\n";

std::string Body(const std::string& record)
{
    return record.size() >= 2 ? record.substr(1, record.size() - 2) : record;
}

std::optional<Uncleared> ReadUncleared(const fs::path& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return std::nullopt;
    const bool older = bytes.starts_with(kUnclearedMarkV1);
    if (!older && !bytes.starts_with(kUnclearedMark))
        return std::nullopt;
    std::size_t at = kUnclearedMark.size();
    auto line = [&](std::string& out) {
        const auto eol = bytes.find('\n', at);
        if (eol == std::string::npos)
            return false;
        out = bytes.substr(at, eol - at);
        at = eol + 1;
        return true;
    };
    auto number = [&](std::size_t& n) {
        std::string text;
        if (!line(text) || text.empty() || text.size() > 9 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        n = static_cast<std::size_t>(std::stoul(text));
        return true;
    };
    Uncleared u;
    std::size_t count = 0;
    if (!number(count))
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        std::string body;
        if (!line(body))
            return std::nullopt;
        u.bodies.push_back(std::move(body));
    }
    if (!number(count))
        return std::nullopt;
    auto text = [&](std::string& out) {
        std::size_t length = 0;
        if (!number(length) || bytes.size() - at < length)
            return false;
        out = bytes.substr(at, length);
        at += length;
        return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::string file, tail;
        if (!line(file) || !text(tail))
            return std::nullopt;
        u.tails.emplace_back(std::move(file), std::move(tail));
    }
    if (older)
        return u;
    if (!number(count) || count > 1)
        return std::nullopt;
    if (count == 1) {
        Uncleared::Held held;
        if (!line(held.raw) || !text(held.header) || !text(held.block))
            return std::nullopt;
        u.held = std::move(held);
    }
    return u;
}

bool WriteUncleared(const fs::path& path, const Uncleared& u)
{
    auto text = [](const std::string& t) { return std::to_string(t.size()) + "\n" + t; };
    std::string out(kUnclearedMark);
    out += std::to_string(u.bodies.size()) + "\n";
    for (const std::string& body : u.bodies)
        out += body + "\n";
    out += std::to_string(u.tails.size()) + "\n";
    for (const auto& [file, tail] : u.tails)
        out += file + "\n" + text(tail);
    out += u.held ? "1\n" + u.held->raw + "\n" + text(u.held->header) + text(u.held->block) : "0\n";
    return WriteFileAtomic(path, out);
}

// Where a note's held records wait, beside the note.
fs::path HeldDataFile(const fs::path& uncleared)
{
    fs::path held = uncleared;
    held += ".held";
    return held;
}

// Puts records held back in `staged` at the end of their raw file in the
// outbox. The rename that puts the file in place is the one step that sends
// them on (the staged file is then gone), so a run cut anywhere places them
// once: no staged file, nothing to place. False when they could not be
// placed; they wait for the next try.
bool PlaceHeld(const Uncleared::Held& held, const fs::path& staged, bool* moved = nullptr)
{
    if (moved != nullptr)
        *moved = false;
    if (!FileExists(staged))
        return true;
    std::string whole;
    if (!ReadFileBytes(held.raw, whole)) {
        if (FileExists(held.raw))
            return false;
        whole = held.header;
    }
    whole += held.block;
    std::string before;
    if ((!ReadFileBytes(staged, before) || before != whole) && !WriteFileAtomic(staged, whole))
        return false;
    if (!MoveFile(staged, held.raw, true))
        return false;
    if (moved != nullptr)
        *moved = true;
    // The disk holds the move before the uploader may send and delete it.
    FileSystemSync sync;
    sync.Add(held.raw.c_str());
    return sync.Sync();
}

constexpr std::string_view kNoteTail = ".uncleared-";

// The port a note is named after ("<tail><port>"); nothing for a name that
// is no note (the records it holds back are beside it, ".held" appended).
std::optional<int> PortOfNote(const fs::path& uncleared)
{
    const std::string name = uncleared.filename().string();
    const auto at = name.rfind(kNoteTail);
    if (at == std::string::npos)
        return std::nullopt;
    const std::string digits = name.substr(at + kNoteTail.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(digits);
}

HeldBlock BlockOf(const Uncleared& note, int port)
{
    return HeldBlock{static_cast<int>(note.bodies.size()), port, fs::path(note.held ? note.held->raw : "")};
}

// The notes beside `collected`, whatever their port, with their ports, in
// the order of the ports.
std::vector<std::pair<int, fs::path>> NotesBeside(const fs::path& collected)
{
    std::vector<std::pair<int, fs::path>> notes;
    std::error_code ec;
    const std::string prefix = HiddenSibling(collected, kNoteTail).filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(collected.parent_path(), ec))
        if (const auto port = PortOfNote(entry.path()); port && entry.path().filename().string().starts_with(prefix))
            notes.emplace_back(*port, entry.path());
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A note and the records it holds back go (its records are in another
// note now, or placed).
void RemoveNote(const fs::path& uncleared)
{
    std::error_code ec;
    fs::remove(uncleared, ec);
    fs::remove(HeldDataFile(uncleared), ec);
}

// Whether `text` holds every piece, in their order, the last one nearest
// its end.
bool HoldsInOrder(std::string_view text, const std::vector<std::string>& pieces)
{
    std::size_t end = text.size();
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (piece->empty() || piece->size() > end)
            return false;
        const std::size_t at = text.rfind(*piece, end - piece->size());
        if (at == std::string_view::npos)
            return false;
        end = at;
    }
    return true;
}

}  // namespace

fs::path UnclearedNote(const fs::path& collected, int port)
{
    return HiddenSibling(collected, std::string(kNoteTail) + std::to_string(port));
}

std::optional<HeldBlock> HeldBlockOf(const fs::path& uncleared)
{
    const std::optional<Uncleared> note = ReadUncleared(uncleared);
    if (!note || !note->held || !FileExists(HeldDataFile(uncleared)))
        return std::nullopt;
    return BlockOf(*note, PortOfNote(uncleared).value_or(0));
}

bool WriteDataBlock(const DataBlockFiles& files, const std::vector<std::string>& records, char open,
                    TimePoint now, int& dateRecords, bool& rawExisted, DataBlockReport* report)
{
    DataBlockReport told;
    const std::string block = DataRecordsText(records, open, now, dateRecords);
    std::vector<std::string> bodies;
    for (const std::string& r : records)
        bodies.push_back(Body(r));
    // Records an earlier run wrote and could not clear come first again,
    // whatever port that run read them on: of the notes whose records the
    // controller returns first, the one with the most (this port's when
    // two hold as many) is this controller's; the others hold fewer of the
    // same records, which this run's note holds again.
    const auto own = PortOfNote(files.uncleared);
    struct Found {
        int port;
        fs::path path;
        Uncleared note;
    };
    std::vector<Found> notes;
    for (auto& [port, path] : NotesBeside(files.collected))
        if (auto note = ReadUncleared(path))
            notes.push_back(Found{port, path, std::move(*note)});
    auto matches = [&](const Uncleared& u) {
        return !u.bodies.empty() && u.bodies.size() <= bodies.size() &&
               std::equal(u.bodies.begin(), u.bodies.end(), bodies.begin());
    };
    const Found* best = nullptr;
    for (const Found& f : notes)
        if (matches(f.note) &&
            (!best || f.note.bodies.size() > best->note.bodies.size() ||
             (f.note.bodies.size() == best->note.bodies.size() && f.path == files.uncleared)))
            best = &f;
    std::size_t overlap = best ? best->note.bodies.size() : 0;
    const std::optional<Uncleared> before = best ? std::optional<Uncleared>(best->note) : std::nullopt;
    if (best && best->note.held && FileExists(HeldDataFile(best->path)))
        told.readAgain = BlockOf(best->note, best->port);
    // Records an earlier run held back and the controller did not return:
    // it no longer has them, and they go out now. This port's note at once
    // (this run's note takes its name); another port's once no controller
    // of the run is left that may return them.
    std::vector<fs::path> taken;  // notes whose records this run's note holds
    for (const Found& f : notes) {
        if (matches(f.note)) {
            if (f.path != files.uncleared)
                taken.push_back(f.path);
            continue;
        }
        const bool ownPort = f.path == files.uncleared || (own && f.port == *own);
        if (!ownPort && !files.lastController)
            continue;
        bool moved = false;
        if (f.note.held && !PlaceHeld(*f.note.held, HeldDataFile(f.path), &moved))
            return false;
        if (moved)
            told.placed.push_back(BlockOf(f.note, f.port));
        if (!ownPort)
            RemoveNote(f.path);
    }
    if (report != nullptr)
        *report = told;
    const fs::path staged = HeldDataFile(files.uncleared);
    // Raw files an older version wrote before the clear, still in the
    // outbox, give those records back, so the server gets them once, in
    // this run's file.
    if (overlap > 0) {
        for (const auto& [name, tail] : before->tails) {
            const fs::path file(name);
            std::string old;
            if (file == files.collected || !ReadFileBytes(file, old) || !EndsWith(old, tail))
                continue;
            old.resize(old.size() - tail.size());
            const bool onlyHeader = !old.empty() && old.find('\n') == old.size() - 1;
            if (onlyHeader ? !DeleteFile(file) : !WriteFileAtomic(file, old))
                return false;
        }
    }

    std::string rawText;
    rawExisted = ReadOwnFileBytes(files.raw, rawText);
    if (!rawExisted)
        rawText = files.rawHeader;
    if (records.empty())
        return rawExisted || WriteFileAtomic(files.raw, rawText);

    // The collected file is shared by every controller: another one may
    // have added its records after the pieces this one left there.
    std::string collectedText;
    ReadFileBytes(files.collected, collectedText);
    std::vector<std::string> pieces;
    if (overlap > 0)
        for (const auto& [name, text] : before->tails)
            if (name == files.collected.string())
                pieces.push_back(text);
    bool held = !pieces.empty() && HoldsInOrder(collectedText, pieces);
    // The note takes a rerun's new records as one more piece before the
    // collected file is written; when that write failed, the file holds the
    // pieces before it, and the piece's records (one a line) are new again.
    if (!held && pieces.size() >= 2) {
        const auto lastRecords = static_cast<std::size_t>(std::count(pieces.back().begin(), pieces.back().end(), '\n'));
        const std::vector<std::string> earlier(pieces.begin(), pieces.end() - 1);
        if (lastRecords < overlap && HoldsInOrder(collectedText, earlier)) {
            overlap -= lastRecords;
            pieces = earlier;
            held = true;
        }
    }
    if (held) {
        std::string later;
        for (std::size_t i = overlap; i < records.size(); ++i)
            later += records[i] + "\n";
        if (!later.empty())
            pieces.push_back(later);
        collectedText += later;
    } else {
        pieces = {block};
        collectedText += block;
    }

    // The raw file goes to the server: its records wait in Data until the
    // controller confirms the clear, so that no upload meanwhile (the
    // backup run of a send after a night cut short) sends records the next
    // run reads again. The staged file, made first, marks them as not
    // placed yet; the note then names them, before the collected file
    // takes them.
    Uncleared note;
    note.bodies = std::move(bodies);
    for (std::string& piece : pieces)
        note.tails.emplace_back(files.collected.string(), std::move(piece));
    note.held = Uncleared::Held{files.raw.string(), rawText.substr(0, rawText.find('\n') + 1), block};
    if (!WriteFileAtomic(staged, rawText + block) || !WriteUncleared(files.uncleared, note))
        return false;
    // This run's note holds their records now: the notes another port left
    // go, so no later run places them again.
    for (const fs::path& path : taken)
        RemoveNote(path);
    return WriteFileAtomic(files.collected, collectedText);
}

bool PlaceUnclearedData(const fs::path& uncleared)
{
    const std::optional<Uncleared> note = ReadUncleared(uncleared);
    if (note && note->held && !PlaceHeld(*note->held, HeldDataFile(uncleared)))
        return false;
    std::error_code ec;
    fs::remove(uncleared, ec);
    return true;
}

int ProductCodePage(int language)
{
    switch (language) {
    case 6: return 932;
    case 10: return 949;
    case 11: return 950;
    case 12: return 936;
    // Other names went to the controller as 8-bit text in the installation's
    // code page (1252 unless PALLIX_CODEPAGE says otherwise).
    default: return AnsiCodePage();
    }
}

std::string NameFromController(std::string_view bytes, int language)
{
    std::u16string wide;
    switch (language) {
    case 6:
        for (unsigned char b : bytes)
            wide += static_cast<char16_t>(b >= 0xA0 ? 0x3000 + b : b);
        return FromWide(wide, 932);
    case 10:
    case 11:
    case 12:
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                     static_cast<unsigned char>(bytes[i + 1]));
            wide += (language != 10 && c == 0x2020) ? u' ' : c;
        }
        return FromWide(wide, ProductCodePage(language));
    default:
        return std::string(bytes);
    }
}

std::u16string StripControls(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c >= 0x20 && c != 0x7F)
            out += c;
    return out;
}

namespace {

// Brings an older 8-bit collected products file to UTF-16; the old form
// stays beside it with ".tmp" appended. False when it could not be written.
bool ConvertProductsToUtf16(const fs::path& collected, const std::string& bytes)
{
    std::u16string text;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1022)
            line.resize(1022);
        text += ToWide(line, 1252) + u"\r\n";
        pos = end + 1;
    }
    fs::path tmp = collected;
    tmp += ".tmp";
    CopyFile(collected, tmp, false);
    return WriteFileAtomic(collected, EncodeUtf16Le(text, true));
}

}  // namespace

std::vector<fs::path> WriteProductFiles(const fs::path& collected, const fs::path& raw, const ProductNames& names,
                                        int language, TimePoint now)
{
    std::string bytes;
    bool collectedReady = true;
    if (ReadFileBytes(collected, bytes)) {
        if (!HasUtf16LeBom(bytes))
            collectedReady = ConvertProductsToUtf16(collected, bytes);
    } else {
        collectedReady = WriteFileAtomic(collected, EncodeUtf16Le(u"", true));
    }
    const std::u16string section = Utf8ToWide(FormatLocal(BusinessTime(now), "%Y.%m.%d"));
    IniFile c(collected);
    const int cp = ProductCodePage(language);
    std::vector<std::pair<std::u16string, std::u16string>> values;
    for (int dp = 1; dp <= 2; ++dp) {
        for (int p = 1; p <= 24; ++p) {
            const std::u16string key = Utf8ToWide("DP" + std::to_string(dp) + "P" + std::to_string(p));
            const std::u16string name = TrimW(StripControls(ToWide(Trim(names[(dp - 1) * 24 + p - 1]), cp)));
            const std::u16string present = TrimW(c.ReadStringW(section, key).substr(0, 6));
            if (name.empty() && present.empty())
                continue;
            values.emplace_back(key, name);
        }
    }
    // Each file takes the names in one replace; the raw file is made under
    // a hidden name and put in place whole, so the outbox never holds half
    // of it.
    auto writeAll = [&](IniFile::Editor& e) {
        for (const auto& [key, name] : values)
            e.WriteStringW(section, key, name);
    };
    std::vector<fs::path> failed;
    if (!collectedReady || !c.Edit(writeAll))
        failed.push_back(collected);
    const fs::path work = TempSibling(raw);
    if (!WriteFileAtomic(work, EncodeUtf16Le(u"", true)) || !IniFile(work).Edit(writeAll) ||
        !MoveFile(work, raw, true)) {
        DeleteFile(work);
        failed.push_back(raw);
    }
    return failed;
}

TimeZoneKeys CurrentTimeZoneKeys()
{
    const TimeZoneInfo tz = GetTimeZoneInfo();
    TimeZoneKeys k;
    k.offset = tz.daylightNow ? -(tz.bias + tz.daylightBias) : -(tz.bias + tz.standardBias);
    k.bias = -tz.bias;
    k.standardBias = -tz.standardBias;
    k.daylightBias = -tz.daylightBias;
    k.dst = tz.daylightNow ? 1 : 0;
    return k;
}

void WriteTimeZoneKeys(IniFile::Editor& e, const TimeZoneKeys& k)
{
    e.WriteString("Timezone", "Offset", std::to_string(k.offset));
    e.WriteString("Timezone", "Bias", std::to_string(k.bias));
    e.WriteString("Timezone", "StandardBias", std::to_string(k.standardBias));
    e.WriteString("Timezone", "DaylightBias", std::to_string(k.daylightBias));
    e.WriteString("Timezone", "DST", std::to_string(k.dst));
}

void WriteTimeZoneSection(const fs::path& ini)
{
    const TimeZoneKeys keys = CurrentTimeZoneKeys();
    IniFile f(ini);
    f.Edit([&](IniFile::Editor& e) {
        e.DeleteSection("Timezone");
        WriteTimeZoneKeys(e, keys);
    });
}

bool CopyLabourFile(const fs::path& source, const fs::path& copy, TimePoint now, std::string& error)
{
    std::string bytes;
    errno = 0;
    if (!ReadFileBytes(source, bytes)) {
        error = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    // The copy is finished under a hidden name and then put in place, so
    // the outbox never holds a half-made labour file.
    const fs::path work = TempSibling(copy);
    if (!WriteFileAtomic(work, bytes)) {
        error = std::strerror(errno ? errno : EIO);
        DeleteFile(work);
        return false;
    }
    LocalTime cut = ToLocal(now);
    cut.day -= 16;
    cut.hour = cut.minute = cut.second = cut.millisecond = 0;
    const TimePoint cutoff = FromLocal(cut);
    IniFile ini(work);
    const std::vector<std::string> sections = ini.Sections();
    // Old dated sections go in one rewrite of the copy; a copy that keeps
    // them is still sent.
    ini.Edit([&](IniFile::Editor& e) {
        for (const std::string& name : sections) {
            LocalTime d;
            if (ReadSectionDate(name, d) && FromLocal(d) < cutoff)
                e.DeleteSection(name);
        }
    });
    WriteTimeZoneSection(work);
    if (!MoveFile(work, copy, true)) {
        error = std::strerror(errno ? errno : EIO);
        DeleteFile(work);
        return false;
    }
    return true;
}

void PurgeOldFiles(const EodPaths& paths, const std::string& store, int purgeDays, TimePoint now)
{
    const auto span = std::chrono::seconds(static_cast<long long>(purgeDays) * 86400);
    const LocalTime n = ToLocal(now);
    struct Pass {
        fs::path folder;
        std::string pattern;
        bool chart;
    };
    const Pass passes[] = {
        {paths.dataFolder(), std::string(kDefaultStore) + "_YRQ_????????.raw", false},
        {paths.dataFolder(), store + "_YRQ_????????.raw", false},
        {paths.charts(), "????????.chart", true},
    };
    for (const Pass& pass : passes) {
        for (const std::string& name : FindFiles(pass.folder, pass.pattern)) {
            LocalTime d = n;
            const int got = pass.chart
                                ? std::sscanf(name.c_str(), "%04d%02d%02d.chart", &d.year, &d.month, &d.day)
                                : std::sscanf(name.c_str(), "R%*07d_YRQ_%04d%02d%02d.raw", &d.year, &d.month, &d.day);
            if (got != 3)
                continue;
            if (FromLocal(d) < now - span)
                DeleteFile(pass.folder / name);
        }
    }
    // The collected products file keeps one section per day: the days past
    // the same span go, in one rewrite that keeps every other day whole.
    std::vector<std::string> owners{kDefaultStore};
    if (store != kDefaultStore)
        owners.push_back(store);
    for (const std::string& owner : owners) {
        const fs::path file = paths.dataFolder() / (owner + "_Products.yrq");
        if (!FileExists(file))
            continue;
        IniFile products(file);
        std::vector<std::string> old;
        for (const std::string& name : products.Sections()) {
            LocalTime d = n;
            if (ReadSectionDate(name, d) && FromLocal(d) < now - span)
                old.push_back(name);
        }
        if (!old.empty())
            products.Edit([&](IniFile::Editor& e) {
                for (const std::string& name : old)
                    e.DeleteSection(name);
            });
    }
}

}  // namespace pallix::eod
