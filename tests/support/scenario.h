// Scenario tests: a small game folder in a temporary directory, run through the
// headless contract as a subprocess.
#pragma once
#include <string>
#include <vector>

struct RunResult {
    int status = -1;
    std::string out;   // standard output
    std::string err;   // standard error (message boxes), UTF-8
};

// The message boxes of a headless run, parsed from standard error.
struct Box {
    std::string title, text, answer;
};
std::vector<Box> ParseBoxes(const std::string& err);
// The text of the first box with this title, or a note that there was none.
inline std::string BoxText(const RunResult& r, const std::string& title) {
    for (const Box& b : ParseBoxes(r.err))
        if (b.title == title) return b.text;
    return "(no box " + title + ")";
}

class GameDir {
public:
    GameDir();
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes UTF-8 text converted to CP932 (a script as an author's editor saves it).
    void WriteScript(const std::string& name, const std::string& utf8) const;
    void WriteBytes(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // Runs `corvane --headless [extra...] DIR`; autoplay lines go to a file when given.
    RunResult Run(const std::vector<std::string>& extra = {}) const;
    RunResult RunWithAutoplay(const std::string& autoplay, std::vector<std::string> extra = {}) const;

private:
    std::string path_;
};

// Runs a program with arguments and captures both streams.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd = "");
// Starts a program beside the test, its streams thrown away, with `environment`
// (NAME=value; NAME= alone removes the name) in place of the test's own values; -1 when
// it cannot start.
int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
// Waits for a started program to end: its exit status, 128 + the signal that killed it.
int WaitForExit(int pid);

// The whole file's bytes; empty when it cannot be read.
std::string Slurp(const std::string& path);

std::string ToCp932(const std::string& utf8);
std::string FromCp932(const std::string& cp932);
