/*
 * Feeds image specification strings to ParseImageSpec and checks the SpecError it returns and the
 * ImageSpec fields it fills. Plain tags run from a table with a fresh ImageSpec for each row.
 * Keys, masks, filters and string images have their own tests, which reuse one object for several
 * strings, so a later parse must also replace what an earlier one left. Malformed strings are
 * judged by their error code alone.
 */
#include "graphics/image_spec.h"

#include <gtest/gtest.h>

#include "graphics/surface.h"

namespace {

// A single interval leaves times empty. A "<...>" list sets interval to -1 and gives times one
// entry for each cell.
struct GrammarCase {
    const char* spec;
    int mode;                 // -1: the default
    int cells, interval, loop;
    std::vector<int32_t> times;
    const char* file;
};

// In ":a/4,100,1;walk.bmp" the numbers are 4 cells, interval 100 and loop mode 1, and the file
// name starts after the ";". Without a "/" part the result is 1 cell, interval 0 and loop 0. Loop
// mode 3 yields kNoAnimation in place of the written 500.
const GrammarCase kGrammar[] = {
    {"a.bmp", -1, 1, 0, 0, {}, "a.bmp"},
    {":a;x.bmp", int(TransMode::Alpha), 1, 0, 0, {}, "x.bmp"},
    {":c;x.bmp", int(TransMode::Copy), 1, 0, 0, {}, "x.bmp"},
    {":r;x.bmp", int(TransMode::RightUp), 1, 0, 0, {}, "x.bmp"},
    {":A;x.bmp", -1, 1, 0, 0, {}, "x.bmp"},   // upper case is just another character
    {": \tl;x.bmp", int(TransMode::LeftUp), 1, 0, 0, {}, "x.bmp"},
    {":a/4,100,1;walk.bmp", int(TransMode::Alpha), 4, 100, 1, {}, "walk.bmp"},
    {":l/3,<100,200,300>,0;w.bmp", int(TransMode::LeftUp), 3, -1, 0, {100, 200, 300}, "w.bmp"},
    {":l/3,<1 2;3>,2;w.bmp", int(TransMode::LeftUp), 3, -1, 2, {1, 2, 3}, "w.bmp"},   // any separator
    {":l/2,500,3;b.bmp", int(TransMode::LeftUp), 2, kNoAnimation, 3, {}, "b.bmp"},
    {":lxyz/2,40,0junk;b.bmp", int(TransMode::LeftUp), 2, 40, 0, {}, "b.bmp"},   // skipped up to ";"
    {":;x.bmp", -1, 1, 0, 0, {}, "x.bmp"},
    {":c;dir\\a;b.bmp", int(TransMode::Copy), 1, 0, 0, {}, "dir\\a;b.bmp"},   // the first ";" ends the tag
};

TEST(ImageSpec, ModesCellsAndFileName) {
    for (const GrammarCase& c : kGrammar) {
        SCOPED_TRACE(c.spec);
        ImageSpec s;
        // ASSERT leaves the whole test at the first row that fails to parse, so the rows after it
        // are not tried.
        ASSERT_EQ(ParseImageSpec(c.spec, &s), SpecError::None);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.cellCount, c.cells);
        EXPECT_EQ(s.cellInterval, c.interval);
        EXPECT_EQ(s.loopMode, c.loop);
        EXPECT_EQ(s.cellIntervals, c.times);
        EXPECT_EQ(s.fileName, c.file);
    }
}

// A mask name ends at ";" or at "/": ":mm.bmp/2,10,0;x.bmp" gives the mask m.bmp and 2 cells.
TEST(ImageSpec, KeysMasksAndLayers) {
    ImageSpec s;
    ASSERT_EQ(ParseImageSpec(":#FF8000;x.bmp", &s), SpecError::None);
    EXPECT_EQ(s.mode, int(TransMode::KeyColour));
    EXPECT_TRUE(s.keyFromColour);
    EXPECT_EQ(s.keyColour, 0xFF8000);
    ASSERT_EQ(ParseImageSpec(":!7;x.bmp", &s), SpecError::None);
    EXPECT_TRUE(s.keyFromIndex);
    EXPECT_EQ(s.keyIndex, 7);
    ASSERT_EQ(ParseImageSpec(":mmask.bmp;x.bmp", &s), SpecError::None);
    EXPECT_EQ(s.mode, int(TransMode::Copy));
    EXPECT_EQ(s.maskFile, "mask.bmp");
    EXPECT_EQ(s.fileName, "x.bmp");
    ASSERT_EQ(ParseImageSpec(":mm.bmp/2,10,0;x.bmp", &s), SpecError::None);
    EXPECT_EQ(s.maskFile, "m.bmp");
    EXPECT_EQ(s.cellCount, 2);
    ASSERT_EQ(ParseImageSpec("*layer.dll", &s), SpecError::None);
    EXPECT_TRUE(s.layer);
}

// The filter stands before the ":" tag and can be combined with it. Its letters match in either
// case, unlike the tag's mode letters, and a space may follow the comma between items.
TEST(ImageSpec, FilterPrefix) {
    ImageSpec s;
    ASSERT_EQ(ParseImageSpec("<b128>x.bmp", &s), SpecError::None);
    EXPECT_TRUE(s.hasBrightness);
    EXPECT_EQ(s.brightness, 128);
    EXPECT_FALSE(s.hasColourFactors);
    EXPECT_EQ(s.fileName, "x.bmp");
    ASSERT_EQ(ParseImageSpec("<rgb255,0,0>x.bmp", &s), SpecError::None);
    EXPECT_TRUE(s.hasColourFactors);
    EXPECT_EQ(s.red, 255);
    EXPECT_EQ(s.green, 0);
    EXPECT_EQ(s.blue, 0);
    ASSERT_EQ(ParseImageSpec("<B64, RgB1,2,3>:a;x.bmp", &s), SpecError::None);
    EXPECT_EQ(s.brightness, 64);
    EXPECT_EQ(s.blue, 3);
    EXPECT_EQ(s.mode, int(TransMode::Alpha));
}

// The sizes after ":s/" are width, height and pitch, then an optional text type that stays -1 when
// left out. Signs are accepted, so "+30" reads as 30. Text of the form "$12" selects variable 12.
TEST(ImageSpec, StringImages) {
    ImageSpec s;
    ASSERT_EQ(ParseImageSpec(":s/24,24,0;#ffffff#ffff00Start", &s), SpecError::None);
    EXPECT_TRUE(s.stringImage);
    EXPECT_TRUE(s.stringSized);
    EXPECT_EQ(s.fontWidth, 24);
    EXPECT_EQ(s.pitch, 0);
    EXPECT_EQ(s.textType, -1);
    EXPECT_EQ(s.colours, (std::vector<int32_t>{0xFFFFFF, 0xFFFF00}));
    EXPECT_EQ(s.text, "Start");
    ASSERT_EQ(ParseImageSpec(":s/-2,+30,-1,2;#000000$12", &s), SpecError::None);
    EXPECT_EQ(s.fontWidth, -2);
    EXPECT_EQ(s.fontHeight, 30);
    EXPECT_EQ(s.textType, 2);
    EXPECT_EQ(s.textVariable, 12);
    // With no "/" sizes the colours follow the "s" directly, without a ";". stringSized was true
    // after the parses above, so this also shows that it is reset.
    ASSERT_EQ(ParseImageSpec(":s#102030Go", &s), SpecError::None);
    EXPECT_FALSE(s.stringSized);
    EXPECT_EQ(s.text, "Go");
    // Eleven colours at most: a twelfth "#" starts the text.
    std::string many = ":s";
    for (int i = 0; i < 12; ++i) many += "#000001";
    ASSERT_EQ(ParseImageSpec(many, &s), SpecError::None);
    EXPECT_EQ(s.colours.size(), 11u);
    EXPECT_EQ(s.text, "#000001");
}

// Tag covers broken structure, NoColour a string image without any "#" colour, and BadColour a "#"
// not followed by six hex digits, such as the five in "#12345".
TEST(ImageSpec, Errors) {
    const std::pair<const char*, SpecError> cases[] = {
        {":a", SpecError::Tag},                      // no ";"
        {":a/2;x.bmp", SpecError::Tag},              // "," missing
        {":a/2,10;x.bmp", SpecError::Tag},
        {":l/3,<1,2,3,0;x.bmp", SpecError::Tag},     // ">" missing
        {":l/0,10,0;x.bmp", SpecError::Tag},         // no cells
        {"<x5>a.bmp", SpecError::Tag},               // item letter
        {"<b5 a.bmp", SpecError::Tag},               // ">" missing
        {"<rgb1,2>x.bmp", SpecError::Tag},
        {":s/1,2;#ffffffx", SpecError::Tag},
        {":sText", SpecError::NoColour},
        {":s/1,2,3;Text", SpecError::NoColour},
        {":#12zz45;x.bmp", SpecError::BadColour},
        {":s#12345", SpecError::BadColour},
    };
    for (const auto& [spec, want] : cases) {
        ImageSpec s;
        EXPECT_EQ(ParseImageSpec(spec, &s), want) << spec;
    }
}

}  // namespace
