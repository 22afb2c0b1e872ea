// The screen reader's speech: libdbus for the accessibility status, libspeechd for the speech.
#include "platform/sdl/Speech.h"

#include <dbus/dbus.h>
#include <libspeechd.h>

#include <cstdlib>

namespace {

// How long the accessibility status may take to answer; a bus that answers
// later counts as no screen reader.
constexpr int kStatusAnswerMs = 500;

// The session bus, or none; only what the bus's library reads from the
// environment finds it.
DBusConnection* OpenSessionBus()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (bus)
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
    return bus;
}

// Whether the desktop says a screen reader runs. The status service is only
// asked, never started for the question.
bool ScreenReaderEnabled(DBusConnection* bus)
{
    DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                     "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return false;
    const char* interface = "org.a11y.Status";
    const char* property = "ScreenReaderEnabled";
    dbus_message_set_auto_start(call, FALSE);
    bool enabled = false;
    if (dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                 DBUS_TYPE_INVALID)) {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kStatusAnswerMs, &error);
        dbus_error_free(&error);
        if (reply) {
            DBusMessageIter args, value;
            if (dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&args, &value);
                if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
                    dbus_bool_t on = FALSE;
                    dbus_message_iter_get_basic(&value, &on);
                    enabled = on;
                }
            }
            dbus_message_unref(reply);
        }
    }
    dbus_message_unref(call);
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
    DBusConnection* bus = OpenSessionBus();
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
    if (bus) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
}
