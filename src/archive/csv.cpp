// The CSV commands: csvopen, csvclose, csvread, csveof, csvwrite. One file at a time.
// A file being written is held here and put in place by csvclose in one step, so that
// neither a crash nor the end of the engine leaves half a file where the old one was.
#include "archive/file_commands.h"

#include <vector>

#include "archive/archive.h"
#include "archive/resource.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/error.h"
#include "engine/query_commands.h"
#include "engine/readers.h"
#include "engine/variables.h"
#include "platform/files.h"

namespace {

struct CsvFile {
    std::string name;          // CP932; empty when none is open
    bool writing = false;      // kept by an unknown mode, as the flags below
    bool scrambled = false;
    bool firstWrite = false;
    bool fetched = false;      // a copy from the archives, deleted on close
    std::string fetchedPath;
    std::vector<uint8_t> bytes;   // the file read, or the records written
    size_t readPos = 0;
    bool hitEnd = false;
};
CsvFile csv;

void RequireOpen() {
    if (csv.name.empty()) ReportError("エラー", Utf8ToCp932("csvファイルを開いていません。"));
}

uint8_t Key() { return csv.scrambled ? kDatScriptKey : 0; }

void Put(std::string_view text) {
    if (!csv.writing) return;
    for (char c : text) csv.bytes.push_back(uint8_t(c) ^ Key());
}

// One field up to a comma, a line feed or the end; carriage returns are dropped, and for
// a number also tabs and spaces.
std::string ReadField(bool numeric) {
    std::string field;
    for (;;) {
        if (csv.writing || csv.readPos >= csv.bytes.size()) {
            csv.hitEnd = true;
            break;
        }
        uint8_t b = csv.bytes[csv.readPos++] ^ Key();
        if (b == ',' || b == '\n') break;
        if (b == '\r' || (numeric && (b == '\t' || b == ' '))) continue;
        field.push_back(char(b));
        if (IsLeadByte(b) && csv.readPos < csv.bytes.size()) field.push_back(char(csv.bytes[csv.readPos++] ^ Key()));
    }
    return field;
}

bool LoadForReading(const std::string& name) {
    if (IsSafeGameName(name) && FileExists(name)) return ReadWholeFile(name, &csv.bytes);
    std::string copy;
    if (!FetchFromArchives(name, &copy)) return false;
    csv.fetched = true;
    csv.fetchedPath = copy;
    int64_t size = PathFileSize(copy);
    return size >= 0 && ReadPathRange(copy, 0, size_t(size), &csv.bytes);
}

// csvopen file, mode
void CmdCsvopen() {
    if (!csv.name.empty()) ReportError("エラー", Utf8ToCp932("CSVファイルを二つ同時に開こうとしました。"));
    std::string name, mode;
    ReadStringExpr(&name);
    ExpectComma();
    ReadStringExpr(&mode);
    if (mode == "r" || mode == "rc" || mode == "w" || mode == "wc") {
        csv.writing = mode[0] == 'w';
        csv.scrambled = mode.size() == 2;
    }
    csv.bytes.clear();
    csv.readPos = 0;
    csv.hitEnd = false;
    csv.fetched = false;
    csv.fetchedPath.clear();
    bool ok = csv.writing ? IsSafeGameName(name) && CanCreateFile(name) : LoadForReading(name);
    if (!ok) {
        if (csv.fetched) RemovePath(csv.fetchedPath);
        ReportError("エラー", Utf8ToCp932("csvファイルが開けません。"));
    }
    csv.firstWrite = csv.writing;
    csv.name = name;
}

// csvclose
void CmdCsvclose() { CloseCsvFile(); }

// csvread target, target, ...
void CmdCsvread() {
    RequireOpen();
    lastResult.number = 0;
    for (;;) {
        SkipBlanks();
        char c = char(PeekByte());
        if (c == '$') {
            ++engine.scriptPos;
            std::string& target = StrVar(ReadNumber());
            target = ReadField(false);
        } else if (c == '%') {
            ++engine.scriptPos;
            int32_t& target = NumVar(ReadNumber());
            target = DecimalValue(ReadField(true));
        } else {
            ReportError("エラー", Utf8ToCp932("csvreadの指定が間違っています。"));
        }
        SkipBlanks();
        if (PeekByte() != ',') break;
        ExpectComma();
    }
    ApplyIntLimits();
}

// csveof %n
void CmdCsveof() {
    RequireOpen();
    SkipBlanks();
    if (PeekByte() != '%') ReportError("構文エラー", Utf8ToCp932("csveofの第一引数は数字変数です。"));
    ++engine.scriptPos;
    NumVar(ReadNumber()) = csv.hitEnd ? 1 : 0;
    ApplyIntLimits();
}

// csvwrite value, value, ...
void CmdCsvwrite() {
    RequireOpen();
    if (!csv.firstWrite) Put("\r\n");
    csv.firstWrite = false;
    for (;;) {
        SkipBlanks();
        char c = char(PeekByte());
        std::string text;
        if (c == '"' || c == '$') {
            ReadStringExpr(&text);
        } else if (c == '%' || c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            text = std::to_string(ReadExpression());
        } else {
            std::string name;
            ReadToken(&name);
            int32_t value;
            if (const std::string* alias = FindStrAlias(name)) text = *alias;
            else if (FindNumAlias(name, &value)) text = std::to_string(value);
            else ReportError("エラー", Utf8ToCp932("csvwriteの指定が間違っています。"));
        }
        Put(text);
        SkipBlanks();
        if (PeekByte() != ',') break;
        ExpectComma();
        Put(",");
    }
}

}  // namespace

void CloseCsvFile() {
    if (csv.name.empty()) return;
    if (csv.writing) WriteFileAtomic(csv.name, csv.bytes.data(), csv.bytes.size());
    if (csv.fetched) RemovePath(csv.fetchedPath);
    csv.name.clear();
    csv.bytes.clear();
    csv.bytes.shrink_to_fit();
    csv.fetched = false;
    csv.fetchedPath.clear();
}

const CommandEntry kCsvCommandList[] = {
    {"csvopen", CmdCsvopen},
    {"csvclose", CmdCsvclose},
    {"csvread", CmdCsvread},
    {"csveof", CmdCsveof},
    {"csvwrite", CmdCsvwrite},
};
const CommandTable csvCommands{kCsvCommandList};
