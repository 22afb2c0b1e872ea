// What the game says, spoken through the desktop's screen reader on Linux.
//
// While the desktop's accessibility status says that a screen reader runs
// (org.a11y.Status.ScreenReaderEnabled of org.a11y.Bus on the session bus,
// which GNOME and Orca set), each text goes to speech-dispatcher, the
// service the screen reader speaks through, at the priority of text: a new
// one replaces the one not yet spoken. No screen reader, no session bus or
// no speech service: nothing is said, no service is started, and the game
// goes on as ever. The bus and the service are found where their own
// libraries look for them (sd-bus, libspeechd).
//
// The talking is done on a thread of its own, so that a slow bus or
// service never holds up the game.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class TSpeech {
public:
    TSpeech() = default;
    // Waits for the text being passed on, if any, and lets the rest go.
    ~TSpeech();
    TSpeech(const TSpeech&) = delete;
    TSpeech& operator=(const TSpeech&) = delete;

    // Passes `textUtf8` on, at once: a text not yet passed on when the next
    // comes is replaced by it.
    void Say(std::string_view textUtf8);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> next_; // the text waiting to be passed on
    bool ending_ = false;
    std::thread thread_; // started with the first text
};
