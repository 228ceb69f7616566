// Sound-press plug-ins: native shared libraries a game ships to convert a sound format
// the players do not know into a WAV or MIDI file.
#pragma once
#include <string>

// Calls the library's `expand(inputPath, outputPath)`; true when it ran and wrote the file.
bool RunSoundPressPlugin(const std::string& libraryPath, const std::string& inputPath,
                         const std::string& outputPath);
