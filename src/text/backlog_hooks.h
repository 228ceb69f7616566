// What display statements hand to the backlog. The backlog fills these in; until then
// the text is shown and not kept.
#pragma once
#include <string_view>

// Bytes shown (or ruby text and ruby marks) go to the current page.
inline void BacklogAddBytes(std::string_view) {}
// A line feed in the current page.
inline void BacklogLineFeed() {}
// The page is finished: it joins the backlog and a new current page begins.
inline void BacklogCommitPage() {}
// The name tag of the lines that follow.
inline void BacklogSetTag(std::string_view) {}
