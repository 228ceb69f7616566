// A game folder that records what it sounds like: the sound tests' scenario.
#pragma once
#include <string>
#include <vector>

#include "sound/sound_support.h"
#include "support/scenario.h"

// A game folder for one script; "@T n" lines in the body record the engine time in %n
// and show it in a box titled "t", so that a test knows where in the capture to look.
struct SoundGame {
    GameDir dir;
    RunResult result;
    std::vector<int16_t> capture;
    std::vector<int64_t> times;
    std::vector<Box> errors;   // the boxes that are not times

    void Write(const std::string& name, const std::string& bytes) { dir.WriteBytes(name, bytes); }
    void Wav(const std::string& name, const std::vector<int16_t>& samples, int channels = 2, int rate = 44100,
             SoundEncoding e = SoundEncoding::Pcm16) {
        Write(name, Encoded(samples, channels, rate, e));
    }
    void Run(const std::string& body, const std::string& define = "", const std::string& autoplay = "") {
        std::string script = "*define\n" + define + "game\n*start\n";
        for (size_t at = 0; at < body.size();) {
            size_t end = body.find('\n', at);
            std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? body.size() : end + 1;
            if (line.rfind("@T ", 0) == 0) {
                std::string n = line.substr(3);
                line = "gettimer %" + n + "\nitoa $9,%" + n + "\nmesbox $9,\"t\"";
            }
            script += line + "\n";
        }
        script += "end\n";
        dir.WriteScript("0.txt", script);
        std::vector<std::string> extra{"--audio-out", dir.File("out.wav")};
        result = autoplay.empty() ? dir.Run(extra) : dir.RunWithAutoplay(autoplay, extra);
        capture = ReadCapture(dir.File("out.wav"));
        times.clear();
        errors.clear();
        for (const Box& b : ParseBoxes(result.err)) {
            if (b.title == "t") times.push_back(std::stoll(b.text));
            else errors.push_back(b);
        }
    }
    int64_t Frames() const { return int64_t(capture.size() / 2); }
    int Peak(int64_t fromMs, int64_t toMs) const { return PeakBetween(capture, FramesAt(fromMs), FramesAt(toMs)); }
    int PeakRight(int64_t fromMs, int64_t toMs) const {
        int peak = 0;
        for (int64_t i = FramesAt(fromMs); i < FramesAt(toMs) && i < Frames(); ++i)
            peak = std::max(peak, std::abs(int(capture[size_t(2 * i + 1)])));
        return peak;
    }
};
