/*
 * Runs the program under test in processes of its own and gathers what it leaves behind. A GameDir
 * owns a temporary folder from constructor to destructor; scripts go into it as CP932 bytes, Run
 * puts the folder last on the command line, and RunProgram spawns, waits and returns the status
 * with both streams. ParseBoxes then turns standard error into message boxes. StartProgram and
 * WaitForExit split spawning from waiting, for a program that must run beside the test.
 */
#include "support/scenario.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/text_conv.h"

extern char** environ;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ToCp932(const std::string& utf8) { return Utf8ToCp932(utf8); }
std::string FromCp932(const std::string& cp932) { return Cp932ToUtf8(cp932); }

// A "=== " line opens a box and "=== answer: " closes it, so "=== pos", "12,34", "=== answer: ok"
// gives title "pos", text "12,34" and answer "ok". Ordinary lines outside a box are dropped.
std::vector<Box> ParseBoxes(const std::string& err) {
    std::vector<Box> boxes;
    std::istringstream in(err);
    std::string line;
    Box* open = nullptr;
    while (std::getline(in, line)) {
        // Tested first, because an answer line also starts with "=== ".
        if (line.rfind("=== answer: ", 0) == 0 && open) {
            open->answer = line.substr(12);
            // Each text line was stored with a line feed; the last one goes, so a one-line message
            // compares equal to its plain text.
            if (!open->text.empty() && open->text.back() == '\n') open->text.pop_back();
            open = nullptr;
        } else if (line.rfind("=== ", 0) == 0 && !open) {
            boxes.push_back(Box{line.substr(4), "", ""});
            // The pointer into the vector stays valid because nothing is pushed while a box is
            // open.
            open = &boxes.back();
        } else if (open) {
            open->text += line + "\n";
        }
    }
    return boxes;
}

GameDir::GameDir() {
    path_ = MakePrivateTempDir();
    // File() adds its own slash, and RunWithAutoplay appends a suffix to the path; with a trailing
    // slash that suffix would name a file inside the folder.
    if (!path_.empty() && path_.back() == '/') path_.pop_back();
}

GameDir::~GameDir() { RemoveTree(path_); }

void GameDir::WriteScript(const std::string& name, const std::string& utf8) const {
    WriteBytes(name, ToCp932(utf8));
}

void GameDir::WriteBytes(const std::string& name, const std::string& bytes) const {
    // The name may contain subfolders. File() puts in at least one slash, so rfind finds one, and
    // all before the last is created.
    std::string full = File(name);
    size_t slash = full.rfind('/');
    MakeDirectories(full.substr(0, slash));
    std::ofstream out(full, std::ios::binary);
    out << bytes;
}

std::string GameDir::Read(const std::string& name) const { return Slurp(File(name)); }

bool GameDir::Exists(const std::string& name) const { return access(File(name).c_str(), F_OK) == 0; }

RunResult GameDir::Run(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv{CORVANE_EXE, "--headless"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(path_);
    return RunProgram(argv);
}

RunResult GameDir::RunWithAutoplay(const std::string& autoplay, std::vector<std::string> extra) const {
    // Beside the folder, not in it, so the game sees only the files the test wrote. The
    // destructor's RemoveTree does not reach it, hence the unlink below.
    std::string file = path_ + ".autoplay";
    {
        // The inner scope closes the stream, so the lines are on disk before the program starts.
        std::ofstream out(file, std::ios::binary);
        out << autoplay;
    }
    extra.insert(extra.begin(), {"--autoplay", file});
    RunResult r = Run(extra);
    unlink(file.c_str());
    return r;
}

// The streams go to files instead of pipes: a program with much output cannot block on a full pipe
// while waitpid waits for it. The program needs a path, since posix_spawn does not search PATH,
// and the status stays -1 when the spawn fails.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd) {
    char outName[] = "/tmp/corvane-out-XXXXXX";
    char errName[] = "/tmp/corvane-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    RunResult r;
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit with 1 gives 1; death by signal 11 gives 139.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    r.out = Slurp(outName);
    r.err = Slurp(errName);
    unlink(outName);
    unlink(errName);
    return r;
}

int StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    // Keeps the "=" in the name, so that "HOME=" does not match "HOMEPATH=".
    auto name = [](const std::string& v) { return v.substr(0, v.find('=') + 1); };
    std::vector<std::string> vars;
    // An entry that ends in "=" is not passed on, but the loop below still drops the inherited
    // variable of that name. Entries must not be empty, as back() needs a character.
    for (const std::string& v : environment)
        if (v.back() != '=') vars.push_back(v);
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& v : environment) replaced = replaced || name(*e) == name(v);
        if (!replaced) vars.push_back(*e);
    }
    // The argument arrays want writable characters, so the strings are copied. Pointers are taken
    // only once copies and vars are complete, since a later push_back could move the strings.
    std::vector<std::string> copies = args;
    std::vector<char*> argv, envp;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A process can be waited for once; a second call for the same one gives -1.
int WaitForExit(int pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
