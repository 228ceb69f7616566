/*
 * Turns a script of player actions into the messages a window would send. Loading parses each line
 * into a queue of events, and AutoplayPump then delivers at most one per call, by its time or when
 * the engine waits for the player. Answers and texts for boxes are left in the queue by the pump
 * and taken out by the box code through the AutoplayTake functions. The hosts' side reports back
 * through TrackMessage and RememberFrame, whose held keys, pointer and picture serve later clicks
 * and shots. All of it shares one global state without a lock.
 */
#include "platform/autoplay.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/png_file.h"

namespace {

enum class EventKind : uint8_t {
    Click, RClick, Move, Wheel, Key, Down, Up, Type, Answer, Menu, Shot, Wait, Quit
};

// One parsed line. Which fields count depends on the kind: a click uses the position, a wait keeps
// its milliseconds in value, a shot its file name in text.
struct Event {
    EventKind kind;
    bool hasPos = false;
    int x = 0, y = 0;
    int value = 0;       // key code, wheel delta, menu id, milliseconds, answer
    int character = 0;   // for keys
    std::string text;    // type, shot
    bool hasAfter = false;
    uint32_t afterMs = 0;
    bool used = false;   // answers and texts may be taken out of order
};

struct Autoplay {
    bool loaded = false;
    std::vector<Event> events;
    // Everything before this index is used. Events after it may be used too, because a box can
    // take its answer ahead of its turn.
    size_t next = 0;
    bool justDelivered = false;   // the engine gets one more pass before the next event
    uint32_t lastDeliveryMs = 0;
    bool waiting = false;         // a `wait` event holds the queue
    uint32_t waitUntilMs = 0;
    std::string shotsDir = ".";
    bool held[256] = {};
    int pointerX = 0, pointerY = 0;
    std::vector<uint8_t> frame;
    int frameW = 0, frameH = 0, frameStride = 0;
    // Not owned: the pointer is kept as given, so the caller's AutoplayField must live until the
    // field is set to null or the state is reset.
    const AutoplayField* field = nullptr;   // the text field open now
};

Autoplay autoplay;

// Accepts an optional sign and decimal digits only, and leaves *out alone on failure. The range
// check after each digit keeps the sum far from overflowing; it bounds the magnitude at
// 2147483647, so -2147483648 is refused as well.
bool ParseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > 0x7FFFFFFF) return false;
    }
    *out = int(s[0] == '-' ? -v : v);
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// Takes the words by value so that an `after` prefix can be cut off: "after 500 click 10 20" sets
// afterMs to 500 and goes on as "click 10 20". On failure the event may be half filled and must be
// dropped.
bool ParseEvent(std::vector<std::string> w, const std::string& rawLine, Event* e) {
    if (w.size() >= 2 && w[0] == "after") {
        int ms;
        if (!ParseInt(w[1], &ms) || ms < 0) return false;
        e->hasAfter = true;
        e->afterMs = uint32_t(ms);
        w.erase(w.begin(), w.begin() + 2);
    }
    if (w.empty()) return false;
    // This refers into w, so it has to come after the erase above.
    const std::string& verb = w[0];
    // Reads two words without looking at the count; callers check the size first.
    auto pos = [&](size_t at) {
        return ParseInt(w[at], &e->x) && ParseInt(w[at + 1], &e->y);
    };
    if (verb == "click" || verb == "rclick") {
        e->kind = verb == "click" ? EventKind::Click : EventKind::RClick;
        if (w.size() == 3) return e->hasPos = pos(1);
        return w.size() == 1;
    }
    if (verb == "move") {
        e->kind = EventKind::Move;
        e->hasPos = true;
        return w.size() == 3 && pos(1);
    }
    if (verb == "wheel") {
        e->kind = EventKind::Wheel;
        if (w.size() != 2) return false;
        if (w[1] == "up") e->value = 120;
        else if (w[1] == "down") e->value = -120;
        else return false;
        return true;
    }
    if (verb == "key" || verb == "down" || verb == "up") {
        e->kind = verb == "key" ? EventKind::Key : verb == "down" ? EventKind::Down : EventKind::Up;
        return w.size() == 2 && KeyFromName(w[1], &e->value, &e->character);
    }
    if (verb == "type") {
        e->kind = EventKind::Type;
        // The text is the rest of the line after the verb, blanks inside kept.
        size_t at = rawLine.find("type");
        // Only "after" and a number can stand before the verb, so the first "type" in the line is
        // the verb itself. With nothing but blanks behind it the text is empty.
        at = rawLine.find_first_not_of(" \t", at + 4);
        e->text = at == std::string::npos ? "" : rawLine.substr(at);
        while (!e->text.empty() && (e->text.back() == ' ' || e->text.back() == '\t'))
            e->text.pop_back();
        return true;
    }
    if (verb == "answer") {
        e->kind = EventKind::Answer;
        if (w.size() != 2) return false;
        if (w[1] == "ok") e->value = int(BoxAnswer::Ok);
        else if (w[1] == "cancel") e->value = int(BoxAnswer::Cancel);
        else if (w[1] == "yes") e->value = int(BoxAnswer::Yes);
        else if (w[1] == "no") e->value = int(BoxAnswer::No);
        else return false;
        return true;
    }
    if (verb == "menu") {
        e->kind = EventKind::Menu;
        return w.size() == 2 && ParseInt(w[1], &e->value);
    }
    if (verb == "shot") {
        e->kind = EventKind::Shot;
        if (w.size() != 2) return false;
        e->text = w[1];
        // The name becomes a file name in the shots folder, so a slash is refused.
        return e->text.find('/') == std::string::npos && e->text != "." && e->text != "..";
    }
    if (verb == "wait") {
        e->kind = EventKind::Wait;
        return w.size() == 2 && ParseInt(w[1], &e->value) && e->value >= 0;
    }
    if (verb == "quit") {
        e->kind = EventKind::Quit;
        return w.size() == 1;
    }
    return false;
}

void PushKey(std::deque<Message>& out, const Event& e, bool press, bool release);

// Answers wait for their boxes; texts for their dialogs, unless a text field is open.
bool IsReserved(const Event& e) {
    // The result changes with the moment: the same `type` event is player input while a field is
    // open and reserved once it closes.
    return e.kind == EventKind::Answer || (e.kind == EventKind::Type && !autoplay.field);
}

bool IsFieldKey(int key) { return key == Key::Tab || key == Key::Enter || key == Key::Escape; }

// A key pressed while the text field has the focus.
void PushFieldKey(std::deque<Message>& out, const Event& e) {
    // These three carry characters too, so they are tested first; otherwise Enter would add '\r'
    // to the text. Printable keys change the field directly without a message, and keys such as
    // the arrows go out as ordinary key messages.
    if (IsFieldKey(e.value)) out.push_back({MsgType::FieldKey, e.value, 0, 0});
    else if (e.character) autoplay.field->add(std::string(1, char(e.character)));
    else PushKey(out, e, true, true);
}

// The next event that player input may deliver: answers and texts wait for their boxes.
Event* NextInputEvent() {
    while (autoplay.next < autoplay.events.size() && autoplay.events[autoplay.next].used)
        ++autoplay.next;
    // Looks past reserved events without using them: with "answer ok" before "click", the click is
    // returned and the answer stays for its box.
    for (size_t i = autoplay.next; i < autoplay.events.size(); ++i)
        if (!autoplay.events[i].used && !IsReserved(autoplay.events[i])) return &autoplay.events[i];
    return nullptr;
}

void PushClick(std::deque<Message>& out, bool right, bool hasPos, int x, int y) {
    if (hasPos) out.push_back({MsgType::MouseMove, 0, x, y});
    // A click without a position lands where the tracked pointer was left.
    int px = hasPos ? x : autoplay.pointerX, py = hasPos ? y : autoplay.pointerY;
    out.push_back({right ? MsgType::RButtonDown : MsgType::LButtonDown, 0, px, py});
    out.push_back({right ? MsgType::RButtonUp : MsgType::LButtonUp, 0, px, py});
}

void PushKey(std::deque<Message>& out, const Event& e, bool press, bool release) {
    // Alt alone goes out as the system key pair; other keys use the plain one, even while Alt is
    // held.
    bool sys = e.value == Key::Alt;
    if (press) {
        out.push_back({sys ? MsgType::SysKeyDown : MsgType::KeyDown, e.value, 0, 0});
        if (e.character) out.push_back({MsgType::Char, e.character, 0, 0});
    }
    if (release) out.push_back({sys ? MsgType::SysKeyUp : MsgType::KeyUp, e.value, 0, 0});
}

// Marks the event used and restarts the clock that `after` counts from. A shot is written at once
// from the remembered picture, and a wait only closes the queue; neither puts a message into out.
void Deliver(Event& e, uint32_t now, std::deque<Message>& out) {
    e.used = true;
    autoplay.justDelivered = true;
    autoplay.lastDeliveryMs = now;
    switch (e.kind) {
    case EventKind::Click: PushClick(out, false, e.hasPos, e.x, e.y); break;
    case EventKind::RClick: PushClick(out, true, e.hasPos, e.x, e.y); break;
    case EventKind::Move: out.push_back({MsgType::MouseMove, 0, e.x, e.y}); break;
    case EventKind::Wheel:
        out.push_back({MsgType::Wheel, e.value, autoplay.pointerX, autoplay.pointerY});
        break;
    case EventKind::Key:
        if (autoplay.field) PushFieldKey(out, e);
        else PushKey(out, e, true, true);
        break;
    case EventKind::Down: PushKey(out, e, true, false); break;
    case EventKind::Up: PushKey(out, e, false, true); break;
    case EventKind::Menu: out.push_back({MsgType::Command, e.value, 0, 0}); break;
    case EventKind::Quit: out.push_back({MsgType::Close, 0, 0, 0}); break;
    case EventKind::Shot: WriteShot(e.text); break;
    case EventKind::Wait:
        autoplay.waiting = true;
        autoplay.waitUntilMs = now + uint32_t(e.value);
        break;
    // Comes here only with a field open, since NextInputEvent holds texts back otherwise.
    case EventKind::Type:
        if (autoplay.field) {
            autoplay.field->replace(e.text);
            out.push_back({MsgType::FieldKey, Key::Enter, 0, 0});
        }
        break;
    case EventKind::Answer: break;
    }
}

}  // namespace

// Tries the table first, then single letters and digits, then f1 to f12. A letter gives the
// upper-case code and the lower-case character: "a" becomes key 'A' with character 'a'. An unknown
// name leaves both outputs unchanged.
bool KeyFromName(const std::string& name, int* key, int* character) {
    struct Named { const char* name; int key; int character; };
    static const Named kNames[] = {
        {"space", Key::Space, ' '}, {"enter", Key::Enter, '\r'}, {"escape", Key::Escape, 0x1B},
        {"tab", Key::Tab, '\t'}, {"up", Key::Up, 0}, {"down", Key::Down, 0},
        {"left", Key::Left, 0}, {"right", Key::Right, 0}, {"pageup", Key::PageUp, 0},
        {"pagedown", Key::PageDown, 0}, {"home", Key::Home, 0}, {"end", Key::End, 0},
        {"insert", Key::Insert, 0}, {"delete", Key::Delete, 0}, {"ctrl", Key::Ctrl, 0},
        {"shift", Key::Shift, 0}, {"alt", Key::Alt, 0},
    };
    for (const Named& n : kNames)
        if (name == n.name) { *key = n.key; *character = n.character; return true; }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        *key = 'A' + (name[0] - 'a');
        *character = name[0];
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        *key = name[0];
        *character = name[0];
        return true;
    }
    if (name.size() >= 2 && name[0] == 'f') {
        int n;
        // ParseInt takes a sign, so "f+5" has to be refused here. "f5" gives F1 + 4.
        if (ParseInt(name.substr(1), &n) && n >= 1 && n <= 12 && name[1] != '+' && name[1] != '-') {
            *key = Key::F1 + n - 1;
            *character = 0;
            return true;
        }
    }
    return false;
}

void ClearAutoplay() {
    // The reset below replaces the whole state, so the folder is carried around it.
    std::string shotsDir = std::move(autoplay.shotsDir);
    autoplay = Autoplay{};
    autoplay.shotsDir = std::move(shotsDir);
}

bool LoadAutoplayFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the autoplay file " + path;
        return false;
    }
    // This also puts the shots folder back to "." and forgets the open field, so SetShotsDir and
    // SetAutoplayField must come after loading.
    autoplay = Autoplay{};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments count too, so that an error names the line as an editor shows
        // it.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        Event e{};
        if (!ParseEvent(w, line, &e)) {
            *error = path + ":" + std::to_string(number) + ": cannot parse the event \"" + line + "\"";
            return false;
        }
        autoplay.events.push_back(e);
    }
    autoplay.loaded = true;
    return true;
}

void SetShotsDir(const std::string& dir) { autoplay.shotsDir = dir; }

bool AutoplayRunning() { return autoplay.loaded; }

// A timed event goes out when its delay has passed, whether or not the engine waits for the
// player; an untimed one needs the player's turn. Events keep their order, so a timed one that is
// not yet due also holds back the untimed ones behind it.
void AutoplayPump(uint32_t now, bool playerWaiting, bool autoClickWhenDone,
                  std::deque<Message>& out) {
    if (autoplay.waiting) {
        // The signed difference survives the wrap of the 32-bit clock: with waitUntilMs 5 and now
        // 0xFFFFFFFB it is -10, so the wait goes on.
        if (int32_t(now - autoplay.waitUntilMs) < 0) return;
        autoplay.waiting = false;
    }
    Event* e = NextInputEvent();
    if (e && e->hasAfter) {
        // The delay counts from the last delivery, and a `wait` counts as delivered when it
        // starts. After "wait 1000" an "after 300" is therefore due as soon as the wait ends.
        if (now - autoplay.lastDeliveryMs >= e->afterMs) Deliver(*e, now, out);
        return;
    }
    if (!playerWaiting) return;
    // Uses up one call after each delivery, so that the engine can react before the next untimed
    // event.
    if (autoplay.justDelivered) {
        autoplay.justDelivered = false;
        return;
    }
    if (e) {
        Deliver(*e, now, out);
    } else if (autoClickWhenDone) {
        // The file is used up (answers and texts wait for their boxes): the player clicks on.
        autoplay.justDelivered = true;
        autoplay.lastDeliveryMs = now;
        PushClick(out, false, false, 0, 0);
    }
}

uint32_t AutoplayNextDueMs(uint32_t now) {
    if (autoplay.waiting) return int32_t(autoplay.waitUntilMs - now) > 0 ? autoplay.waitUntilMs - now : 0;
    Event* e = NextInputEvent();
    if (e && e->hasAfter) {
        // With the last delivery at 1000, a delay of 500 and now at 1300, 200 ms remain.
        uint32_t since = now - autoplay.lastDeliveryMs;
        return since >= e->afterMs ? 0 : e->afterMs - since;
    }
    // An untimed event depends on the engine waiting for the player, not on the clock, so there is
    // no time to give.
    return UINT32_MAX;
}

namespace {
// A box takes the first answer (a dialog the first text) that no player input still
// waiting for delivery stands before: an answer written for a later box stays for it.
template <typename T>
bool TakeReserved(EventKind kind, T&& take) {
    for (size_t i = autoplay.next; i < autoplay.events.size(); ++i) {
        Event& e = autoplay.events[i];
        if (e.used) continue;
        // With "click" before "answer yes", a box gets nothing until the click is delivered.
        // Reserved events of the other kind are stepped over, so a dialog finds its text behind an
        // unused answer.
        if (!IsReserved(e)) return false;
        if (e.kind == kind) {
            // Taking an event here ignores its own `after` and leaves lastDeliveryMs alone, so the
            // timing of later input does not shift.
            e.used = true;
            take(e);
            return true;
        }
    }
    return false;
}
}  // namespace

const char* AnswerName(BoxAnswer a) {
    switch (a) {
    case BoxAnswer::Ok: return "ok";
    case BoxAnswer::Cancel: return "cancel";
    case BoxAnswer::Yes: return "yes";
    case BoxAnswer::No: return "no";
    }
    return "ok";
}

bool AutoplayTakeAnswer(BoxAnswer* answer) {
    return TakeReserved(EventKind::Answer, [&](const Event& e) { *answer = BoxAnswer(e.value); });
}

bool AutoplayTakeText(std::string* text) {
    return TakeReserved(EventKind::Type, [&](const Event& e) { *text = e.text; });
}

bool AutoplayTakeDialogInput(DialogInput* in) {
    for (size_t i = autoplay.next; i < autoplay.events.size(); ++i) {
        Event& e = autoplay.events[i];
        if (e.used || e.kind == EventKind::Answer) continue;
        // A click, wait, shot or other input standing next stops the dialog's search instead of
        // being skipped.
        if (e.kind != EventKind::Type && e.kind != EventKind::Key) return false;
        e.used = true;
        *in = DialogInput{e.kind == EventKind::Type, e.text, e.value, e.character};
        return true;
    }
    return false;
}

void SetAutoplayField(const AutoplayField* field) { autoplay.field = field; }

void TrackMessage(const Message& m) {
    switch (m.type) {
    case MsgType::KeyDown: case MsgType::SysKeyDown:
        // Codes outside the table are ignored, here and on release.
        if (m.param >= 0 && m.param < 256) autoplay.held[m.param] = true;
        break;
    case MsgType::KeyUp: case MsgType::SysKeyUp:
        if (m.param >= 0 && m.param < 256) autoplay.held[m.param] = false;
        break;
    case MsgType::MouseMove: case MsgType::LButtonDown: case MsgType::LButtonUp:
    case MsgType::RButtonDown: case MsgType::RButtonUp:
        autoplay.pointerX = m.x;
        autoplay.pointerY = m.y;
        // The left button is held as a key is (its virtual key is 1).
        if (m.type == MsgType::LButtonDown) autoplay.held[1] = true;
        if (m.type == MsgType::LButtonUp) autoplay.held[1] = false;
        break;
    default: break;
    }
}

bool TrackedKeyHeld(int key) { return key >= 0 && key < 256 && autoplay.held[key]; }

void TrackedPointer(int* x, int* y) {
    *x = autoplay.pointerX;
    *y = autoplay.pointerY;
}

void RememberFrame(const FrameView& f) {
    autoplay.frameW = f.width;
    autoplay.frameH = f.height;
    autoplay.frameStride = f.stride;
    // Copies the rows, so a later shot does not depend on the caller's buffer.
    autoplay.frame.assign(f.bits, f.bits + size_t(f.stride) * f.height);
}

bool WriteShot(const std::string& name) {
    FrameView f{autoplay.frameW, autoplay.frameH, autoplay.frameStride, autoplay.frame.data()};
    std::vector<uint8_t> black;
    if (f.width == 0) {
        // Nothing shown yet: the window is black.
        f.width = 640;
        f.height = 480;
        // 1920 bytes is already a multiple of 4, so the rows need no padding.
        f.stride = 640 * 3;
        black.assign(size_t(f.stride) * f.height, 0);
        f.bits = black.data();
    }
    std::string path = autoplay.shotsDir + "/" + name + ".png";
    if (!WritePng24(path, f)) {
        std::fprintf(stderr, "corvane: cannot write the shot %s\n", path.c_str());
        return false;
    }
    return true;
}
