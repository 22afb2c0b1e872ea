// The game's window on the accessibility bus: AT-SPI's D-Bus interfaces,
// spoken directly over sd-bus.
//
// Why not ATK and the AT-SPI bridge of at-spi2-core, which GTK uses: the
// bridge needs GLib's main context served (a second event loop beside the
// window's), GObject types for our three objects, and libdbus beside the
// sd-bus the session already needs; it would be mapped into every start, and
// its calls to the registry (a key's round trip among them) wait with the
// bridge's own limits, not ours. The objects here are three and fixed, so
// the interfaces they answer are a page of code, and every call across the
// bus is ours to bound (Qt speaks AT-SPI over its own D-Bus client the same
// way, for the same reasons).
#include "platform/atspi/ScreenReader.h"

#include "platform/atspi/SdBus.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long the session's status and the accessibility bus's address may take.
constexpr std::uint64_t kAnswerUs = 500000;
// The registry may be started by the accessibility bus for the first application.
constexpr std::uint64_t kEmbedUs = 3000000;
// How long a key waits for the screen reader: it answers within milliseconds.
constexpr std::uint64_t kKeyAnswerUs = 250000;
constexpr std::chrono::milliseconds kKeyWait{250};
// How long the end of the game waits for the bus's thread.
constexpr std::chrono::milliseconds kEndWait{200};
// The notifications that still answer once the next has been shown: the
// screen reader reads each when it comes to it.
constexpr std::size_t kKeptNotifications = 8;

const char* const kRootPath = "/org/a11y/atspi/accessible/root";
const char* const kFramePath = "/org/a11y/atspi/accessible/frame";
const char* const kPicturePath = "/org/a11y/atspi/accessible/picture";
const char* const kSaidPrefix = "/org/a11y/atspi/accessible/said";
const char* const kCachePath = "/org/a11y/atspi/cache";
const char* const kNullPath = "/org/a11y/atspi/null";
const char* const kRegistry = "org.a11y.atspi.Registry";

const char* const kAccessible = "org.a11y.atspi.Accessible";
const char* const kApplication = "org.a11y.atspi.Application";
const char* const kComponent = "org.a11y.atspi.Component";
const char* const kImage = "org.a11y.atspi.Image";
const char* const kProperties = "org.freedesktop.DBus.Properties";

// The names the player hears: the application, the window's title, and the
// picture as the page names it.
const char* const kApplicationName = "Zarno";
const char* const kFrameName = "ZARNO";
const char* const kPictureName = "\xC5\xBD" "arno: prevez vlka, kozu a kapustu cez rieku";
// The game speaks Slovak, whatever the desktop's language.
const char* const kLocale = "sk_SK.UTF-8";

// AT-SPI's roles and states (atspi-constants.h).
enum : std::uint32_t { kRoleFrame = 23, kRoleImage = 27, kRoleApplication = 75, kRoleNotification = 101 };
enum : std::uint32_t {
    kActive = 1,
    kEnabled = 8,
    kFocusable = 11,
    kFocused = 12,
    kSensitive = 24,
    kShowing = 25,
    kTransient = 28,
    kVisible = 30,
};
enum : std::uint32_t { kLayerWidget = 3, kLayerWindow = 7 };

} // namespace

struct TScreenReader::TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    int WakeFd = -1;
    // What the game hands the bus's thread.
    std::string State;
    std::deque<std::string> Said;
    bool Focused = false;
    int Bounds[4] = {0, 0, 0, 0};
    std::deque<std::pair<std::uint64_t, TKeyOffer>> Keys; // a press's number, 0 for a release
    // What the thread hands back.
    bool Listening = false; // the application is on the accessibility bus
    std::uint64_t KeysOffered = 0, KeyAnswered = 0;
    bool KeyTaken = false;
    // A press was not answered in time: the keys are still offered, but none
    // waits, until the screen reader answers one.
    bool Hanging = false;
    bool Ending = false;
    bool Done = false;

    ~TShared()
    {
        if (WakeFd >= 0)
            close(WakeFd);
    }
    void Wake()
    {
        const std::uint64_t one = 1;
        if (write(WakeFd, &one, sizeof one) < 0) {
            // The counter is full: the thread is woken already.
        }
    }
};

namespace {

// The objects of the tree.
enum class TObject { None, Root, Frame, Picture, Said, Cache };

class TBridge {
public:
    TBridge(const TSdBus& sd, std::shared_ptr<TScreenReader::TShared> shared) : sd_(sd), shared_(std::move(shared)) {}
    void Run();

private:
    struct TSaid {
        std::uint64_t Id;
        std::string Text;
    };

    // The session bus and the status.
    void AskStatus();
    static int OnStatusChanged(sd_bus_message*, void* self, sd_bus_error*);
    static int OnStatus(sd_bus_message* reply, void* self, sd_bus_error*);
    static int OnAddress(sd_bus_message* reply, void* self, sd_bus_error*);
    static int Ignore(sd_bus_message*, void*, sd_bus_error*) { return 0; }
    // The accessibility bus.
    void Join(const char* address);
    void Embed();
    static int OnEmbedded(sd_bus_message* reply, void* self, sd_bus_error*);
    void Leave();
    // Leaves once the bus has done what it is doing (from its own callbacks).
    void LeaveSoon() { leaveSoon_ = true; }
    // What the game handed over.
    void TakeRequests();
    void Say(const std::string& text);
    void Focus(bool focused);
    void OfferKey(std::uint64_t number, const TKeyOffer& key);
    static int OnKeyAnswer(sd_bus_message* reply, void* self, sd_bus_error*);
    // A press answered (`answered`: by the screen reader, else by its time running out).
    void Answer(std::uint64_t number, bool taken, bool answered);
    // Serving the tree.
    static int OnCall(sd_bus_message* call, void* self, sd_bus_error*);
    int Serve(sd_bus_message* call);
    TObject ObjectAt(const char* path, const TSaid** said) const;
    std::vector<std::pair<std::string, std::string>> Children(TObject object) const;
    std::vector<std::uint32_t> States(TObject object, const TSaid* said) const;
    std::vector<const char*> Interfaces(TObject object) const;
    std::uint32_t Role(TObject object) const;
    std::string Name(TObject object, const TSaid* said) const;
    std::string Description(TObject object) const;
    std::pair<std::string, std::string> Parent(TObject object) const;
    int IndexInParent(TObject object, const TSaid* said) const;
    bool AppendProperty(sd_bus_message* reply, TObject object, const TSaid* said, const std::string& iface,
                        const std::string& property);
    void AppendProperties(sd_bus_message* reply, TObject object, const TSaid* said, const char* iface);
    void AppendStates(sd_bus_message* m, const std::vector<std::uint32_t>& states);
    void AppendCacheItem(sd_bus_message* m, TObject object, const std::string& path, const TSaid* said);
    void AppendExtents(sd_bus_message* m, std::uint32_t coords, const char* signature);
    int Reply(sd_bus_message* reply);
    // Events.
    void Emit(const char* path, const char* iface, const char* member, const char* detail, int detail1, int detail2,
              const char* anySignature, const std::string& anyText, const std::string& anyPath = {});

    const TSdBus& sd_;
    std::shared_ptr<TScreenReader::TShared> shared_;
    sd_bus* session_ = nullptr;
    sd_bus* a11y_ = nullptr;
    bool embedAsked_ = false, embedded_ = false, leaveSoon_ = false;
    std::string unique_;                     // our name on the accessibility bus
    std::pair<std::string, std::string> desktop_; // the registry's desktop, our root's parent
    std::string state_;
    bool focused_ = false;
    int bounds_[4] = {0, 0, 0, 0};
    std::deque<TSaid> said_; // the last notifications, the newest (the frame's child) last
    std::uint64_t nextSaid_ = 1;
    std::map<std::uint64_t, std::uint64_t> pressByCookie_; // a press's call, by its cookie
};

void TBridge::Run()
{
    if (sd_.sd_bus_open_user(&session_) < 0) {
        session_ = nullptr;
    } else {
        // The status changes (Orca sets IsEnabled), and the status service comes or goes.
        sd_.sd_bus_match_signal_async(session_, nullptr, "org.a11y.Bus", "/org/a11y/bus", kProperties,
                                      "PropertiesChanged", &TBridge::OnStatusChanged, &TBridge::Ignore, this);
        sd_.sd_bus_add_match_async(session_, nullptr,
                                   "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                                   &TBridge::OnStatusChanged, &TBridge::Ignore, this);
        AskStatus();
    }
    for (;;) {
        {
            const std::lock_guard lock(shared_->Mutex);
            if (shared_->Ending)
                break;
        }
        TakeRequests();
        if (a11y_ && !embedAsked_ && sd_.sd_bus_is_ready(a11y_) > 0)
            Embed();
        pollfd fds[3] = {{shared_->WakeFd, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
        sd_bus* buses[3] = {nullptr, session_, a11y_};
        std::uint64_t until = UINT64_MAX;
        for (int i = 1; i < 3; ++i) {
            if (!buses[i])
                continue;
            fds[i].fd = sd_.sd_bus_get_fd(buses[i]);
            const int events = sd_.sd_bus_get_events(buses[i]);
            fds[i].events = short(events < 0 ? 0 : events);
            std::uint64_t at = UINT64_MAX;
            if (sd_.sd_bus_get_timeout(buses[i], &at) >= 0)
                until = std::min(until, at);
        }
        int timeoutMs = -1;
        if (until != UINT64_MAX) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1000000 + std::uint64_t(now.tv_nsec) / 1000;
            timeoutMs = until <= nowUs ? 0 : int(std::min<std::uint64_t>((until - nowUs + 999) / 1000, 60000));
        }
        if (poll(fds, 3, timeoutMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            if (read(shared_->WakeFd, &count, sizeof count) < 0) {
                // Nothing to read: woken by another.
            }
        }
        // Each bus does what came; one that fails is gone.
        if (session_) {
            int r = 0;
            while ((r = sd_.sd_bus_process(session_, nullptr)) > 0) {
            }
            if (r < 0) {
                leaveSoon_ = true;
                session_ = sd_.sd_bus_close_unref(session_);
            }
        }
        if (a11y_) {
            int r = 0;
            while (!leaveSoon_ && (r = sd_.sd_bus_process(a11y_, nullptr)) > 0) {
            }
            if (a11y_ && r < 0)
                leaveSoon_ = true;
        }
        if (leaveSoon_) {
            leaveSoon_ = false;
            Leave();
        }
    }
    // Closed without waiting for what is still unsent: the game is ending.
    Leave();
    if (session_)
        session_ = sd_.sd_bus_close_unref(session_);
}

void TBridge::AskStatus()
{
    sd_bus_message* call = nullptr;
    if (sd_.sd_bus_message_new_method_call(session_, &call, "org.a11y.Bus", "/org/a11y/bus", kProperties, "GetAll") <
        0)
        return;
    // Asked, never started for the question.
    if (sd_.sd_bus_message_append(call, "s", "org.a11y.Status") >= 0 &&
        sd_.sd_bus_message_set_auto_start(call, 0) >= 0)
        sd_.sd_bus_call_async(session_, nullptr, call, &TBridge::OnStatus, this, kAnswerUs);
    sd_.sd_bus_message_unref(call);
}

int TBridge::OnStatusChanged(sd_bus_message*, void* self, sd_bus_error*)
{
    static_cast<TBridge*>(self)->AskStatus();
    return 0;
}

int TBridge::OnStatus(sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto* bridge = static_cast<TBridge*>(self);
    const TSdBus& sd = bridge->sd_;
    bool enabled = false;
    // No status service, an error or no answer in time: accessibility is off.
    if (!sd.sd_bus_message_is_method_error(reply, nullptr) && sd.sd_bus_message_enter_container(reply, 'a', "{sv}") > 0) {
        while (sd.sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* name = nullptr;
            if (sd.sd_bus_message_read(reply, "s", &name) < 0)
                break;
            int on = 0;
            if ((std::strcmp(name, "IsEnabled") == 0 || std::strcmp(name, "ScreenReaderEnabled") == 0) &&
                sd.sd_bus_message_read(reply, "v", "b", &on) > 0) {
                enabled = enabled || on;
            } else if (sd.sd_bus_message_skip(reply, "v") < 0) {
                break;
            }
            sd.sd_bus_message_exit_container(reply);
        }
    }
    if (enabled && !bridge->a11y_) {
        sd_bus_message* call = nullptr;
        if (sd.sd_bus_message_new_method_call(bridge->session_, &call, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                              "GetAddress") >= 0) {
            if (sd.sd_bus_message_set_auto_start(call, 0) >= 0)
                sd.sd_bus_call_async(bridge->session_, nullptr, call, &TBridge::OnAddress, self, kAnswerUs);
            sd.sd_bus_message_unref(call);
        }
    } else if (!enabled) {
        bridge->LeaveSoon();
    }
    return 0;
}

int TBridge::OnAddress(sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto* bridge = static_cast<TBridge*>(self);
    const char* address = nullptr;
    if (!bridge->a11y_ && !bridge->sd_.sd_bus_message_is_method_error(reply, nullptr) &&
        bridge->sd_.sd_bus_message_read(reply, "s", &address) > 0 && address && *address)
        bridge->Join(address);
    return 0;
}

void TBridge::Join(const char* address)
{
    sd_bus* bus = nullptr;
    if (sd_.sd_bus_new(&bus) < 0)
        return;
    // sd-bus connects and says hello without waiting: the loop's poll does the rest.
    if (sd_.sd_bus_set_address(bus, address) < 0 || sd_.sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_.sd_bus_start(bus) < 0 ||
        sd_.sd_bus_add_fallback(bus, nullptr, "/org/a11y/atspi", &TBridge::OnCall, this) < 0) {
        sd_.sd_bus_close_unref(bus);
        return;
    }
    a11y_ = bus;
    embedAsked_ = embedded_ = false;
}

void TBridge::Embed()
{
    embedAsked_ = true;
    const char* unique = nullptr;
    if (sd_.sd_bus_get_unique_name(a11y_, &unique) < 0 || !unique) {
        Leave();
        return;
    }
    unique_ = unique;
    sd_bus_message* call = nullptr;
    if (sd_.sd_bus_message_new_method_call(a11y_, &call, kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed") < 0)
        return;
    if (sd_.sd_bus_message_append(call, "(so)", unique, kRootPath) >= 0)
        sd_.sd_bus_call_async(a11y_, nullptr, call, &TBridge::OnEmbedded, this, kEmbedUs);
    sd_.sd_bus_message_unref(call);
}

int TBridge::OnEmbedded(sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto* bridge = static_cast<TBridge*>(self);
    const char* name = nullptr;
    const char* path = nullptr;
    if (bridge->sd_.sd_bus_message_is_method_error(reply, nullptr) ||
        bridge->sd_.sd_bus_message_read(reply, "(so)", &name, &path) <= 0) {
        // No registry: the screen reader would not find the game. Tried again when the status next changes.
        bridge->LeaveSoon();
        return 0;
    }
    bridge->desktop_ = {name, path};
    bridge->embedded_ = true;
    {
        const std::lock_guard lock(bridge->shared_->Mutex);
        bridge->shared_->Listening = true;
    }
    // A screen reader that came after the window got the focus hears it now.
    if (bridge->focused_)
        bridge->Focus(true);
    return 0;
}

void TBridge::Leave()
{
    if (a11y_)
        a11y_ = sd_.sd_bus_close_unref(a11y_);
    embedAsked_ = embedded_ = false;
    said_.clear();
    // The keys waiting for an answer are the game's.
    std::vector<std::uint64_t> presses;
    for (const auto& [cookie, number] : pressByCookie_)
        presses.push_back(number);
    pressByCookie_.clear();
    {
        const std::lock_guard lock(shared_->Mutex);
        shared_->Listening = false;
        shared_->Hanging = false;
    }
    for (const std::uint64_t number : presses)
        Answer(number, false, false);
}

void TBridge::TakeRequests()
{
    std::deque<std::string> said;
    std::deque<std::pair<std::uint64_t, TKeyOffer>> keys;
    bool focused = false;
    {
        const std::lock_guard lock(shared_->Mutex);
        state_ = shared_->State;
        said.swap(shared_->Said);
        keys.swap(shared_->Keys);
        focused = shared_->Focused;
        std::copy(std::begin(shared_->Bounds), std::end(shared_->Bounds), bounds_);
    }
    if (focused != focused_) {
        focused_ = focused;
        if (embedded_)
            Focus(focused_);
    }
    // Said only where a screen reader listens: nothing waits to be said later.
    if (embedded_)
        for (const std::string& text : said)
            Say(text);
    for (const auto& [number, key] : keys)
        OfferKey(number, key);
}

void TBridge::Say(const std::string& text)
{
    // Each text is a notification of its own, shown in the frame in the
    // place of the last: the screen reader reads its name when it comes to
    // it, even once the next has come.
    if (!said_.empty()) {
        const std::string last = kSaidPrefix + std::to_string(said_.back().Id);
        Emit(kFramePath, "org.a11y.atspi.Event.Object", "ChildrenChanged", "remove", 1, 0, "(so)", unique_, last);
    }
    said_.push_back({nextSaid_++, text});
    if (said_.size() > kKeptNotifications)
        said_.pop_front();
    const std::string path = kSaidPrefix + std::to_string(said_.back().Id);
    Emit(kFramePath, "org.a11y.atspi.Event.Object", "ChildrenChanged", "add", 1, 0, "(so)", unique_, path);
    Emit(path.c_str(), "org.a11y.atspi.Event.Object", "StateChanged", "showing", 1, 0, "i", {});
}

void TBridge::Focus(bool focused)
{
    const int on = focused ? 1 : 0;
    if (focused) {
        Emit(kFramePath, "org.a11y.atspi.Event.Object", "StateChanged", "active", on, 0, "i", {});
        Emit(kFramePath, "org.a11y.atspi.Event.Window", "Activate", "", 0, 0, "s", kFrameName);
        Emit(kPicturePath, "org.a11y.atspi.Event.Object", "StateChanged", "focused", on, 0, "i", {});
    } else {
        Emit(kPicturePath, "org.a11y.atspi.Event.Object", "StateChanged", "focused", on, 0, "i", {});
        Emit(kFramePath, "org.a11y.atspi.Event.Window", "Deactivate", "", 0, 0, "s", kFrameName);
        Emit(kFramePath, "org.a11y.atspi.Event.Object", "StateChanged", "active", on, 0, "i", {});
    }
}

void TBridge::OfferKey(std::uint64_t number, const TKeyOffer& key)
{
    sd_bus_message* call = nullptr;
    if (!embedded_ || sd_.sd_bus_message_new_method_call(a11y_, &call, kRegistry,
                                                         "/org/a11y/atspi/registry/deviceeventcontroller",
                                                         "org.a11y.atspi.DeviceEventController",
                                                         "NotifyListenersSync") < 0) {
        Answer(number, false, false);
        return;
    }
    // The device event of AT-SPI: its kind (0 a press, 1 a release), keysym,
    // key code, modifiers, time, text and whether the text is what it
    // writes; the registry of at-spi2-core reads the code and the modifiers
    // as signed (whatever its introspection says).
    const int r = sd_.sd_bus_message_append(call, "(uiiiisb)", key.Pressed ? 0u : 1u, std::int32_t(key.Keysym),
                                            std::int32_t(key.Keycode), std::int32_t(key.Modifiers),
                                            std::int32_t(key.TimeMs), key.Text.c_str(), int(key.IsText));
    std::uint64_t cookie = 0;
    if (r < 0 || sd_.sd_bus_call_async(a11y_, nullptr, call, &TBridge::OnKeyAnswer, this, kKeyAnswerUs) < 0 ||
        sd_.sd_bus_message_get_cookie(call, &cookie) < 0) {
        Answer(number, false, false);
    } else if (number) {
        pressByCookie_[cookie] = number;
    }
    sd_.sd_bus_message_unref(call);
}

int TBridge::OnKeyAnswer(sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto* bridge = static_cast<TBridge*>(self);
    const TSdBus& sd = bridge->sd_;
    std::uint64_t cookie = 0;
    if (sd.sd_bus_message_get_reply_cookie(reply, &cookie) < 0)
        return 0;
    const auto found = bridge->pressByCookie_.find(cookie);
    if (found == bridge->pressByCookie_.end())
        return 0; // a release
    const std::uint64_t number = found->second;
    bridge->pressByCookie_.erase(found);
    int taken = 0;
    if (!sd.sd_bus_message_is_method_error(reply, nullptr) && sd.sd_bus_message_read(reply, "b", &taken) <= 0)
        taken = 0;
    // sd-bus answers a call whose time ran out itself, with NoReply.
    const bool timedOut = sd.sd_bus_message_is_method_error(reply, "org.freedesktop.DBus.Error.NoReply") > 0 ||
                          sd.sd_bus_message_is_method_error(reply, "org.freedesktop.DBus.Error.Timeout") > 0;
    bridge->Answer(number, taken != 0, !timedOut);
    return 0;
}

void TBridge::Answer(std::uint64_t number, bool taken, bool answered)
{
    if (!number)
        return;
    const std::lock_guard lock(shared_->Mutex);
    if (number > shared_->KeyAnswered) {
        shared_->KeyAnswered = number;
        shared_->KeyTaken = taken;
    }
    if (answered)
        shared_->Hanging = false;
    shared_->Changed.notify_all();
}

void TBridge::Emit(const char* path, const char* iface, const char* member, const char* detail, int detail1,
                   int detail2, const char* anySignature, const std::string& anyText, const std::string& anyPath)
{
    sd_bus_message* signal = nullptr;
    if (!a11y_ || sd_.sd_bus_message_new_signal(a11y_, &signal, path, iface, member) < 0)
        return;
    int r = sd_.sd_bus_message_append(signal, "sii", detail, detail1, detail2);
    if (r >= 0) {
        if (std::strcmp(anySignature, "(so)") == 0)
            r = sd_.sd_bus_message_append(signal, "v", "(so)", anyText.c_str(), anyPath.c_str());
        else if (std::strcmp(anySignature, "s") == 0)
            r = sd_.sd_bus_message_append(signal, "v", "s", anyText.c_str());
        else
            r = sd_.sd_bus_message_append(signal, "v", "i", 0);
    }
    // The properties that come with an event: none.
    if (r >= 0)
        r = sd_.sd_bus_message_append(signal, "a{sv}", 0);
    if (r >= 0)
        sd_.sd_bus_send(a11y_, signal, nullptr);
    sd_.sd_bus_message_unref(signal);
}

// ----------------------------------------------------------------------- the tree

TObject TBridge::ObjectAt(const char* path, const TSaid** said) const
{
    *said = nullptr;
    if (std::strcmp(path, kRootPath) == 0)
        return TObject::Root;
    if (std::strcmp(path, kFramePath) == 0)
        return TObject::Frame;
    if (std::strcmp(path, kPicturePath) == 0)
        return TObject::Picture;
    if (std::strcmp(path, kCachePath) == 0)
        return TObject::Cache;
    const std::size_t prefix = std::strlen(kSaidPrefix);
    if (std::strncmp(path, kSaidPrefix, prefix) == 0)
        for (const TSaid& kept : said_)
            if (std::to_string(kept.Id) == path + prefix) {
                *said = &kept;
                return TObject::Said;
            }
    return TObject::None;
}

std::vector<std::pair<std::string, std::string>> TBridge::Children(TObject object) const
{
    switch (object) {
    case TObject::Root: return {{unique_, kFramePath}};
    case TObject::Frame: {
        std::vector<std::pair<std::string, std::string>> children{{unique_, kPicturePath}};
        if (!said_.empty())
            children.emplace_back(unique_, kSaidPrefix + std::to_string(said_.back().Id));
        return children;
    }
    default: return {};
    }
}

std::vector<std::uint32_t> TBridge::States(TObject object, const TSaid* said) const
{
    std::vector<std::uint32_t> states{kEnabled, kSensitive, kShowing, kVisible};
    switch (object) {
    case TObject::Root: return {};
    case TObject::Frame:
        if (focused_)
            states.push_back(kActive);
        // Its children come and go as the game speaks.
        states.push_back(kTransient);
        break;
    case TObject::Picture:
        states.push_back(kFocusable);
        if (focused_)
            states.push_back(kFocused);
        // Its description changes with every move, with no event of its
        // own (the move's words are the notification): it is read anew
        // each time, never kept by the screen reader's side.
        states.push_back(kTransient);
        break;
    case TObject::Said:
        if (said != &said_.back())
            states = {kEnabled, kSensitive};
        break;
    default: break;
    }
    return states;
}

std::vector<const char*> TBridge::Interfaces(TObject object) const
{
    switch (object) {
    case TObject::Root: return {kAccessible, kApplication};
    case TObject::Frame: return {kAccessible, kComponent};
    case TObject::Picture: return {kAccessible, kComponent, kImage};
    default: return {kAccessible};
    }
}

std::uint32_t TBridge::Role(TObject object) const
{
    switch (object) {
    case TObject::Root: return kRoleApplication;
    case TObject::Frame: return kRoleFrame;
    case TObject::Picture: return kRoleImage;
    default: return kRoleNotification;
    }
}

std::string TBridge::Name(TObject object, const TSaid* said) const
{
    switch (object) {
    case TObject::Root: return kApplicationName;
    case TObject::Frame: return kFrameName;
    case TObject::Picture: return kPictureName;
    default: return said ? said->Text : std::string();
    }
}

std::string TBridge::Description(TObject object) const
{
    return object == TObject::Picture ? state_ : std::string();
}

std::pair<std::string, std::string> TBridge::Parent(TObject object) const
{
    switch (object) {
    case TObject::Root: return desktop_.first.empty() ? std::pair<std::string, std::string>{"", kNullPath} : desktop_;
    case TObject::Frame: return {unique_, kRootPath};
    default: return {unique_, kFramePath};
    }
}

int TBridge::IndexInParent(TObject object, const TSaid* said) const
{
    switch (object) {
    case TObject::Root: return -1;
    case TObject::Frame:
    case TObject::Picture: return 0;
    default: return said == &said_.back() ? 1 : -1;
    }
}

void TBridge::AppendStates(sd_bus_message* m, const std::vector<std::uint32_t>& states)
{
    std::uint32_t words[2] = {0, 0};
    for (const std::uint32_t state : states)
        words[state / 32] |= 1u << (state % 32);
    sd_.sd_bus_message_append(m, "au", 2, words[0], words[1]);
}

void TBridge::AppendExtents(sd_bus_message* m, std::uint32_t coords, const char* signature)
{
    // On the screen (0), or within the window (1) and the parent (2), where the client area is the whole.
    const int x = coords == 0 ? bounds_[0] : 0, y = coords == 0 ? bounds_[1] : 0;
    if (std::strcmp(signature, "(iiii)") == 0)
        sd_.sd_bus_message_append(m, "(iiii)", x, y, bounds_[2], bounds_[3]);
    else if (std::strcmp(signature, "position") == 0)
        sd_.sd_bus_message_append(m, "ii", x, y);
    else
        sd_.sd_bus_message_append(m, "ii", bounds_[2], bounds_[3]);
}

void TBridge::AppendCacheItem(sd_bus_message* m, TObject object, const std::string& path, const TSaid* said)
{
    const auto parent = Parent(object);
    sd_.sd_bus_message_open_container(m, 'r', "(so)(so)(so)iiassusau");
    sd_.sd_bus_message_append(m, "(so)(so)(so)ii", unique_.c_str(), path.c_str(), unique_.c_str(), kRootPath,
                              parent.first.c_str(), parent.second.c_str(), IndexInParent(object, said),
                              int(Children(object).size()));
    sd_.sd_bus_message_open_container(m, 'a', "s");
    for (const char* iface : Interfaces(object))
        sd_.sd_bus_message_append(m, "s", iface);
    sd_.sd_bus_message_close_container(m);
    sd_.sd_bus_message_append(m, "sus", Name(object, said).c_str(), Role(object), Description(object).c_str());
    AppendStates(m, States(object, said));
    sd_.sd_bus_message_close_container(m);
}

bool TBridge::AppendProperty(sd_bus_message* m, TObject object, const TSaid* said, const std::string& iface,
                             const std::string& property)
{
    if (iface == kAccessible) {
        if (property == "Name")
            return sd_.sd_bus_message_append(m, "v", "s", Name(object, said).c_str()) >= 0;
        if (property == "Description")
            return sd_.sd_bus_message_append(m, "v", "s", Description(object).c_str()) >= 0;
        if (property == "Parent") {
            const auto parent = Parent(object);
            return sd_.sd_bus_message_append(m, "v", "(so)", parent.first.c_str(), parent.second.c_str()) >= 0;
        }
        if (property == "ChildCount")
            return sd_.sd_bus_message_append(m, "v", "i", int(Children(object).size())) >= 0;
        if (property == "Locale")
            return sd_.sd_bus_message_append(m, "v", "s", kLocale) >= 0;
        if (property == "AccessibleId")
            return sd_.sd_bus_message_append(m, "v", "s", "") >= 0;
    } else if (iface == kApplication && object == TObject::Root) {
        if (property == "ToolkitName")
            return sd_.sd_bus_message_append(m, "v", "s", kApplicationName) >= 0;
        if (property == "Version")
            return sd_.sd_bus_message_append(m, "v", "s", "1") >= 0;
        if (property == "AtspiVersion")
            return sd_.sd_bus_message_append(m, "v", "s", "2.1") >= 0;
        if (property == "Id")
            return sd_.sd_bus_message_append(m, "v", "i", 0) >= 0;
    } else if (iface == kImage && object == TObject::Picture) {
        if (property == "ImageDescription")
            return sd_.sd_bus_message_append(m, "v", "s", state_.c_str()) >= 0;
        if (property == "ImageLocale")
            return sd_.sd_bus_message_append(m, "v", "s", kLocale) >= 0;
    }
    return false;
}

void TBridge::AppendProperties(sd_bus_message* m, TObject object, const TSaid* said, const char* iface)
{
    static const std::vector<std::pair<const char*, std::vector<const char*>>> kNames{
        {kAccessible, {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"}},
        {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
        {kImage, {"ImageDescription", "ImageLocale"}},
    };
    sd_.sd_bus_message_open_container(m, 'a', "{sv}");
    for (const auto& [name, properties] : kNames) {
        if (std::strcmp(name, iface) != 0)
            continue;
        for (const char* property : properties) {
            sd_.sd_bus_message_open_container(m, 'e', "sv");
            sd_.sd_bus_message_append(m, "s", property);
            if (!AppendProperty(m, object, said, iface, property))
                sd_.sd_bus_message_append(m, "v", "s", "");
            sd_.sd_bus_message_close_container(m);
        }
    }
    sd_.sd_bus_message_close_container(m);
}

int TBridge::OnCall(sd_bus_message* call, void* self, sd_bus_error*)
{
    return static_cast<TBridge*>(self)->Serve(call);
}

int TBridge::Reply(sd_bus_message* reply)
{
    sd_.sd_bus_send(nullptr, reply, nullptr);
    sd_.sd_bus_message_unref(reply);
    return 1;
}

int TBridge::Serve(sd_bus_message* call)
{
    const char* path = sd_.sd_bus_message_get_path(call);
    const char* ifaceC = sd_.sd_bus_message_get_interface(call);
    const char* memberC = sd_.sd_bus_message_get_member(call);
    if (!path || !memberC)
        return 0;
    const std::string iface = ifaceC ? ifaceC : "", member = memberC;
    const TSaid* said = nullptr;
    const TObject object = ObjectAt(path, &said);
    if (object == TObject::None)
        return 0;
    sd_bus_message* reply = nullptr;
    if (sd_.sd_bus_message_new_method_return(call, &reply) < 0)
        return 0;
    auto unknown = [&] {
        sd_.sd_bus_message_unref(reply);
        return sd_.sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.UnknownMethod", "No %s.%s here",
                                              iface.c_str(), member.c_str());
    };
    if (object == TObject::Cache) {
        if (iface != "org.a11y.atspi.Cache" || member != "GetItems")
            return unknown();
        sd_.sd_bus_message_open_container(reply, 'a', "((so)(so)(so)iiassusau)");
        AppendCacheItem(reply, TObject::Root, kRootPath, nullptr);
        AppendCacheItem(reply, TObject::Frame, kFramePath, nullptr);
        AppendCacheItem(reply, TObject::Picture, kPicturePath, nullptr);
        sd_.sd_bus_message_close_container(reply);
        return Reply(reply);
    }
    if (iface == kProperties) {
        const char* askedIface = nullptr;
        const char* property = nullptr;
        if (member == "Get" && sd_.sd_bus_message_read(call, "ss", &askedIface, &property) > 0) {
            if (!AppendProperty(reply, object, said, askedIface, property))
                return unknown();
            return Reply(reply);
        }
        if (member == "GetAll" && sd_.sd_bus_message_read(call, "s", &askedIface) > 0) {
            AppendProperties(reply, object, said, askedIface);
            return Reply(reply);
        }
        // The registry gives each application its number (Id); it is not kept.
        if (member == "Set")
            return Reply(reply);
        return unknown();
    }
    if (iface == kAccessible) {
        if (member == "GetChildAtIndex") {
            int index = -1;
            sd_.sd_bus_message_read(call, "i", &index);
            const auto children = Children(object);
            if (index >= 0 && std::size_t(index) < children.size())
                sd_.sd_bus_message_append(reply, "(so)", children[index].first.c_str(), children[index].second.c_str());
            else
                sd_.sd_bus_message_append(reply, "(so)", "", kNullPath);
        } else if (member == "GetChildren") {
            sd_.sd_bus_message_open_container(reply, 'a', "(so)");
            for (const auto& [name, child] : Children(object))
                sd_.sd_bus_message_append(reply, "(so)", name.c_str(), child.c_str());
            sd_.sd_bus_message_close_container(reply);
        } else if (member == "GetIndexInParent") {
            sd_.sd_bus_message_append(reply, "i", IndexInParent(object, said));
        } else if (member == "GetRelationSet") {
            sd_.sd_bus_message_append(reply, "a(ua(so))", 0);
        } else if (member == "GetRole") {
            sd_.sd_bus_message_append(reply, "u", Role(object));
        } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
            const char* names[] = {"application", "frame", "image", "notification"};
            const std::uint32_t role = Role(object);
            sd_.sd_bus_message_append(reply, "s", names[role == kRoleApplication ? 0 : role == kRoleFrame ? 1
                                                        : role == kRoleImage ? 2 : 3]);
        } else if (member == "GetState") {
            AppendStates(reply, States(object, said));
        } else if (member == "GetAttributes") {
            sd_.sd_bus_message_append(reply, "a{ss}", 0);
        } else if (member == "GetApplication") {
            sd_.sd_bus_message_append(reply, "(so)", unique_.c_str(), kRootPath);
        } else if (member == "GetInterfaces") {
            sd_.sd_bus_message_open_container(reply, 'a', "s");
            for (const char* name : Interfaces(object))
                sd_.sd_bus_message_append(reply, "s", name);
            sd_.sd_bus_message_close_container(reply);
        } else {
            return unknown();
        }
        return Reply(reply);
    }
    if (iface == kApplication && object == TObject::Root) {
        if (member == "GetLocale")
            sd_.sd_bus_message_append(reply, "s", kLocale);
        else if (member == "GetApplicationBusAddress")
            sd_.sd_bus_message_append(reply, "s", ""); // no bus of its own: the accessibility bus only
        else if (member != "RegisterEventListener" && member != "DeregisterEventListener")
            return unknown();
        return Reply(reply);
    }
    // Component's GetExtents, GetPosition and GetSize, and Image's under names of its own: whether `member` is
    // one of these three, its reply then appended.
    const auto extents = [&](const char* extentsName, const char* positionName, const char* sizeName) {
        std::uint32_t coords = 0;
        if (member == extentsName || member == positionName) {
            sd_.sd_bus_message_read(call, "u", &coords);
            AppendExtents(reply, coords, member == extentsName ? "(iiii)" : "position");
        } else if (member == sizeName) {
            AppendExtents(reply, 0, "size");
        } else {
            return false;
        }
        return true;
    };
    if (iface == kComponent && (object == TObject::Frame || object == TObject::Picture)) {
        if (extents("GetExtents", "GetPosition", "GetSize"))
            return Reply(reply);
        if (member == "Contains" || member == "GetAccessibleAtPoint") {
            std::uint32_t coords = 0;
            int x = 0, y = 0;
            sd_.sd_bus_message_read(call, "iiu", &x, &y, &coords);
            const int left = coords == 0 ? bounds_[0] : 0, top = coords == 0 ? bounds_[1] : 0;
            const bool inside = x >= left && y >= top && x < left + bounds_[2] && y < top + bounds_[3];
            if (member == "Contains")
                sd_.sd_bus_message_append(reply, "b", int(inside));
            else if (inside && object == TObject::Frame)
                sd_.sd_bus_message_append(reply, "(so)", unique_.c_str(), kPicturePath);
            else
                sd_.sd_bus_message_append(reply, "(so)", "", kNullPath);
        } else if (member == "GetLayer") {
            sd_.sd_bus_message_append(reply, "u", object == TObject::Frame ? kLayerWindow : kLayerWidget);
        } else if (member == "GetMDIZOrder") {
            sd_.sd_bus_message_append(reply, "n", std::int16_t(0));
        } else if (member == "GrabFocus") {
            sd_.sd_bus_message_append(reply, "b", 0);
        } else if (member == "GetAlpha") {
            sd_.sd_bus_message_append(reply, "d", 1.0);
        } else {
            return unknown();
        }
        return Reply(reply);
    }
    if (iface == kImage && object == TObject::Picture) {
        if (!extents("GetImageExtents", "GetImagePosition", "GetImageSize"))
            return unknown();
        return Reply(reply);
    }
    return unknown();
}

} // namespace

TScreenReader::TScreenReader() : shared_(std::make_shared<TShared>())
{
    shared_->WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (shared_->WakeFd < 0) {
        shared_->Done = true;
        return;
    }
    std::thread([shared = shared_] {
        // The window's thread takes the signals (SIGTERM ends the game there).
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        if (const TSdBus* sd = LoadSdBus()) {
            TBridge bridge(*sd, shared);
            bridge.Run();
        }
        const std::lock_guard lock(shared->Mutex);
        shared->Done = true;
        shared->Listening = false;
        shared->Changed.notify_all();
    }).detach();
}

TScreenReader::~TScreenReader()
{
    std::unique_lock lock(shared_->Mutex);
    shared_->Ending = true;
    if (shared_->Done)
        return;
    shared_->Wake();
    // The thread never waits for the bus; a moment is all it needs. It keeps
    // what it shares, so one left behind finds it there.
    shared_->Changed.wait_for(lock, kEndWait, [this] { return shared_->Done; });
}

void TScreenReader::Announce(std::string_view saidUtf8, std::string_view stateUtf8)
{
    const std::lock_guard lock(shared_->Mutex);
    shared_->State = std::string(stateUtf8);
    if (!saidUtf8.empty() && shared_->Listening)
        shared_->Said.emplace_back(saidUtf8);
    if (!shared_->Done)
        shared_->Wake();
}

void TScreenReader::SetFocused(bool focused)
{
    const std::lock_guard lock(shared_->Mutex);
    shared_->Focused = focused;
    if (!shared_->Done)
        shared_->Wake();
}

void TScreenReader::SetBounds(int x, int y, int width, int height)
{
    const std::lock_guard lock(shared_->Mutex);
    shared_->Bounds[0] = x;
    shared_->Bounds[1] = y;
    shared_->Bounds[2] = width;
    shared_->Bounds[3] = height;
}

bool TScreenReader::TakesKey(const TKeyOffer& key)
{
    std::unique_lock lock(shared_->Mutex);
    if (!shared_->Listening || shared_->Done || shared_->Ending)
        return false;
    if (!key.Pressed) {
        shared_->Keys.emplace_back(0, key);
        shared_->Wake();
        return false;
    }
    const std::uint64_t number = ++shared_->KeysOffered;
    shared_->Keys.emplace_back(number, key);
    shared_->Wake();
    // After a press the screen reader did not answer in time, the keys go to
    // it still (it may be back), but none waits for it.
    if (shared_->Hanging)
        return false;
    const bool answered = shared_->Changed.wait_for(lock, kKeyWait, [&] {
        return shared_->KeyAnswered >= number || shared_->Done || !shared_->Listening;
    });
    if (answered && shared_->KeyAnswered == number)
        return shared_->KeyTaken;
    if (!answered)
        shared_->Hanging = true;
    return false;
}
