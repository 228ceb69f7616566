// The player's input taken from an autoplay file, shared by both hosts.
// The hosts ask for it only when their own queue is empty.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include "platform/host.h"

// Parses FILE; on failure *error names the line. Without a call, autoplay is off.
bool LoadAutoplayFile(const std::string& path, std::string* error);
// Back to no file, with no input delivered or held, as when the process started; for
// runs one after another in one process. The shots folder stays.
void ClearAutoplay();
void SetShotsDir(const std::string& dir);

// Delivers due events as messages into `out`. `playerWaiting` says whether the engine
// waits for the player now; `autoClickWhenDone` makes an exhausted file click on.
void AutoplayPump(uint32_t nowMs, bool playerWaiting, bool autoClickWhenDone,
                  std::deque<Message>& out);
// How long until the next timed event could be due, for a host that wants to sleep;
// UINT32_MAX when nothing is timed.
uint32_t AutoplayNextDueMs(uint32_t nowMs);

// The answer for the next message box, or false when none is queued.
bool AutoplayTakeAnswer(BoxAnswer* answer);
// An answer as the contract writes it after a message box: ok, cancel, yes, no.
const char* AnswerName(BoxAnswer a);
// The text for the next input dialog, or false when none is queued.
bool AutoplayTakeText(std::string* text);
// The next input for the string-input dialog: a `type` event (its text) or a `key` event,
// with nothing but answers for later boxes before it; false when another event is next.
struct DialogInput {
    bool typed = false;
    std::string text;    // UTF-8
    int key = 0, character = 0;
};
bool AutoplayTakeDialogInput(DialogInput* in);
// While a text field is open, `type` replaces its text and presses Enter; Tab, Enter and
// Escape come as FieldKey messages, and a key that types a character adds it to the field.
// The host names how its field's text changes; null when no field is open.
struct AutoplayField {
    void (*replace)(const std::string& utf8);
    void (*add)(const std::string& utf8);
};
void SetAutoplayField(const AutoplayField* field);
bool AutoplayRunning();

// Held keys and the pointer as the delivered messages leave them.
void TrackMessage(const Message& m);
bool TrackedKeyHeld(int key);
void TrackedPointer(int* x, int* y);

// The picture the window shows now, kept for `shot`.
void RememberFrame(const FrameView& frame);
bool WriteShot(const std::string& name);

// One key name of the contract to its key code and character (0 if none).
bool KeyFromName(const std::string& name, int* key, int* character);
