#include "engine/read_logs.h"

#include <string>
#include <unordered_set>

ReadLogs readLogs;

namespace {

std::unordered_set<std::string> fileLog, labelLog;

std::string Key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        else if (c == '/') c = '\\';
    }
    return key;
}

}  // namespace

void AddToFileLog(std::string_view name) {
    if (readLogs.fileLogOn) fileLog.insert(Key(name));
}
bool InFileLog(std::string_view name) { return fileLog.count(Key(name)) != 0; }
void AddToLabelLog(std::string_view label) {
    if (readLogs.labelLogOn) labelLog.insert(Key(label));
}
bool InLabelLog(std::string_view label) { return labelLog.count(Key(label)) != 0; }
void ClearReadLogs() {
    fileLog.clear();
    labelLog.clear();
}
