// The screen reader's speech: sd-bus for the accessibility status, libspeechd for the speech.
#include "platform/sdl/Speech.h"

#include <libspeechd.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <cstdlib>

namespace {

// How long the accessibility status may take to answer; a bus that answers
// later counts as no screen reader.
constexpr std::uint64_t kStatusAnswerUs = 500000;

// How long the end of the game waits for the connection to the speech
// service to close.
constexpr std::chrono::milliseconds kEndWait{200};

// The session bus, or none. sd-bus finds it where the desktop's session
// puts it and, unlike libdbus and GDBus, never starts one of its own
// (dbus-launch) where there is none.
sd_bus* OpenSessionBus()
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return nullptr;
    return bus;
}

// Whether the desktop says a screen reader runs. The status service is only
// asked, never started for the question.
bool ScreenReaderEnabled(sd_bus* bus)
{
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                       "Get") < 0)
        return false;
    bool enabled = false;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int on = 0;
    if (sd_bus_message_append(call, "ss", "org.a11y.Status", "ScreenReaderEnabled") >= 0 &&
        sd_bus_message_set_auto_start(call, 0) >= 0 && sd_bus_call(bus, call, kStatusAnswerUs, &error, &reply) >= 0 &&
        sd_bus_message_enter_container(reply, 'v', "b") > 0 && sd_bus_message_read(reply, "b", &on) > 0)
        enabled = on != 0;
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return enabled;
}

// A connection to speech-dispatcher, or none; one that is not running is
// not started.
SPDConnection* OpenSpeech()
{
    char* error = nullptr;
    SPDConnection* speech = spd_open2("zarno", "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    std::free(error);
    return speech;
}

} // namespace

TSpeech::TSpeech() : shared_(std::make_shared<TShared>()) {}

TSpeech::~TSpeech()
{
    std::unique_lock lock(shared_->Mutex);
    shared_->Ending = true;
    shared_->Next.reset();
    shared_->Wake.notify_one();
    // A service that answers closes the connection at once; one that does
    // not answer keeps the thread, which the end of the process takes.
    if (started_)
        shared_->Ended.wait_for(lock, kEndWait, [this] { return shared_->Done; });
}

void TSpeech::Say(std::string_view textUtf8)
{
    const std::lock_guard lock(shared_->Mutex);
    shared_->Next = std::string(textUtf8);
    shared_->Wake.notify_one();
    if (!started_) {
        std::thread(&TSpeech::Run, shared_).detach();
        started_ = true;
    }
}

void TSpeech::Run(const std::shared_ptr<TShared>& shared)
{
    sd_bus* bus = OpenSessionBus();
    SPDConnection* speech = nullptr;
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(shared->Mutex);
            shared->Wake.wait(lock, [&] { return shared->Ending || shared->Next; });
            if (shared->Ending)
                break;
            text = std::move(*shared->Next);
            shared->Next.reset();
        }
        // Asked again each time: the player may start or stop the screen reader while playing.
        if (!bus || !ScreenReaderEnabled(bus))
            continue;
        if (!speech)
            speech = OpenSpeech();
        if (speech && spd_say(speech, SPD_TEXT, text.c_str()) < 0) {
            // The service went away: a new connection is tried with the next text.
            spd_close(speech);
            speech = nullptr;
        }
    }
    if (speech)
        spd_close(speech);
    if (bus)
        sd_bus_flush_close_unref(bus);
    const std::lock_guard lock(shared->Mutex);
    shared->Done = true;
    shared->Ended.notify_one();
}
