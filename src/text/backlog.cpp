#include "text/backlog.h"

#include <algorithm>

Backlog backlog;

void BacklogAddBytes(std::string_view bytes) {
    if (!backlog.lookbackOn) return;
    backlog.committed = false;
    size_t room = kMaxPageBytes - std::min(kMaxPageBytes, backlog.currentPage.size());
    backlog.currentPage.append(bytes.substr(0, room));
}

void BacklogLineFeed() { BacklogAddBytes("\n"); }

void BacklogCommitPage() {
    Backlog& b = backlog;
    if (!b.lookbackOn || b.committed) return;
    b.committed = true;
    if (!b.currentPage.empty()) b.pages.push_back(b.currentPage);
    b.tags.push_back(b.currentTag);   // for an empty page too
    b.currentTag.clear();
    b.currentPage.clear();
    b.tagSet = false;
    if (b.pages.size() > size_t(std::max(b.maxPages, 0))) {
        b.pages.pop_front();
        if (!b.tags.empty()) b.tags.pop_front();
    }
}

void BacklogSetTag(std::string_view tag) {
    backlog.currentTag.assign(tag.substr(0, kMaxTagBytes));
    backlog.tagSet = true;
}

void ResetBacklogForGame() {
    Backlog& b = backlog;
    b.pages.clear();
    b.tags.clear();
    b.currentPage.clear();
    b.committed = false;
    BacklogCommitPage();
    b.currentTag.clear();
}
