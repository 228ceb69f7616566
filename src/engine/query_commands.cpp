// The system-query commands: date, time, getversion, getreg, labelexist, chkdbg, getret.
#include "engine/query_commands.h"

#include <vector>

#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/files.h"
#include "platform/host.h"

// Reading does not clear it: a second getret gives the same value until something sets it again.
LastResult lastResult;

namespace {

constexpr size_t kMaxIniValue = 255;

// ASCII letters folded, double-byte characters kept whole.
std::string FoldIniName(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // The second byte of a CP932 character can lie in the range A to Z: 0x83 0x41 is one
        // katakana, and folding its 0x41 to 0x61 would make it another.
        if (IsLeadByte(c)) ++i;
        else if (c >= 'A' && c <= 'Z') out[i] = char(c + 32);
    }
    return out;
}

std::string_view TrimIni(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// At most `limit` bytes without cutting a double-byte character in two.
std::string CutBytes(std::string_view s, size_t limit) {
    size_t end = 0;
    while (end < s.size()) {
        // A lead byte that is the last byte of the string has no partner and counts as one.
        size_t width = IsLeadByte(static_cast<unsigned char>(s[end])) && end + 1 < s.size() ? 2 : 1;
        // With a limit of 255 and 254 bytes taken, a double-byte character would reach 256, so the
        // result stops at 254.
        if (end + width > limit) break;
        end += width;
    }
    return std::string(s.substr(0, end));
}

// date %y, %m, %d
void CmdDate() {
    int32_t& year = QueryNumTarget("構文エラー", "dateの第一引数は数字変数です。", true);
    ExpectComma();
    int32_t& month = QueryNumTarget("構文エラー", "dateの第ニ引数は数字変数です。", true);
    ExpectComma();
    int32_t& day = QueryNumTarget("構文エラー", "dateの第三引数は数字変数です。", true);
    // The clock is read once, after all the arguments, so that the three values belong to the same
    // moment.
    LocalTime t = host->LocalNow();
    // Only the last two digits, as a plain number: 2024 gives 24 and 2005 gives 5.
    year = t.year % 100;
    month = t.month;
    day = t.day;
}

// time %h, %m, %s
void CmdTime() {
    int32_t& hour = QueryNumTarget("構文エラー", "timeの第一引数は数字変数です。", true);
    ExpectComma();
    int32_t& minute = QueryNumTarget("構文エラー", "timeの第ニ引数は数字変数です。", true);
    ExpectComma();
    int32_t& second = QueryNumTarget("構文エラー", "timeの第三引数は数字変数です。", true);
    LocalTime t = host->LocalNow();
    hour = t.hour;
    minute = t.minute;
    second = t.second;
}

// getversion %n
void CmdGetversion() {
    QueryNumTarget("構文エラー", "getversionの第一引数は数字変数です。", true) = kEngineVersion;
    ApplyIntLimits();
}

// getreg $n, key, value — there is no registry here: the value is never found
void CmdGetreg() {
    std::string& target = QueryStrTarget("getregの第一引数は文字変数です。", true);
    // Both strings are read although nothing uses them, so that the script position moves past the
    // arguments.
    std::string key, value;
    ExpectComma();
    ReadStringExpr(&key);
    ExpectComma();
    ReadStringExpr(&value);
    // Cleared last, so a key or value expression that names the same variable still reads its old
    // text.
    target.clear();
}

// labelexist %n, label
void CmdLabelexist() {
    int32_t& target = QueryNumTarget("エラー", "labelexistの第一引数は数字変数です。");
    ExpectComma();
    std::string label;
    ReadLabel(&label);
    target = LabelExists(label);
}

// chkdbg %n
void CmdChkdbg() {
    // The right side of an assignment is evaluated first, so the file is looked up before the
    // argument is read.
    QueryNumTarget("構文エラー", "chkdbgの第一引数は数字変数です。") = FileExists(kDebugMarkerName);
}

// getret %n | ?array[...] | $n
void CmdGetret() {
    SkipBlanks();
    // The first character picks both the kind of target and the half of the result: % and ? take
    // the number, $ takes the text. For %5 the sign is skipped, ReadNumber gives 5, and the number
    // goes into variable 5.
    char c = char(PeekByte());
    if (c == '%') {
        ++engine.scriptPos;
        NumVar(ReadNumber()) = lastResult.number;
        ApplyIntLimits();
    } else if (c == '?') {
        ++engine.scriptPos;
        ArrayRef ref;
        ParseArrayRef(1, &ref);
        ArraySet(ref, lastResult.number);
    } else if (c == '$') {
        ++engine.scriptPos;
        StrVar(ReadNumber()) = lastResult.text;
    } else {
        ReportError("構文エラー", Utf8ToCp932("getretの第一引数は数字／文字変数／配列です。"));
    }
}

}  // namespace

// Scans the bytes line by line and returns at the first match, so of duplicate keys the earlier
// wins, and a section that appears twice is searched in both places. An absent key and a key with
// an empty value give the same empty result.
std::string IniValue(std::string_view file, std::string_view section, std::string_view key) {
    const std::string wantedSection = FoldIniName(TrimIni(section));
    const std::string wantedKey = FoldIniName(TrimIni(key));
    bool inSection = false;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string_view::npos) end = file.size();
        std::string_view line = file.substr(start, end - start);
        start = end + 1;
        // The CR goes before the trim, which strips only blanks and tabs; left in place it would
        // end the value and hide a closing quote.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimIni(line);
        // Tested after the trim, so an indented `;` line is a comment too. A `;` further along a
        // line stays part of the value.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without its `]` matches no section, so the lines under it are passed over
            // until the next header.
            inSection = close != std::string_view::npos &&
                        FoldIniName(TrimIni(line.substr(1, close - 1))) == wantedSection;
            continue;
        }
        // The first `=` splits the line: a=b=c has the key a and the value b=c.
        size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) continue;
        if (FoldIniName(TrimIni(line.substr(0, equals))) != wantedKey) continue;
        std::string_view value = TrimIni(line.substr(equals + 1));
        // One matching pair of quotes is removed, after the trim, so blanks inside the quotes
        // survive. The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return CutBytes(value, kMaxIniValue);
    }
    return {};
}

const CommandEntry kQueryCommandList[] = {
    {"date", CmdDate},
    {"time", CmdTime},
    {"getversion", CmdGetversion},
    {"getreg", CmdGetreg},
    {"labelexist", CmdLabelexist},
    {"chkdbg", CmdChkdbg},
    {"getret", CmdGetret},
};
// A view of the array above, not a copy: an entry added there is included without a change here.
const CommandTable queryCommands{kQueryCommandList};
