/*
 * Keeps two logs of names, one for files and one for labels, and moves them to and from disk.
 * Names pass through Key before they are stored or looked up, so spellings that differ in ASCII
 * case or slash direction are one entry. On disk a log is a decimal count, a line feed, then the
 * names, each XORed with a key byte and set in quotes. The switches in readLogs gate adding,
 * loading and saving, but not lookups or clearing.
 */
#include "engine/read_logs.h"

#include <charconv>
#include <unordered_set>
#include <vector>

#include "engine/engine_state.h"
#include "platform/files.h"
#include "platform/text_conv.h"

ReadLogs readLogs;

namespace {

// The names in the order they were first seen, which is the order of the file.
struct NameLog {
    // The vector and the set hold the same keys: Add extends both or neither.
    std::vector<std::string> names;
    std::unordered_set<std::string> set;
};
NameLog fileLog, labelLog;

NameLog& LogOf(bool labels) { return labels ? labelLog : fileLog; }

// The name's key: ASCII letters in upper case, `/` as `\`; the second byte of a
// double-byte character is left alone, so that it never folds into another character.
std::string Key(std::string_view name) {
    std::string key(name);
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned char c = uint8_t(key[i]);
        if (IsLeadByte(c)) ++i;
        else if (c >= 'a' && c <= 'z') key[i] = char(c - 32);
        else if (c == '/') key[i] = '\\';
    }
    return key;
}

void Add(NameLog& log, std::string_view name) {
    // A full log drops new names without a report.
    if (log.names.size() >= kMaxLogNames) return;
    std::string key = Key(name);
    // The insert tells whether the key is new, so a repeat keeps its first place: bg/a.png and
    // BG\A.PNG give one entry.
    if (log.set.insert(key).second) log.names.push_back(std::move(key));
}

// A name longer than this does not come back from the file whole.
constexpr size_t kMaxLoggedName = 511;
// A name byte that scrambles to the quote would end the name early when read back.
constexpr uint8_t kQuote = '"';
// A name refused here is only left out of the file; the log in memory keeps it.
bool Writable(const std::string& name) {
    if (name.size() > kMaxLoggedName) return false;
    for (char c : name)
        if ((uint8_t(c) ^ kDatScriptKey) == kQuote) return false;
    return true;
}

}  // namespace

void AddToFileLog(std::string_view name) {
    if (readLogs.fileLogOn) Add(fileLog, name);
}
bool InFileLog(std::string_view name) { return fileLog.set.count(Key(name)) != 0; }
void AddToLabelLog(std::string_view label) {
    if (readLogs.labelLogOn) Add(labelLog, label);
}
bool InLabelLog(std::string_view label) { return labelLog.set.count(Key(label)) != 0; }
void ClearReadLogs() {
    fileLog = NameLog{};
    labelLog = NameLog{};
}

// Adds to what the log already holds. Damaged input ends the reading early, and the names read up
// to there stay.
void ReadLogBytes(std::string_view bytes, bool labels) {
    NameLog& log = LogOf(labels);
    size_t at = 0;
    // from_chars does not skip leading white space itself.
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        ++at;
    int64_t count = 0;
    auto [end, error] = std::from_chars(bytes.data() + at, bytes.data() + bytes.size(), count);
    if (error != std::errc()) return;
    at = size_t(end - bytes.data());
    // The count is an upper bound on quoted names read, repeats included; zero or a negative count
    // reads none.
    for (int64_t i = 0; i < count && log.names.size() < kMaxLogNames; ++i) {
        size_t open = bytes.find(kQuote, at);
        if (open == std::string_view::npos) return;
        size_t close = bytes.find(kQuote, open + 1);
        if (close == std::string_view::npos) return;
        std::string name(bytes.substr(open + 1, std::min(close - open - 1, kMaxLoggedName)));
        // XOR with the same byte undoes itself, so this mirrors the loop in LogFileBytes.
        for (char& c : name) c = char(uint8_t(c) ^ kDatScriptKey);
        Add(log, name);
        at = close + 1;
    }
}

std::string LogFileBytes(bool labels) {
    const NameLog& log = LogOf(labels);
    std::string names;
    size_t count = 0;
    for (const std::string& name : log.names) {
        if (!Writable(name)) continue;
        names += char(kQuote);
        for (char c : name) names += char(uint8_t(c) ^ kDatScriptKey);
        names += char(kQuote);
        ++count;
    }
    // The count comes from the names written, not the log's size: three names with one refused
    // give 2, and an empty log gives 0.
    return std::to_string(count) + "\n" + names;
}

void LoadReadLogs() {
    for (bool label : {false, true}) {
        if (!(label ? readLogs.labelLogOn : readLogs.fileLogOn)) continue;
        std::vector<uint8_t> bytes;
        // A file that cannot be read leaves its log as it was.
        if (ReadWholeFile(label ? readLogs.labelLogName : readLogs.fileLogName, &bytes))
            ReadLogBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), label);
    }
}

bool SaveReadLogs() {
    bool ok = true;
    for (bool label : {false, true}) {
        if (!(label ? readLogs.labelLogOn : readLogs.fileLogOn)) continue;
        const std::string& name = label ? readLogs.labelLogName : readLogs.fileLogName;
        std::string bytes = LogFileBytes(label);
        MakeFolderOf(name);
        // The write stands left of &&, so a failure on the file log does not keep the label log
        // from being written.
        ok = WriteFileAtomic(name, bytes.data(), bytes.size()) && ok;
    }
    return ok;
}
