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
// service never holds up the game, nor its end: libspeechd waits for the
// service's answers without a time limit, so a thread still waiting when
// the game ends is left to the end of the process.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class TSpeech {
public:
    TSpeech();
    // Lets the texts not yet passed on go, and waits a moment for the one
    // being passed on; a service that takes longer is not waited for.
    ~TSpeech();
    TSpeech(const TSpeech&) = delete;
    TSpeech& operator=(const TSpeech&) = delete;

    // Passes `textUtf8` on, at once: a text not yet passed on when the next
    // comes is replaced by it.
    void Say(std::string_view textUtf8);

private:
    // What the game and the talking thread share; the thread holds it too, so
    // that a thread left behind at the end still has it.
    struct TShared {
        std::mutex Mutex;
        std::condition_variable Wake;  // the thread: a text or the end has come
        std::condition_variable Ended; // the game: the thread is done
        std::optional<std::string> Next; // the text waiting to be passed on
        bool Ending = false;
        bool Done = false;
    };
    static void Run(const std::shared_ptr<TShared>& shared);

    std::shared_ptr<TShared> shared_;
    bool started_ = false; // the thread, started with the first text
};
