// The screen reader's speech: sd-bus for the accessibility status, libspeechd for the speech.
#include "platform/sdl/Speech.h"

#include <libspeechd.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdlib>

namespace {

// How long the accessibility status may take to answer; a bus that answers
// later counts as no screen reader.
constexpr std::uint64_t kStatusAnswerUs = 500000;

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

TSpeech::~TSpeech()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        next_.reset();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void TSpeech::Say(std::string_view textUtf8)
{
    {
        const std::lock_guard lock(mutex_);
        next_ = std::string(textUtf8);
        if (!thread_.joinable())
            thread_ = std::thread(&TSpeech::Run, this);
    }
    wake_.notify_one();
}

void TSpeech::Run()
{
    sd_bus* bus = OpenSessionBus();
    SPDConnection* speech = nullptr;
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || next_; });
            if (ending_)
                break;
            text = std::move(*next_);
            next_.reset();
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
}
