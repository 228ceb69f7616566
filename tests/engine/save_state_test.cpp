// The save state block: every room's fields written and read back through the joined
// list, the byte layout where it is easy to get wrong, short blocks, and the snapshot
// of a save point.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/byte_io.h"
#include "engine/labels.h"
#include "engine/main_loop.h"
#include "engine/module.h"
#include "engine/save_data.h"
#include "engine/save_state.h"
#include "engine/script_support.h"
#include "engine/variables.h"
#include "graphics/composition.h"
#include "graphics/effects.h"
#include "graphics/filters.h"
#include "graphics/sprites.h"
#include "sound/mci_players.h"
#include "sound/sound.h"
#include "text/backlog.h"
#include "text/glyphs.h"
#include "text/ruby.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace {

using G = SaveGroup;
using Bytes = std::vector<uint8_t>;

// Tests that go through the block group by group count from the first to the last as plain
// integers. This needs the enumerators between them to be consecutive, with each one owning at
// least one field.
constexpr int kFirstGroup = int(G::TextStyle), kLastGroup = int(G::Tags);

// One value (or table of values) of the records the block holds. set(0) makes it zero
// or empty; other seeds give values no other seed gives. Odd seeds turn flags on, even
// ones off, and seed 2 makes numbers negative. `group` is the last group that stores it:
// a value stored twice ends as the later one.
struct Probe {
    std::string name;
    G group;
    std::function<void(int seed)> set;
    // The value comes back as text, so numbers, flags, names and whole tables can share one vector
    // and be compared with a plain string equality.
    std::function<std::string()> get;
};

struct IntProbe {
    const char* name;
    G group;
    // Points into the live global record, so the setter and getter work on the same memory that
    // the block is written from and read into.
    int32_t* p;
};
struct BoolProbe {
    const char* name;
    G group;
    bool* p;
};
struct StringProbe {
    const char* name;
    G group;
    std::string* p;
};

TextWindow& tw = textWindow;
// A row's position feeds Number, so no two rows get the same value at one seed, and two fields
// exchanged on reading show up. BarsAndNumbers, Reserved and ButtonPicture have no probe in any
// table; GroupSizesAndOrder checks their sizes.
const IntProbe kIntProbes[] = {
    {"bold", G::TextStyle, &tw.bold},
    {"shadow", G::TextStyle, &tw.shadow},
    {"textRed", G::TextStyle, &tw.textRed},
    {"textBlue", G::TextStyle, &tw.textBlue},
    {"textGreen", G::TextStyle, &tw.textGreen},
    {"windowEffect.kind", G::WindowEffect, &effects.windowEffect.kind},
    {"windowEffect.duration", G::WindowEffect, &effects.windowEffect.duration},
    {"textLeft", G::WindowGeometry, &tw.textLeft},
    {"textTop", G::WindowGeometry, &tw.textTop},
    {"columns", G::WindowGeometry, &tw.columns},
    {"rows", G::WindowGeometry, &tw.rows},
    {"glyphWidth", G::WindowGeometry, &tw.glyphWidth},
    {"glyphHeight", G::WindowGeometry, &tw.glyphHeight},
    {"pitchX", G::WindowGeometry, &tw.pitchX},
    {"pitchY", G::WindowGeometry, &tw.pitchY},
    {"windowColour", G::WindowGeometry, &tw.windowColour},
    {"textSpeed", G::WindowGeometry, &tw.textSpeed},
    {"windowLeft", G::WindowGeometry, &tw.windowLeft},
    {"windowTop", G::WindowGeometry, &tw.windowTop},
    {"windowRight", G::WindowGeometry, &tw.windowRight},
    {"windowBottom", G::WindowGeometry, &tw.windowBottom},
    {"cursor0.offsetX", G::CursorOffsets, &waitCursors[0].offsetX},
    {"cursor1.offsetX", G::CursorOffsets, &waitCursors[1].offsetX},
    {"cursor0.offsetY", G::CursorOffsets, &waitCursors[0].offsetY},
    {"cursor1.offsetY", G::CursorOffsets, &waitCursors[1].offsetY},
    {"standingX[0]", G::LayerPlaces, &screen.standingX[0]},
    {"standingX[1]", G::LayerPlaces, &screen.standingX[1]},
    {"standingX[2]", G::LayerPlaces, &screen.standingX[2]},
    {"standingY[0]", G::LayerPlaces, &screen.standingY[0]},
    {"standingY[1]", G::LayerPlaces, &screen.standingY[1]},
    {"standingY[2]", G::LayerPlaces, &screen.standingY[2]},
    {"standing[0].cell", G::LayerPlaces, &screen.standing[0].cell},
    {"standing[1].cell", G::LayerPlaces, &screen.standing[1].cell},
    {"standing[2].cell", G::LayerPlaces, &screen.standing[2].cell},
    {"standing[0].alpha", G::LayerPlaces, &screen.standing[0].alpha},
    {"standing[1].alpha", G::LayerPlaces, &screen.standing[1].alpha},
    {"standing[2].alpha", G::LayerPlaces, &screen.standing[2].alpha},
    {"monoBlue", G::Filters, &filters.monoBlue},
    {"monoGreen", G::Filters, &filters.monoGreen},
    {"monoRed", G::Filters, &filters.monoRed},
    {"negaMode", G::Filters, &filters.negaMode},
    {"cdTrack", G::Players, &players.cdTrack},
    {"eraseMode", G::WindowModes, &tw.eraseMode},
    {"textMode", G::WindowModes, &tw.textMode},
    {"effectSpeed", G::EffectSpeed, &effects.effectSpeed},
    {"keepOnStandingChange", G::EffectSpeed, &tw.keepOnStandingChange},
    {"rubyOn", G::Ruby, &rubySettings.rubyOn},
    {"rubyWidth", G::Ruby, &rubySettings.rubyWidth},
    {"rubyHeight", G::Ruby, &rubySettings.rubyHeight},
    {"rubyPerLine", G::Ruby, &rubySettings.rubyPerLine},
};
// allSpritesHidden is written in HiddenAndLookback and again in Tags. It is listed under Tags
// because that later copy decides what a load leaves behind, which matters when
// ShortBlockReadsAsZeros cuts between the two.
const BoolProbe kBoolProbes[] = {
    {"cursor0.relative", G::CursorOffsets, &waitCursors[0].relative},
    {"cursor1.relative", G::CursorOffsets, &waitCursors[1].relative},
    {"monoOn", G::Filters, &filters.monoOn},
    {"midiLoop", G::Players, &players.midiLoop},
    {"waveLoop", G::Players, &players.waveLoop},
    {"cdLoop", G::Players, &players.cdLoop},
    {"musicLoop", G::Players, &sound.musicLoop},
    {"lookbackOn", G::HiddenAndLookback, &backlog.lookbackOn},
    {"tagSet", G::Tags, &backlog.tagSet},
    {"lineTagDone", G::Tags, &mainLoop.lineTagDone},
    {"committed", G::Tags, &backlog.committed},
    {"allSpritesHidden", G::Tags, &spriteState.allSpritesHidden},
    {"allSprite2Hidden", G::Tags, &spriteState.allSprite2Hidden},
};
// The name serves twice: it labels a failure, and Text builds the value from it, so each row's
// string differs from the others.
const StringProbe kStringProbes[] = {
    {"cursor0.name", G::CursorNames, &waitCursors[0].name},
    {"cursor1.name", G::CursorNames, &waitCursors[1].name},
    {"windowEffect.mask", G::WindowEffect, &effects.windowEffect.mask},
    {"windowImageName", G::WindowPicture, &tw.windowImageName},
    {"backgroundName", G::LayerNames, &screen.backgroundName},
    {"standingName[0]", G::LayerNames, &screen.standingName[0]},
    {"standingName[1]", G::LayerNames, &screen.standingName[1]},
    {"standingName[2]", G::LayerNames, &screen.standingName[2]},
    {"midiName", G::Players, &players.midiName},
    {"waveName", G::Players, &players.waveName},
    {"introName", G::TwoPartMusic, &sound.introName},
    {"loopName", G::TwoPartMusic, &sound.loopName},
    {"rubyFace", G::Ruby, &rubySettings.rubyFace},
};

// Seed 1 with n 4 gives 100005, seed 2 with n 4 gives -200005. The largest n used is 3999, well
// under the step of 100000, so the ranges of two seeds cannot meet. Values are distinct within one
// table; separate probes may share a number.
int32_t Number(int seed, int32_t n) { return seed == 0 ? 0 : (seed % 2 ? 1 : -1) * (seed * 100000 + n + 1); }
bool Flag(int seed) { return seed % 2 == 1; }
std::string Text(int seed, const std::string& name) {
    return seed == 0 ? std::string() : name + "-" + std::to_string(seed);
}

// The arrays the define block would have declared, in this order.
const std::pair<int32_t, size_t> kArrays[] = {{3, 6}, {1, 5}, {40, 1}};

// Rebuilds the array table from nothing, so elements left by an earlier script run cannot add to
// the block. Number 3 goes to position 0, number 1 to position 1 and number 40 to position 2. The
// numbers are deliberately out of order, so sorting by number would be noticed. Together they have
// the 12 elements that GroupSizesAndOrder counts.
void DeclareArrays() {
    vars.arrays.clear();
    vars.arrayIndex.clear();
    for (auto [number, count] : kArrays) {
        ArrayRecord a;
        a.number = number;
        a.dimensions = 1;
        // The maximum is the highest index, not the count: 6 elements give 5.
        a.maximum[0] = int32_t(count) - 1;
        a.elements.assign(count, 0);
        // The index is entered before the record is appended, while the size still equals the
        // position the record is about to take.
        vars.arrayIndex.emplace(number, int32_t(vars.arrays.size()));
        vars.arrays.push_back(std::move(a));
    }
}

// Turns the three tables into closures and adds hand-written probes for values that depend on each
// other or fill whole tables. The closures copy the table row, pointer included, so they reach the
// live records whenever they are called.
std::vector<Probe> MakeProbes() {
    std::vector<Probe> probes;
    int32_t n = 0;
    for (const IntProbe& p : kIntProbes) {
        // Each closure keeps its own number: at seed 1 bold becomes 100001 and shadow 100002.
        int32_t index = n++;
        probes.push_back({p.name, p.group, [p, index](int seed) { *p.p = Number(seed, index); },
                          [p] { return std::to_string(*p.p); }});
    }
    for (const BoolProbe& p : kBoolProbes)
        probes.push_back({p.name, p.group, [p](int seed) { *p.p = Flag(seed); },
                          [p] { return std::to_string(*p.p); }});
    for (const StringProbe& p : kStringProbes)
        probes.push_back({p.name, p.group, [p](int seed) { *p.p = Text(seed, p.name); }, [p] { return *p.p; }});

    // Music a load starts again: bgmsave's piece while no voice plays on the channel.
    probes.push_back({"musicName", G::SavedMusic,
                      [](int seed) {
                          // On for seed 1 and seed 2 alike, since the name is written only while
                          // the music counts as saved. The seeds are told apart by the name.
                          sound.musicSaved = seed != 0;
                          // With a voice on the channel the group would be written with an empty
                          // name, and the round trip could not return the one set here.
                          sound.voiceOnMusic = false;
                          sound.musicName = Text(seed, "bgm");
                      },
                      [] { return std::to_string(sound.musicSaved) + sound.musicName; }});
    probes.push_back({"sprites", G::Sprites,
                      [](int seed) {
                          // The offsets 0, 1000, 2000 and 3000 keep the four numbers of all 1000
                          // sprites apart. Sprite 5 at seed 1 gets x 100006, y 101006, cell 102006
                          // and alpha 103006.
                          for (int32_t i = 0; i < kSpriteCount; ++i) {
                              Sprite& s = spriteState.sprites[i];
                              s.name = Text(seed, "sp" + std::to_string(i));
                              s.x = Number(seed, i);
                              s.y = Number(seed, i + 1000);
                              // Alternates from sprite to sprite and flips between seeds 1 and 2:
                              // sprite 0 is 1 at seed 1 and 0 at seed 2. A value left over from
                              // the other seed is therefore always wrong.
                              s.visible = seed == 0 ? 0 : (i + seed) % 2;
                              s.image.cell = Number(seed, i + 2000);
                              s.image.alpha = Number(seed, i + 3000);
                          }
                      },
                      [] {
                          std::string d;
                          for (const Sprite& s : spriteState.sprites)
                              d += s.name + "," + std::to_string(s.x) + "," + std::to_string(s.y) + "," +
                                   std::to_string(s.visible) + "," + std::to_string(s.image.cell) + "," +
                                   std::to_string(s.image.alpha) + ";";
                          return d;
                      }});
    probes.push_back({"locals", G::LocalVariables,
                      [](int seed) {
                          // The border is looked up at each call, so setter and getter cover just
                          // the locals. A test that moves globalBorder also moves the span this
                          // probe compares.
                          for (int32_t i = 0; i < engine.globalBorder; ++i) {
                              vars.num[i] = Number(seed, i);
                              vars.str[i] = Text(seed, "local" + std::to_string(i));
                          }
                      },
                      [] {
                          std::string d;
                          for (int32_t i = 0; i < engine.globalBorder; ++i)
                              d += std::to_string(vars.num[i]) + "," + vars.str[i] + ";";
                          return d;
                      }});
    probes.push_back({"callStack", G::CallStack,
                      [](int seed) {
                          // Seed 1 gives a depth of 7 and seed 2 a depth of 10, so a load has to
                          // change the depth as well as the entries.
                          control.callDepth = seed == 0 ? 0 : 4 + 3 * seed;
                          // Fills the entries above the depth too. They are not stored, so the
                          // getter stops at callDepth; comparing them would fail after a correct
                          // load.
                          for (int32_t i = 0; i < kCallStackSize; ++i) control.callStack[i] = Number(seed, i);
                      },
                      [] {
                          std::string d = std::to_string(control.callDepth) + ":";
                          for (int32_t i = 0; i < control.callDepth; ++i) d += std::to_string(control.callStack[i]) + ",";
                          return d;
                      }});
    probes.push_back({"arrays", G::Arrays,
                      [](int seed) {
                          // The counter runs on from one array to the next, so all 12 elements
                          // differ and a shift across an array boundary is seen. The arrays must
                          // already be declared, since this only fills elements that exist.
                          int32_t k = 0;
                          for (ArrayRecord& a : vars.arrays)
                              for (int32_t& v : a.elements) v = Number(seed, k++);
                      },
                      [] {
                          std::string d;
                          for (const ArrayRecord& a : vars.arrays) {
                              d += std::to_string(a.number) + ":";
                              for (int32_t v : a.elements) d += std::to_string(v) + ",";
                          }
                          return d;
                      }});
    probes.push_back({"rotatedSprites", G::RotatedSprites,
                      [](int seed) {
                          // Eight consecutive numbers go to each sprite, i * 8 + k, so no two
                          // fields of the table are equal. The angle of sprite 2 is k 4 and
                          // becomes 100021 at seed 1. visible gets such a number too, so it must
                          // be stored as a full integer and not reduced to 0 or 1.
                          for (int32_t i = 0; i < kSprite2Count; ++i) {
                              Sprite2& s = spriteState.sprites2[i];
                              s.name = Text(seed, "rot" + std::to_string(i));
                              int32_t* values[] = {&s.cx,      &s.cy,      &s.xScale,       &s.yScale,
                                                   &s.angle,   &s.visible, &s.image.alpha, &s.blend};
                              for (int32_t k = 0; k < 8; ++k) *values[k] = Number(seed, i * 8 + k);
                          }
                      },
                      [] {
                          std::string d;
                          for (const Sprite2& s : spriteState.sprites2)
                              for (int32_t v : {s.cx, s.cy, s.xScale, s.yScale, s.angle, s.visible, s.image.alpha,
                                                s.blend})
                                  d += std::to_string(v) + ",";
                          for (const Sprite2& s : spriteState.sprites2) d += s.name + ";";
                          return d;
                      }});
    return probes;
}

// Built once, on first use, and shared by the tests. That works because the probes hold addresses
// and no saved values.
const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = MakeProbes();
    return probes;
}

// Every probe at the seed. The current page is left alone: a load only shortens it.
void SetAll(int seed) {
    for (const Probe& p : Probes()) p.set(seed);
}
// Entry i belongs to Probes()[i]. The tests rely on this to find the name and group for a value
// that differs.
std::vector<std::string> GetAll() {
    std::vector<std::string> values;
    for (const Probe& p : Probes()) values.push_back(p.get());
    return values;
}

// Gives the bare block. The version number that stands before it in a save point image is not part
// of it.
Bytes WriteBlock() {
    ByteWriter out;
    WriteSaveState(out);
    return out.bytes;
}
// Reads the block from a copy of exactly its bytes; returns the reader's end position.
size_t ReadBlock(const Bytes& bytes, bool* failed = nullptr) {
    Bytes copy(bytes);
    ByteReader in{copy};
    ReadSaveState(in);
    if (failed) *failed = in.failed;
    return in.pos;
}

// The bytes of one group, its fields written alone in their order.
Bytes GroupBytes(G group) {
    // Takes the fields in the order SaveBlockFields gives them, so this follows the place order
    // inside the group. It reflects the state at the time of the call: strings, call depth and
    // globalBorder all change the length.
    ByteWriter out;
    for (const SaveField* f : SaveBlockFields())
        if (f->group == group) WriteSaveField(*f, out);
    return out.bytes;
}

Bytes Ints(std::initializer_list<int32_t> values) {
    ByteWriter out;
    for (int32_t v : values) out.I32(v);
    return out.bytes;
}

class SaveState : public testing::Test {
protected:
    // The order matters: SetAll(0) loops up to globalBorder and writes into the array elements, so
    // both must be in place before it. The page is cleared separately because no probe covers it.
    // ExactLayouts calls this again between its cases.
    void SetUp() override {
        EnsureHeadlessHost();
        engine.globalBorder = 200;
        ResetVariables();
        DeclareArrays();
        backlog.currentPage.clear();
        SetAll(0);
    }
};

TEST_F(SaveState, EveryGroupHasFieldsAtPlacesOfTheirOwn) {
    std::set<std::pair<int, int>> places;
    std::set<int> groups;
    for (const SaveField* f : SaveBlockFields()) {
        // insert reports false when the pair is already there, which is how two fields claiming
        // one place are caught.
        EXPECT_TRUE(places.insert({int(f->group), f->place}).second)
            << f->name << ": group " << int(f->group) << " place " << f->place
            << " is taken, so the order would follow the join order";
        groups.insert(int(f->group));
        // A Custom field needs both a writer and a reader, as one without the other would put
        // every later field out of step. Other kinds need an address and a count above zero.
        EXPECT_TRUE(f->kind == SaveKind::Custom ? f->write && f->read : f->data && f->count > 0) << f->name;
    }
    for (int g = kFirstGroup; g <= kLastGroup; ++g) EXPECT_TRUE(groups.count(g)) << "group " << g << " has no field";
}

// With every string empty, each group's size; the block is the groups in their order.
TEST_F(SaveState, GroupSizesAndOrder) {
    // An integer takes 4 bytes and an empty string 1. Sprites is 1000 records of a name and five
    // integers, 21000 bytes in all. TextStyle has two integers more than its five probes: the page
    // length and the right-click mode. CallStack is only its count here, because SetUp leaves the
    // depth at 0.
    const std::pair<G, size_t> kSizes[] = {
        {G::TextStyle, 7 * 4},
        {G::CursorNames, 2},
        {G::WindowEffect, 2 * 4 + 1},
        {G::WindowGeometry, 14 * 4},
        {G::WindowPicture, 1},
        {G::CursorOffsets, 6 * 4},
        {G::LayerNames, 4},
        {G::LayerPlaces, 12 * 4},
        {G::Sprites, 1000 * (1 + 5 * 4)},
        {G::LocalVariables, 200 * (4 + 1)},
        {G::CallStack, 4},
        {G::Filters, 5 * 4},
        {G::Players, 2 + 5 * 4},
        {G::SavedMusic, 4 + 1},
        {G::WindowModes, 2 * 4},
        {G::BarsAndNumbers, (100 * 7 + 100 * 6) * 4},
        {G::Reserved, 4},
        {G::HiddenAndLookback, 2 * 4},
        {G::ButtonPicture, 1},
        {G::Arrays, (6 + 5 + 1) * 4},
        {G::EffectSpeed, 2 * 4},
        {G::TwoPartMusic, 2},
        {G::Ruby, 3 * 4 + 1 + 4},
        {G::RotatedSprites, 256 * (1 + 8 * 4)},
        {G::Tags, 6 * 4},
    };
    // Groups written alone and put end to end must equal the whole block. This proves the order of
    // the table above, and that nothing stands before, between or after the groups.
    Bytes joined;
    for (auto [group, size] : kSizes) {
        Bytes b = GroupBytes(group);
        EXPECT_EQ(b.size(), size) << "group " << int(group);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_EQ(WriteBlock(), joined);
}

TEST_F(SaveState, RoundTripOfEveryRecord) {
    SetAll(1);
    std::vector<std::string> saved = GetAll();
    Bytes block = WriteBlock();
    // Every probe is moved to another value before the read, so a field the reader passes over
    // keeps its seed 2 value and fails.
    SetAll(2);
    bool failed = true;
    // The end position shows that reading takes exactly as many bytes as writing made.
    EXPECT_EQ(ReadBlock(block, &failed), block.size());
    EXPECT_FALSE(failed);
    std::vector<std::string> read = GetAll();
    for (size_t i = 0; i < Probes().size(); ++i) EXPECT_EQ(read[i], saved[i]) << Probes()[i].name;
}

// Fixed layouts that a swap or a missing value would break without breaking a round trip.
TEST_F(SaveState, ExactLayouts) {
    struct Case {
        const char* what;
        G group;
        std::function<void()> set;
        Bytes expected;
    };
    // Returns a setter that assigns all five flags, so each Tags case turns on a single one. Six
    // integers come out of five flags: the tag flag fills positions 0 and 3, and lineTagDone,
    // committed, allSpritesHidden and allSprite2Hidden fill 1, 2, 4 and 5.
    auto flags = [](bool tag, bool lineTag, bool committed, bool hidden, bool hidden2) {
        return [=] {
            backlog.tagSet = tag;
            mainLoop.lineTagDone = lineTag;
            backlog.committed = committed;
            spriteState.allSpritesHidden = hidden;
            spriteState.allSprite2Hidden = hidden2;
        };
    };
    // Number and string alternate for each variable: 10, "s0", 11, "s1", 12, "s2". Writing all
    // numbers first would have the same size and still survive a round trip.
    ByteWriter locals;
    for (int32_t i = 0; i < 3; ++i) {
        locals.I32(10 + i);
        locals.String("s" + std::to_string(i));
    }
    ByteWriter ruby;
    for (int32_t v : {1, 13, 14}) ruby.I32(v);
    ruby.String("face");
    ruby.I32(1);
    // After the two names come track 5, MIDI loop 1, wave loop 0, CD loop 1 and music loop 0. The
    // alternating flags make an exchange of neighbours visible.
    ByteWriter players1;
    players1.String("a.mid");
    players1.String("b.wav");
    for (int32_t v : {5, 1, 0, 1, 0}) players1.I32(v);
    const Case kCases[] = {
        {"bold, shadow, page length, right-click mode 1, red, blue, green", G::TextStyle,
         [] {
             // The expected integers are 11, 12, then 3 for the length of "abc", then the
             // right-click mode, which this case does not set. Blue 0x23 comes before green 0x22.
             tw.bold = 11;
             tw.shadow = 12;
             backlog.currentPage = "abc";
             tw.textRed = 0x21;
             tw.textGreen = 0x22;
             tw.textBlue = 0x23;
         },
         Ints({11, 12, 3, 1, 0x21, 0x23, 0x22})},
        {"relative flags, then x offsets, then y offsets", G::CursorOffsets,
         [] {
             // Both cursors' values lie side by side for each field. Cursor after cursor would
             // give 0, 3, 5, 1, 4, 6 instead.
             for (int i = 0; i < 2; ++i) {
                 waitCursors[i].relative = i == 1;
                 waitCursors[i].offsetX = 3 + i;
                 waitCursors[i].offsetY = 5 + i;
             }
         },
         Ints({0, 1, 3, 4, 5, 6})},
        {"x of l, c, r, y of l, c, r, cells, alphas", G::LayerPlaces,
         [] {
             // The values count from 1 to 12 in the order of the layout, so the expected row is
             // the plain sequence and any misplaced field breaks it.
             for (int i = 0; i < 3; ++i) {
                 screen.standingX[i] = 1 + i;
                 screen.standingY[i] = 4 + i;
                 screen.standing[i].cell = 7 + i;
                 screen.standing[i].alpha = 10 + i;
             }
         },
         Ints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
        {"monochrome flag, blue, green, red, negative mode", G::Filters,
         [] { filters = {.monoOn = true, .monoRed = 0x30, .monoGreen = 0x20, .monoBlue = 0x10, .negaMode = 2}; },
         Ints({1, 0x10, 0x20, 0x30, 2})},
        {"names, track, MIDI, wave, CD and music loops", G::Players,
         [] {
             players.midiName = "a.mid";
             players.waveName = "b.wav";
             players.cdTrack = 5;
             players.midiLoop = true;
             players.waveLoop = false;
             players.cdLoop = true;
             sound.musicLoop = false;
         },
         players1.bytes},
        {"ruby flag, width, height, face, per-line flag", G::Ruby,
         [] { rubySettings = {.rubyOn = 1, .rubyPerLine = 1, .rubyWidth = 13, .rubyHeight = 14, .rubyFace = "face"}; },
         ruby.bytes},
        {"tag set, stored twice", G::Tags, flags(true, false, false, false, false), Ints({1, 0, 0, 1, 0, 0})},
        {"lineTagDone", G::Tags, flags(false, true, false, false, false), Ints({0, 1, 0, 0, 0, 0})},
        {"committed", G::Tags, flags(false, false, true, false, false), Ints({0, 0, 1, 0, 0, 0})},
        {"allsphide, stored again", G::Tags, flags(false, false, false, true, false), Ints({0, 0, 0, 0, 1, 0})},
        {"allsp2hide", G::Tags, flags(false, false, false, false, true), Ints({0, 0, 0, 0, 0, 1})},
        {"allsphide, lookback", G::HiddenAndLookback,
         [] {
             spriteState.allSpritesHidden = true;
             backlog.lookbackOn = false;
         },
         Ints({1, 0})},
        {"locals below globalBorder only", G::LocalVariables,
         [] {
             // Four variables are set but only three lie below the border, so 13 and "s3" must not
             // appear.
             engine.globalBorder = 3;
             for (int32_t i = 0; i < 4; ++i) {
                 vars.num[i] = 10 + i;
                 vars.str[i] = "s" + std::to_string(i);
             }
         },
         locals.bytes},
        {"no locals below a globalBorder of 0", G::LocalVariables,
         [] {
             // Nothing at all is written, not even a count. The reader therefore needs the same
             // globalBorder as the writer to know how many locals follow.
             engine.globalBorder = 0;
             vars.num[0] = 9;
         },
         {}},
        {"call depth, then the entries below it", G::CallStack,
         [] {
             // Entry 2 holds 9 but lies at the depth, not below it, so it is left out. The -8
             // shows that negative entries pass unchanged.
             control.callDepth = 2;
             control.callStack[0] = 7;
             control.callStack[1] = -8;
             control.callStack[2] = 9;
         },
         Ints({2, 7, -8})},
    };
    for (const Case& c : kCases) {
        // Each case starts from the zero state again. Without this, a border of 3 or 0 set by one
        // case would carry over into the next.
        SetUp();
        c.set();
        EXPECT_EQ(GroupBytes(c.group), c.expected) << c.what;
    }
}

// Reading the layout back: a global is not in the block, so a load leaves it alone.
TEST_F(SaveState, ReadingLocalsLeavesGlobals) {
    // With the border at 3, variables 0 to 2 are locals and variable 3 is the first global.
    engine.globalBorder = 3;
    for (int32_t i = 0; i < 4; ++i) vars.num[i] = 10 + i;
    Bytes block = WriteBlock();
    // All four are overwritten, the global too. After the load it must still be -1; a 13 would
    // mean it had been stored.
    for (int32_t i = 0; i < 4; ++i) vars.num[i] = -1;
    ReadBlock(block);
    EXPECT_EQ(vars.num[0], 10);
    EXPECT_EQ(vars.num[2], 12);
    EXPECT_EQ(vars.num[3], -1);
}

// Declared by the script, the arrays' elements follow in declaration order, not by number.
TEST_F(SaveState, ArraysInDeclarationOrder) {
    // The declared maxima are inclusive: ?9[1] has two elements, ?2[2] three and ?5 one. ?2[1] is
    // never assigned and shows up as the 0. Ordered by number, the row would begin with 20, 0, 22.
    GameRun run = RunGame(Game("mov ?9[0], 90 : mov ?9[1], 91 : mov ?2[0], 20 : mov ?2[2], 22 : mov ?5, 50\nend\n",
                               "dim ?9[1]\ndim ?2[2]\ndim ?5\n"));
    ASSERT_EQ(run.status, 0) << run.Title() << ": " << run.Message();
    EXPECT_EQ(GroupBytes(G::Arrays), Ints({90, 91, 20, 0, 22, 50}));
}

// bgmsave's name is kept; a voice on the music channel, or music not saved, is not.
TEST_F(SaveState, SavedMusicName) {
    struct Case {
        bool saved, voice;
        const char* written;
    };
    // In the second case the flag is still written as 1 although the name is empty: a voice on the
    // channel withholds only the name.
    const Case kCases[] = {{true, false, "bgm.ogg"}, {true, true, ""}, {false, false, ""}};
    for (const Case& c : kCases) {
        sound.musicName = "bgm.ogg";
        sound.musicSaved = c.saved;
        sound.voiceOnMusic = c.voice;
        ByteWriter expected;
        expected.I32(c.saved);
        expected.String(c.written);
        Bytes group = GroupBytes(G::SavedMusic);
        EXPECT_EQ(group, expected.bytes) << c.saved << c.voice;
        // Flag and name are both changed before reading, so neither check can pass on a value that
        // was already there.
        sound.musicSaved = !c.saved;
        sound.musicName = "other";
        ByteReader in{group};
        for (const SaveField* f : SaveBlockFields())
            if (f->group == G::SavedMusic) ReadSaveField(*f, in);
        EXPECT_EQ(sound.musicSaved, c.saved);
        EXPECT_EQ(sound.musicName, c.written);
    }
}

// The backlog picture of a text sprite is made again by the script: its name is not kept.
TEST_F(SaveState, BacklogPictureSpriteIsSavedWithoutName) {
    spriteState.sprites[7].name = "bklg";
    spriteState.sprites[7].x = 70;
    spriteState.sprites[8].name = "a.bmp";
    ByteWriter expected;
    // Sprite 7 loses its name but keeps its x of 70, and sprite 8 keeps an ordinary name. Only the
    // name is dropped, so the record stays the same shape and the sprites after it stay in step.
    for (int32_t i = 0; i < kSpriteCount; ++i) {
        expected.String(i == 8 ? "a.bmp" : "");
        for (int32_t v : {i == 7 ? 70 : 0, 0, 0, 0, 0}) expected.I32(v);
    }
    EXPECT_EQ(GroupBytes(G::Sprites), expected.bytes);
}

// A load cuts the page to its length at the save point and cannot make it longer.
TEST_F(SaveState, PageLengthShortensTheCurrentPage) {
    // Only the length, 10, goes into the block and not the text. A page of 13 characters is cut to
    // 10, while one of 4 stays as it is because there is nothing to fill it up with.
    backlog.currentPage = "0123456789";
    Bytes block = WriteBlock();
    backlog.currentPage = "0123456789abc";
    ReadBlock(block);
    EXPECT_EQ(backlog.currentPage, "0123456789");
    backlog.currentPage = "0123";
    ReadBlock(block);
    EXPECT_EQ(backlog.currentPage, "0123");
}

// Cut at a group's start and a few bytes into it (inside its first value or string):
// what lies before the cut is read, the rest reads as zeros and empty strings.
TEST_F(SaveState, ShortBlockReadsAsZeros) {
    SetAll(0);
    std::vector<std::string> zeros = GetAll();
    // The block comes from seed 2 and the records are set to seed 1 before each read. Flags are
    // then on beforehand, so a flag beyond the cut must really be cleared to match.
    SetAll(2);
    std::vector<std::string> saved = GetAll();
    Bytes block = WriteBlock();
    // start[g] is the offset of group g. The extra last entry is the end of the block, which lets
    // the loop below treat the uncut block as one more case. The sizes must be taken while the
    // seed 2 state is still in place, as the strings decide them.
    std::vector<size_t> start(kLastGroup + 2, 0);
    for (int g = kFirstGroup; g <= kLastGroup; ++g) start[g + 1] = start[g] + GroupBytes(G(g)).size();
    ASSERT_EQ(start[kLastGroup + 1], block.size());

    for (int g = kFirstGroup; g <= kLastGroup + 1; ++g) {
        for (size_t into : {0, 1, 3}) {
            size_t cut = start[g] + into;
            // Skips offsets that are no longer inside the group. For a group of one byte, offset 1
            // is already the start of the next, which has its own turn.
            if (into > 0 && (g > kLastGroup || cut >= start[g + 1])) continue;
            SetAll(1);
            bool failed = false;
            size_t end = ReadBlock(Bytes(block.begin(), block.begin() + ptrdiff_t(cut)), &failed);
            EXPECT_LE(end, cut);
            // Only the uncut block reads without failure; a cut exactly between two groups counts
            // as short as well.
            EXPECT_EQ(failed, cut < block.size()) << "cut at " << cut;
            std::vector<std::string> read = GetAll();
            for (size_t i = 0; i < Probes().size(); ++i) {
                // A group counts as read only if it lies wholly before the cut. Group g itself
                // must be zero even with 3 of its bytes present, so a broken-off integer or string
                // leaves no partial value.
                bool before = int(Probes()[i].group) < g;
                EXPECT_EQ(read[i], before ? saved[i] : zeros[i])
                    << Probes()[i].name << ", block cut " << into << " bytes into group " << g;
            }
        }
    }
}

// A call depth the stack cannot hold is not ours: nothing after it is trusted.
TEST_F(SaveState, ImpossibleCallDepthReadsTheRestAsZeros) {
    std::vector<std::string> zeros = GetAll();
    SetAll(2);
    std::vector<std::string> saved = GetAll();
    Bytes block = WriteBlock();
    size_t at = 0;
    // Adds up the groups before CallStack, still at seed 2. The sum is the offset of the call
    // depth, the first integer of its group.
    for (int g = kFirstGroup; g < int(G::CallStack); ++g) at += GroupBytes(G(g)).size();
    // One above the largest depth that fits, and one below zero: the nearest bad values on either
    // side.
    for (int32_t depth : {kCallStackSize + 1, -1}) {
        Bytes bad = block;
        StoreLe32(bad.data() + at, uint32_t(depth));
        SetAll(1);
        bool failed = false;
        EXPECT_LE(ReadBlock(bad, &failed), bad.size());
        // The block has its full length here, so the failure comes from the value and not from
        // running out of bytes.
        EXPECT_TRUE(failed);
        EXPECT_EQ(control.callDepth, 0);
        std::vector<std::string> read = GetAll();
        // Groups before CallStack keep what was read. CallStack and all later groups must be zero,
        // although their bytes are intact.
        for (size_t i = 0; i < Probes().size(); ++i)
            EXPECT_EQ(read[i], Probes()[i].group < G::CallStack ? saved[i] : zeros[i]) << Probes()[i].name;
    }
}

// RecordSavePoint notes the position and marks a snapshot as due; TakeSavePointSnapshot then
// writes the image and clears the mark. The image shows the state at the second call, not the
// first.
TEST_F(SaveState, SavePointSnapshotHoldsTheStateWhenTaken) {
    SetAll(1);
    std::vector<std::string> atSavePoint = GetAll();
    RecordSavePoint(123);
    EXPECT_EQ(savePoint.position, 123);
    EXPECT_TRUE(savePoint.snapshotDue);
    TakeSavePointSnapshot();
    EXPECT_FALSE(savePoint.snapshotDue);
    Bytes expected = Ints({1});
    Bytes block = WriteBlock();
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(savePoint.image, expected) << "the version, then the block";

    // The state changes but no snapshot is due, so this call must leave the image alone.
    SetAll(2);
    TakeSavePointSnapshot();
    EXPECT_EQ(savePoint.image, expected) << "no save point since: the image stays";

    // The version has to be taken off first, because ReadSaveState expects to stand at the start
    // of the block. The records are at seed 2 by now, so matching values can only have come from
    // the image.
    ByteReader in{savePoint.image};
    int32_t version;
    in.I32(&version);
    EXPECT_EQ(version, 1);
    ReadSaveState(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(GetAll(), atSavePoint);

    // The load above brought back seed 1, so the state is changed again; otherwise the new image
    // would equal the old one and prove nothing.
    SetAll(2);
    RecordSavePoint(456);
    TakeSavePointSnapshot();
    expected = Ints({1});
    block = WriteBlock();
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(savePoint.image, expected) << "a new save point takes the state again";
}

}  // namespace
