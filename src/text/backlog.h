// The backlog: the text of the pages already shown, and the name tags of their lines.
// Display statements add what they show to the current page; a page wait commits it.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "engine/module.h"
#include "graphics/surface.h"

struct Backlog {
    std::deque<std::string> pages;   // committed page texts (CP932), oldest first
    std::deque<std::string> tags;    // committed tags, oldest first; one per commit
    std::string currentPage;         // at most kMaxPageBytes
    std::string currentTag;          // at most kMaxTagBytes
    bool tagSet = false;             // set by a tag, cleared by a commit
    bool committed = false;          // committed, and nothing added since
    bool lookbackOn = true;
    int32_t maxPages = 16;
    // The viewer.
    int32_t lookbackColour = 0xFFFF40;
    ImageObject scrollPicture[4];    // up on, up off, down on, down off
    bool scrollPicturesSet = false;  // lookbackbutton: the defaults are not loaded
    int32_t scrollSprite[2] = {-1, -1};   // lookbacksp up, down; -1: the pictures
    std::string lookbackVoice;
};
extern Backlog backlog;

constexpr size_t kMaxPageBytes = 4999;
constexpr size_t kMaxTagBytes = 255;

// Bytes shown (or ruby text and ruby marks) go to the current page.
void BacklogAddBytes(std::string_view bytes);
// A line feed in the current page.
void BacklogLineFeed();
// The page is finished: it joins the backlog and a new current page begins.
void BacklogCommitPage();
// The name tag of the lines that follow.
void BacklogSetTag(std::string_view tag);
// The page n back: 0 the current page, 1 the newest committed one; past the oldest, the
// oldest; empty when none is committed. GetTag likewise over the tags.
const std::string& GetPage(int32_t n);
const std::string& GetTag(int32_t n);
// Both lists and the page emptied, then the page committed (lookbackflush, setwindow).
void FlushBacklog();
// Start-up: the default scroll pictures, when the script has not set its own.
void LoadDefaultScrollPictures();
// The defaults of a new run of the script (a restart).
void ResetBacklogDefaults();

extern const CommandTable backlogCommands;

// The game-start reset's step: both lists and the page emptied, the page committed, the
// tag emptied.
void ResetBacklogForGame();
