// corvane-arc: makes, lists, checks and unpacks the engine's archives, and scrambles
// script files, for game authors.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/encoders.h"
#include "archive/lzss.h"
#include "archive/picture_codec.h"
#include "engine/engine_state.h"
#include "platform/files.h"
#include "platform/text_conv.h"

namespace fs = std::filesystem;

namespace {

// Runs one command on archives or script files per call: main parses the arguments into Options
// and passes them to Create, List, Check, Extract or Scramble, whose result is the exit status.
// The reading commands start at Open, which settles the prefix length and loads the entry table;
// Check and Extract then pull each entry's data from the file through Decode and ReadRange. Create
// builds the whole archive in memory before writing it. Errors that end the run travel as
// exceptions to main, while bad entries are counted and the loop goes on.
const char* const kHelp = R"(Usage: corvane-arc COMMAND [OPTIONS] ...

Makes and inspects the archives the engine reads (arc.cva, arc1.cva ... arc9.cva).

Commands:
  create ARCHIVE [OPTIONS] PATH...
      Packs files and folders (folders with everything below them). Entry names are
      the paths relative to the base folder, with \ as separator, as scripts name them.
        --flavour cva|cv2|cv3   archive flavour: plain (default), one-byte or
                                two-byte prefix, as chosen by the script's cva, cv2
                                or cv3 command
        --store                 store every entry as it is (kind 0)
        --lzss                  compress every entry with LZSS (kind 2)
        --auto                  the smaller of stored and LZSS for each entry (default)
        --compress-pictures     store 24-bit BMP files with the picture compression
                                (kind 1); other files as the options above say
        -C DIR                  base folder: PATHs are taken relative to it
  list ARCHIVE [--flavour F]
      One line per entry: name, kind, stored length, decoded length.
  extract ARCHIVE [--flavour F] [-C DIR] [NAME...]
      Writes the entries (all, or those named; names ignore ASCII case and take / or \)
      below DIR (default: the current folder). Pictures become 24-bit BMP files.
  check ARCHIVE [--flavour F]
      Decodes every entry and reports each problem; exit status 1 if there is any.
  scramble IN OUT --as zat|dat
  unscramble IN OUT --as zat|dat
      Turns a plain script into crvbook.zat or crvbook.dat form, or back.

Without --flavour, list, extract and check work the flavour out from the file.
Exit status: 0 on success, 1 when a file cannot be read or written or check finds a
problem, 2 for a wrong command line.
)";

// Ends the run with status 2 and a pointer to the help. It does not derive from std::exception, so
// main needs a handler of its own for it.
struct UsageError {
    std::string message;
};
struct Failure {
    std::string message;
};

// An empty file succeeds with an empty vector; false means that the file did not open or that
// reading broke off. Whatever out held before is replaced once the file is open.
bool ReadFile(const fs::path& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void WriteFileReplacing(const fs::path& path, const std::vector<uint8_t>& bytes) {
    if (!WritePathReplacing(path.string(), bytes.data(), bytes.size())) throw Failure{path.string() + ": cannot be written"};
}

ArchiveFlavour ParseFlavour(const std::string& s) {
    if (s == "cva") return ArchiveFlavour::Plain;
    if (s == "cv2") return ArchiveFlavour::Cv2;
    if (s == "cv3") return ArchiveFlavour::Cv3;
    throw UsageError{"unknown flavour '" + s + "' (cva, cv2 or cv3)"};
}

const char* KindName(uint8_t kind) {
    switch (kind) {
    case EntryKind::Stored: return "stored";
    case EntryKind::Picture: return "picture";
    case EntryKind::Lzss: return "lzss";
    default: return "unknown";
    }
}

struct Options {
    std::vector<std::string> args;
    // Tells an explicit --flavour cva from the default of the same value: Open guesses when this
    // is false, whereas Create packs by flavour either way.
    bool flavourGiven = false;
    ArchiveFlavour flavour = ArchiveFlavour::Plain;
    PackMethod method = PackMethod::Auto;
    bool compressPictures = false;
    std::string base;
    std::string as;
};

Options ParseOptions(const std::vector<std::string>& argv, size_t from) {
    Options o;
    for (size_t i = from; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Moves i on to the value, so the loop does not read it again as an argument. The value is
        // taken whatever it looks like: -C --store names a folder called --store.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= argv.size()) throw UsageError{a + " needs a value"};
            return argv[++i];
        };
        if (a == "--flavour") {
            o.flavour = ParseFlavour(value());
            o.flavourGiven = true;
        } else if (a == "--store") o.method = PackMethod::Store;
        else if (a == "--lzss") o.method = PackMethod::Lzss;
        else if (a == "--auto") o.method = PackMethod::Auto;
        else if (a == "--compress-pictures") o.compressPictures = true;
        else if (a == "-C") o.base = value();
        else if (a == "--as") o.as = value();
        else if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option " + a};
        else o.args.push_back(a);
    }
    return o;
}

// An archive as read for listing, checking and extracting.
struct OpenArchive {
    fs::path path;
    // Bytes in front of the archive proper: 0, 1 or 2 when guessed. Entry offsets do not count
    // them, so ReadRange and Plausible add them.
    int prefix = 0;
    uint64_t size = 0;
    ArchiveTable table;
};

// Length the table should have, worked out from its names: 6 bytes, then 14 more than the name for
// each entry. Names of 5 and 8 bytes give 6 + 19 + 22 = 47.
uint64_t TableBytes(const ArchiveTable& t) {
    uint64_t n = 6;
    for (const ArchiveTableEntry& e : t.entries) n += e.name.size() + 1 + 13;
    return n;
}

// Judges a table read with a guessed prefix. With exact set, the table must also end just where
// the data starts; without it, a difference between the two is let through.
bool Plausible(const ArchiveTable& t, int prefix, uint64_t size, bool exact) {
    if (t.truncated || t.entries.size() != t.count) return false;
    // An empty table is one only as the whole file; any two zero bytes would do else.
    if (t.entries.empty()) return exact && TableBytes(t) == t.dataStart && uint64_t(prefix) + t.dataStart == size;
    // Data may reach the last byte of the file but not go beyond it. With size 100 and prefix 1,
    // offset 90 and length 9 fit; length 10 does not.
    for (const ArchiveTableEntry& e : t.entries)
        if (e.offset + prefix + e.storedLength > size) return false;
    return !exact || TableBytes(t) == t.dataStart;
}

OpenArchive Open(const std::string& file, const Options& o) {
    OpenArchive a;
    a.path = file;
    std::error_code ec;
    a.size = fs::file_size(a.path, ec);
    if (ec) throw Failure{file + ": cannot be read"};
    // A given flavour is taken at its word and skips Plausible. A table that ends early can
    // therefore get through here, which is what lets List and Check report one.
    if (o.flavourGiven) {
        a.prefix = PrefixLength(o.flavour);
        if (!ReadArchiveTable(file, a.prefix, &a.table)) throw Failure{file + ": cannot be read"};
        return a;
    }
    // All three prefixes get the strict test before the loose one is tried, so an exact fit with
    // prefix 2 beats a loose fit with prefix 0. Swapping the loops would reverse that.
    for (bool exact : {true, false})
        for (int prefix : {0, 1, 2}) {
            ArchiveTable t;
            if (ReadArchiveTable(file, prefix, &t) && Plausible(t, prefix, a.size, exact)) {
                a.prefix = prefix;
                a.table = std::move(t);
                return a;
            }
        }
    throw Failure{file + ": cannot be read: no flavour gives a consistent entry table (try --flavour)"};
}

bool ReadRange(const OpenArchive& a, uint64_t offset, uint64_t length, std::vector<uint8_t>* out) {
    uint64_t at = offset + uint64_t(a.prefix);
    // Checked before the buffer is sized, so a wild length in the table cannot ask for a huge
    // allocation. Subtracting from size avoids a sum of at and length that could wrap round.
    if (at > a.size || length > a.size - at) return false;
    std::ifstream in(a.path, std::ios::binary);
    in.seekg(std::streamoff(at));
    out->resize(size_t(length));
    in.read(reinterpret_cast<char*>(out->data()), std::streamsize(length));
    return bool(in);
}

// The file an entry decodes to; an empty string when it decodes, else the problem.
std::string Decode(const OpenArchive& a, const ArchiveTableEntry& e, std::vector<uint8_t>* out) {
    std::vector<uint8_t> in;
    switch (e.kind) {
    case EntryKind::Stored:
        // Stored data goes straight into out. It may be filled although a problem is returned, so
        // callers must look at the string first.
        if (!ReadRange(a, e.offset, e.decodedLength, out)) return "data runs past the end of the file";
        if (e.storedLength != e.decodedLength) return "stored and decoded lengths differ";
        return {};
    case EntryKind::Lzss:
        if (!ReadRange(a, e.offset, e.storedLength, &in)) return "data runs past the end of the file";
        DecodeLzss(in.data(), in.size(), e.decodedLength, out);
        if (out->size() != e.decodedLength)
            return "the LZSS stream gives " + std::to_string(out->size()) + " bytes, not " +
                   std::to_string(e.decodedLength);
        return {};
    case EntryKind::Picture: {
        if (!ReadRange(a, e.offset, e.storedLength, &in)) return "data runs past the end of the file";
        DecodedPicture picture;
        if (!DecodePicture(in.data(), in.size(), &picture)) return "the picture stream is corrupt";
        EncodeBmp24(picture, out);
        return {};
    }
    default: return "unknown kind " + std::to_string(e.kind);
    }
}

std::string DisplayName(const std::string& cp932) { return Cp932ToUtf8(cp932); }

// An entry name as a relative path below the extraction folder; empty when it would
// leave that folder.
fs::path SafeRelative(const std::string& cp932) {
    // Conversion has to come before the search for backslashes: in CP932 the byte 0x5C can also be
    // the second half of a two-byte character, and replacing it there would break the name.
    std::string utf8 = Cp932ToUtf8(cp932);
    for (char& c : utf8)
        if (c == '\\') c = '/';
    fs::path p(utf8);
    // The colon test refuses drive names such as c:/a or c:a on every platform, also where the
    // path library sees a plain relative name.
    if (p.is_absolute() || utf8.empty() || utf8[0] == '/' || (utf8.size() > 1 && utf8[1] == ':')) return {};
    for (const fs::path& part : p)
        if (part == ".." || part == ".") return {};
    return p;
}

int List(const Options& o) {
    if (o.args.size() != 1) throw UsageError{"list takes one ARCHIVE"};
    OpenArchive a = Open(o.args[0], o);
    for (const ArchiveTableEntry& e : a.table.entries)
        std::printf("%s\t%s\t%u\t%u\n", DisplayName(e.name).c_str(), KindName(e.kind), e.storedLength,
                    e.decodedLength);
    if (a.table.truncated) {
        std::fprintf(stderr, "%s: the entry table ends early (%zu of %u entries)\n", o.args[0].c_str(),
                     a.table.entries.size(), a.table.count);
        return 1;
    }
    return 0;
}

int Check(const Options& o) {
    if (o.args.size() != 1) throw UsageError{"check takes one ARCHIVE"};
    OpenArchive a = Open(o.args[0], o);
    int problems = 0;
    auto problem = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", o.args[0].c_str(), what.c_str());
        ++problems;
    };
    if (a.table.truncated)
        problem("the entry table ends early (" + std::to_string(a.table.entries.size()) + " of " +
                std::to_string(a.table.count) + " entries)");
    // Folded name to the name first seen. emplace leaves an existing key alone, so its false
    // result marks a later duplicate; that gives a warning and does not change the exit status.
    std::map<std::string, std::string> seen;
    std::vector<uint8_t> bytes;
    for (const ArchiveTableEntry& e : a.table.entries) {
        std::string folded = FoldArchiveName(e.name);
        if (!seen.emplace(folded, e.name).second)
            std::fprintf(stderr, "%s: warning: %s is hidden by an earlier entry of the same name\n",
                         o.args[0].c_str(), DisplayName(e.name).c_str());
        std::string why = Decode(a, e, &bytes);
        if (!why.empty()) problem(DisplayName(e.name) + ": " + why);
    }
    if (problems == 0)
        std::printf("%s: %zu entries, all good\n", o.args[0].c_str(), a.table.entries.size());
    return problems ? 1 : 0;
}

int Extract(const Options& o) {
    if (o.args.empty()) throw UsageError{"extract needs an ARCHIVE"};
    OpenArchive a = Open(o.args[0], o);
    fs::path base = o.base.empty() ? fs::path(".") : fs::path(o.base);
    std::vector<std::string> wanted;
    for (size_t i = 1; i < o.args.size(); ++i) wanted.push_back(FoldArchiveName(Utf8ToCp932(o.args[i])));
    std::vector<bool> found(wanted.size(), false);
    std::map<std::string, bool> done;
    int failures = 0;
    std::vector<uint8_t> bytes;
    for (const ArchiveTableEntry& e : a.table.entries) {
        std::string folded = FoldArchiveName(e.name);
        if (!wanted.empty()) {
            auto it = std::find(wanted.begin(), wanted.end(), folded);
            if (it == wanted.end()) continue;
            found[size_t(it - wanted.begin())] = true;
        }
        // The name is marked before decoding, so when the first entry turns out bad, a later one
        // of the same name is not written in its place.
        if (!done.emplace(folded, true).second) continue;   // the engine sees only the first
        auto skip = [&](const std::string& why) {
            std::fprintf(stderr, "%s: %s: %s; skipped\n", o.args[0].c_str(), DisplayName(e.name).c_str(), why.c_str());
            ++failures;
        };
        fs::path relative = SafeRelative(e.name);
        if (relative.empty()) {
            skip("name would leave the target folder");
            continue;
        }
        if (!relative.has_filename()) {
            skip("not a file name");
            continue;
        }
        std::string why = Decode(a, e, &bytes);
        if (!why.empty()) {
            skip(why);
            continue;
        }
        fs::path target = base / relative;
        // A link inside the target folder is not followed out of it.
        std::error_code baseError, folderError, ec;
        // weakly_canonical resolves links in the part of a path that exists and keeps the rest, so
        // this works before the folders are made.
        fs::path realBase = fs::weakly_canonical(base, baseError);
        fs::path realFolder = fs::weakly_canonical(target.parent_path(), folderError);
        // Compares whole path parts, so base /out does not accept /out2, as a text prefix would.
        // The test has to stay ahead of create_directories, which could otherwise make folders on
        // the far side of a link.
        if (baseError || folderError ||
            std::mismatch(realBase.begin(), realBase.end(), realFolder.begin(), realFolder.end()).first != realBase.end()) {
            skip("its folder leads out of the target folder");
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (!WritePathReplacing(target.string(), bytes.data(), bytes.size())) skip("cannot be written");
    }
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!found[i]) {
            std::fprintf(stderr, "%s: no entry %s\n", o.args[0].c_str(), o.args[i + 1].c_str());
            ++failures;
        }
    return failures ? 1 : 0;
}

// The entry name of a file below the base folder: relative, `\` as separator, CP932.
std::string EntryName(const fs::path& relative) {
    std::string utf8;
    // Builds the name part by part: img/./a.bmp becomes img\a.bmp. A .. has no place in an entry
    // name and ends the run.
    for (const fs::path& part : relative) {
        if (part == ".") continue;
        if (part == "..") throw Failure{relative.string() + ": lies outside the base folder"};
        if (!utf8.empty()) utf8 += '\\';
        utf8 += part.string();
    }
    // A character that CP932 lacks does not survive the way there and back, so comparing the two
    // strings finds a lossy name.
    std::string cp932 = Utf8ToCp932(utf8);
    if (utf8.empty() || Cp932ToUtf8(cp932) != utf8)
        throw Failure{relative.string() + ": the name cannot be written in Shift-JIS"};
    return cp932;
}

// Collects and checks all names first, then reads and packs, and writes last, so a failure before
// the write leaves an existing archive as it was.
int Create(const Options& o) {
    if (o.args.size() < 2) throw UsageError{"create needs an ARCHIVE and at least one PATH"};
    fs::path archive = o.args[0];
    fs::path base = o.base.empty() ? fs::path(".") : fs::path(o.base);
    std::error_code ec;
    fs::path archiveCanonical = fs::weakly_canonical(archive, ec);
    // The map sorts by folded name, which sets the order of packing; the order of the PATHs has no
    // influence.
    std::map<std::string, fs::path> files;   // folded name -> file
    std::map<std::string, std::string> names;
    auto add = [&](const fs::path& relative) {
        fs::path full = base / relative;
        // Matters when the archive lies in a folder being packed: a second run would otherwise
        // pack the result of the first.
        if (fs::weakly_canonical(full, ec) == archiveCanonical) return;   // not the archive itself
        std::string name = EntryName(relative.lexically_normal());
        std::string folded = FoldArchiveName(name);
        // Names that fold alike cannot share an archive, as the later one would be hidden. Naming
        // a file twice, by itself and through its folder, ends here as well.
        if (files.count(folded)) throw Failure{full.string() + ": a second file named " + DisplayName(name)};
        files[folded] = full;
        names[folded] = name;
    };
    for (size_t i = 1; i < o.args.size(); ++i) {
        fs::path relative = fs::path(o.args[i]).lexically_normal();
        if (relative.is_absolute()) throw UsageError{o.args[i] + ": give paths relative to the base folder (-C)"};
        fs::path full = base / relative;
        if (fs::is_directory(full, ec)) {
            for (auto it = fs::recursive_directory_iterator(full, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_regular_file(ec)) add(fs::relative(it->path(), base, ec));
            if (ec) throw Failure{full.string() + ": cannot be listed"};
        } else if (fs::is_regular_file(full, ec)) {
            add(relative);
        } else {
            throw Failure{full.string() + ": no such file or folder"};
        }
    }
    std::vector<PackedEntry> entries;
    for (const auto& [folded, path] : files) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, &bytes)) throw Failure{path.string() + ": cannot be read"};
        if (bytes.size() > 0xFFFFFFFFull) throw Failure{path.string() + ": larger than 4 GiB"};
        entries.push_back(PackFile(names[folded], std::move(bytes), o.method, o.compressPictures));
    }
    std::vector<uint8_t> out;
    std::string why;
    if (!BuildArchiveBytes(entries, o.flavour, &out, &why)) throw Failure{archive.string() + ": " + why};
    WriteFileReplacing(archive, out);
    std::printf("%s: %zu entries, %zu bytes\n", archive.string().c_str(), entries.size(), out.size());
    return 0;
}

// Serves both directions, since XOR with the same key undoes itself: b ^ key ^ key is b.
int Scramble(const Options& o) {
    if (o.args.size() != 2) throw UsageError{"scramble and unscramble take IN and OUT"};
    uint8_t key;
    if (o.as == "zat") key = kZatScriptKey;
    else if (o.as == "dat") key = kDatScriptKey;
    else throw UsageError{"--as zat or --as dat is needed"};
    std::vector<uint8_t> bytes;
    if (!ReadFile(o.args[0], &bytes)) throw Failure{o.args[0] + ": cannot be read"};
    for (uint8_t& b : bytes) b ^= key;
    // The input has been read in full by now, so IN and OUT may be the same file.
    WriteFileReplacing(o.args[1], bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // Help that was asked for goes to stdout with status 0; a missing command prints the same text
    // to stderr with status 2.
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h" || args[1] == "help") {
        std::fputs(kHelp, args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? 2 : 0;
    }
    const std::string& command = args[1];
    try {
        Options o = ParseOptions(args, 2);
        if (command == "create") return Create(o);
        if (command == "list") return List(o);
        if (command == "check") return Check(o);
        if (command == "extract") return Extract(o);
        if (command == "scramble" || command == "unscramble") return Scramble(o);
        throw UsageError{"unknown command " + command};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "corvane-arc: %s\nTry 'corvane-arc --help'.\n", e.message.c_str());
        return 2;
    } catch (const Failure& e) {
        std::fprintf(stderr, "corvane-arc: %s\n", e.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-arc: %s\n", e.what());
        return 1;
    }
}
