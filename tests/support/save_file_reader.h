// A reader of save files written from their layout alone, not from the engine's writer:
// the version, the state block group by group, the backlog lists, the line and colon
// counts and the note. The tests check what the engine writes against it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct SaveFileContents {
    bool whole = false;        // every field was there, and nothing but a note after them
    int32_t version = 0;
    std::vector<int32_t> textStyle;   // bold, shadow, page length, rmode, red, blue, green
    std::string backgroundName;
    std::string standingNames[3];
    struct Sprite {
        std::string name;
        int32_t x = 0, y = 0, visible = 0, cell = 0, alpha = 0;
    };
    std::vector<Sprite> sprites;       // 1000
    std::vector<int32_t> localNumbers;
    std::vector<std::string> localStrings;
    std::vector<int32_t> callStack;
    std::vector<int32_t> arrays;       // every element, in declaration order
    struct Sprite2 {
        std::string name;
        int32_t values[8] = {};
    };
    std::vector<Sprite2> sprites2;     // 256
    std::vector<std::string> pages, tags;
    int32_t line = -1, colon = -1;
    bool hasNote = false;
    std::string note;
};

class SaveFileReader {
public:
    explicit SaveFileReader(const std::string& bytes) : b_(bytes) {}

    // globalBorder and the number of array elements the script declares.
    SaveFileContents Read(int32_t globalBorder, int32_t arrayElements) {
        SaveFileContents c;
        c.version = I32();
        for (int i = 0; i < 7; ++i) c.textStyle.push_back(I32());
        Strings(2);                        // the setcursor names
        Ints(2);                           // windoweffect
        Strings(1);
        Ints(14);                          // the window, its picture
        Strings(1);
        Ints(6);                           // the cursor offsets
        c.backgroundName = Str();
        for (std::string& s : c.standingNames) s = Str();
        Ints(12);                          // standing places, cells, alphas
        for (int i = 0; i < 1000; ++i) {
            SaveFileContents::Sprite s;
            s.name = Str();
            for (int32_t* v : {&s.x, &s.y, &s.visible, &s.cell, &s.alpha}) *v = I32();
            c.sprites.push_back(s);
        }
        for (int32_t i = 0; i < globalBorder; ++i) {
            c.localNumbers.push_back(I32());
            c.localStrings.push_back(Str());
        }
        int32_t depth = I32();
        for (int32_t i = 0; i < depth && ok_; ++i) c.callStack.push_back(I32());
        Ints(5);                           // filters
        Strings(2);                        // players
        Ints(5);
        Ints(1);                           // bgmsave
        Strings(1);
        Ints(2);                           // erase and text modes
        if (c.version >= 1) Ints(100 * 7 + 100 * 6);
        Ints(1);                           // reserved
        Ints(2);                           // allsphide, lookback
        Strings(1);                        // btndef
        for (int32_t i = 0; i < arrayElements; ++i) c.arrays.push_back(I32());
        Ints(2);                           // effect speed, loopbgm
        Strings(2);
        Ints(3);                           // ruby
        Strings(1);
        Ints(1);
        for (int i = 0; i < 256; ++i) {
            SaveFileContents::Sprite2 s;
            s.name = Str();
            for (int32_t& v : s.values) v = I32();
            c.sprites2.push_back(s);
        }
        Ints(6);                           // the tag and hidden flags
        for (auto* list : {&c.pages, &c.tags}) {
            int32_t n = I32();
            for (int32_t i = 0; i < n && ok_; ++i) list->push_back(Str());
        }
        c.line = I32();
        c.colon = I32();
        if (!ok_) return c;
        std::string rest = b_.substr(at_);
        if (!rest.empty()) {
            if (rest.size() < 3 || rest.front() != '"' || rest.substr(rest.size() - 2) != "\"*") return c;
            c.hasNote = true;
            c.note = rest.substr(1, rest.size() - 3);
        }
        c.whole = true;
        return c;
    }

private:
    int32_t I32() {
        if (at_ + 4 > b_.size()) {
            ok_ = false;
            return 0;
        }
        uint32_t v = uint8_t(b_[at_]) | uint32_t(uint8_t(b_[at_ + 1])) << 8 | uint32_t(uint8_t(b_[at_ + 2])) << 16 |
                     uint32_t(uint8_t(b_[at_ + 3])) << 24;
        at_ += 4;
        return int32_t(v);
    }
    std::string Str() {
        size_t nul = b_.find('\0', at_);
        if (nul == std::string::npos) {
            ok_ = false;
            at_ = b_.size();
            return {};
        }
        std::string s = b_.substr(at_, nul - at_);
        at_ = nul + 1;
        return s;
    }
    void Ints(int n) {
        for (int i = 0; i < n; ++i) I32();
    }
    void Strings(int n) {
        for (int i = 0; i < n; ++i) Str();
    }

    std::string b_;
    size_t at_ = 0;
    bool ok_ = true;
};
