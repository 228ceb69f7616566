// MIDI files rendered by FluidSynth with a General MIDI soundfont.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The soundfont to use: a game's own `default.sf2` wins over the system's GM set.
void SetMidiSoundfont(const std::string& path);
std::string MidiSoundfont();

struct MidiRender;
// Null when there is no synthesiser, no soundfont, or the bytes are not a MIDI file.
MidiRender* OpenMidi(const std::vector<uint8_t>* bytes);
// Renders 44100 Hz stereo float frames; returns fewer than asked once the piece ends.
int RenderMidi(MidiRender* m, float* stereo, int frames);
void RewindMidi(MidiRender* m);
void CloseMidi(MidiRender* m);
