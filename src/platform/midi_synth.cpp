#include "platform/midi_synth.h"

#include <fluidsynth.h>

#include <mutex>
#include <vector>

struct MidiRender {
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    const std::vector<uint8_t>* bytes = nullptr;
};

namespace {

const char kSystemSoundfont[] = "/usr/share/sounds/sf2/default-GM.sf2";

struct SynthPool {
    std::mutex lock;   // music streams open and close on the engine thread, render on the device's
    std::string soundfont;
    fluid_settings_t* settings = nullptr;
    // Loading a soundfont takes a while, so synthesisers are kept and reused.
    std::vector<fluid_synth_t*> idle;
    std::string idleFont;
};
SynthPool pool;

fluid_synth_t* TakeSynth(const std::string& font) {
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.idleFont != font) {
        for (fluid_synth_t* s : pool.idle) delete_fluid_synth(s);
        pool.idle.clear();
        pool.idleFont = font;
    }
    if (!pool.idle.empty()) {
        fluid_synth_t* s = pool.idle.back();
        pool.idle.pop_back();
        return s;
    }
    if (!pool.settings) {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        pool.settings = new_fluid_settings();
        fluid_settings_setnum(pool.settings, "synth.sample-rate", 44100.0);
        fluid_settings_setnum(pool.settings, "synth.gain", 0.5);
        fluid_settings_setint(pool.settings, "synth.polyphony", 64);
        fluid_settings_setstr(pool.settings, "player.timing-source", "sample");
        fluid_settings_setint(pool.settings, "synth.chorus.active", 0);
        fluid_settings_setint(pool.settings, "synth.reverb.active", 0);
    }
    fluid_synth_t* s = new_fluid_synth(pool.settings);
    if (!s) return nullptr;
    if (fluid_synth_sfload(s, font.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(s);
        return nullptr;
    }
    // Linear interpolation: a game's MIDI must cost little next to its other sounds.
    fluid_synth_set_interp_method(s, -1, FLUID_INTERP_LINEAR);
    return s;
}

void GiveBackSynth(fluid_synth_t* s) {
    fluid_synth_system_reset(s);
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.idle.push_back(s);
}

bool StartPlayer(MidiRender* m) {
    m->player = new_fluid_player(m->synth);
    if (!m->player) return false;
    if (fluid_player_add_mem(m->player, m->bytes->data(), m->bytes->size()) != FLUID_OK ||
        fluid_player_play(m->player) != FLUID_OK) {
        delete_fluid_player(m->player);
        m->player = nullptr;
        return false;
    }
    return true;
}

}  // namespace

void SetMidiSoundfont(const std::string& path) {
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.soundfont = path;
}

std::string MidiSoundfont() {
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.soundfont.empty() ? kSystemSoundfont : pool.soundfont;
}

MidiRender* OpenMidi(const std::vector<uint8_t>* bytes) {
    if (bytes->size() < 14 || std::string(bytes->begin(), bytes->begin() + 4) != "MThd") return nullptr;
    fluid_synth_t* synth = TakeSynth(MidiSoundfont());
    if (!synth) return nullptr;
    MidiRender* m = new MidiRender{synth, nullptr, bytes};
    if (!StartPlayer(m)) {
        GiveBackSynth(synth);
        delete m;
        return nullptr;
    }
    return m;
}

namespace {

// The piece ends at its last event: FluidSynth reports the player done only seconds
// later, and a loop would restart after that silence. The tick count is 0 until the
// player has read the file on its first block.
bool PieceEnded(MidiRender* m) {
    if (fluid_player_get_status(m->player) == FLUID_PLAYER_DONE) return true;
    int total = fluid_player_get_total_ticks(m->player);
    return total > 0 && fluid_player_get_current_tick(m->player) >= total;
}

}  // namespace

int RenderMidi(MidiRender* m, float* stereo, int frames) {
    if (!m->player || PieceEnded(m)) return 0;
    // Small blocks, so that the end of the piece is found within a block.
    int done = 0;
    while (done < frames) {
        int n = frames - done > 64 ? 64 : frames - done;
        fluid_synth_write_float(m->synth, n, stereo + 2 * done, 0, 2, stereo + 2 * done, 1, 2);
        done += n;
        if (PieceEnded(m)) break;
    }
    return done;
}

void RewindMidi(MidiRender* m) {
    if (m->player) {
        fluid_player_stop(m->player);
        delete_fluid_player(m->player);
        m->player = nullptr;
    }
    fluid_synth_system_reset(m->synth);
    StartPlayer(m);
}

void CloseMidi(MidiRender* m) {
    if (!m) return;
    if (m->player) {
        fluid_player_stop(m->player);
        delete_fluid_player(m->player);
    }
    GiveBackSynth(m->synth);
    delete m;
}
