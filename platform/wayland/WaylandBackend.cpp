// The game's own Wayland window: shared-memory buffers, the damage alone composed and sent.
#include "platform/wayland/WaylandBackend.h"

#include "platform/System.h"
#include "platform/atspi/ScreenReader.h"
#include "platform/wayland/WaitingLoop.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// SIGTERM and SIGINT end the game as its close box does: the handler writes
// to a pipe that the loop's wait watches.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int)
{
    const int saved = errno;
    [[maybe_unused]] const auto written = write(signalPipe[1], "x", 1);
    errno = saved;
}

void Quiet(const char*, va_list) {}

// libwayland's own way of saying what went wrong (a protocol error).
void ToStandardError(const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
}

std::int64_t MonotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A press within this time and this many client pixels of the last one is
// the second press of a double click (SDL's figures, which the X11 window has).
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickRadius = 2;

// The cursor theme's size at a scale of 1.
constexpr int kCursorSize = 24;

// The key's code (Vk), or 0 for a key the seam has no code for: the X11
// window's table. The digits of the number row and of the keypad go by where
// the key lies (its evdev code), whatever the layout writes on them (+ľščť on
// a Slovak keyboard) and with Num Lock on or off; letters and the other keys
// by what the layout's first level makes of them.
int VirtualKey(std::uint32_t code, xkb_keysym_t sym)
{
    if (code >= KEY_1 && code <= KEY_9)
        return '1' + int(code - KEY_1);
    if (code == KEY_0)
        return '0';
    switch (code) {
    case KEY_KP0: return Vk::Numpad0;
    case KEY_KP1: return Vk::Numpad0 + 1;
    case KEY_KP2: return Vk::Numpad0 + 2;
    case KEY_KP3: return Vk::Numpad0 + 3;
    case KEY_KP4: return Vk::Numpad0 + 4;
    case KEY_KP5: return Vk::Numpad0 + 5;
    case KEY_KP6: return Vk::Numpad0 + 6;
    case KEY_KP7: return Vk::Numpad0 + 7;
    case KEY_KP8: return Vk::Numpad0 + 8;
    case KEY_KP9: return Vk::Numpad0 + 9;
    default: break;
    }
    sym = xkb_keysym_to_lower(sym);
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z)
        return 'A' + int(sym - XKB_KEY_a);
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12)
        return Vk::F1 + int(sym - XKB_KEY_F1);
    switch (sym) {
    case XKB_KEY_BackSpace: return Vk::Back;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return Vk::Return;
    case XKB_KEY_space: return Vk::Space;
    default: return 0;
    }
}

struct TOutput {
    wl_output* Output = nullptr;
    std::uint32_t Name = 0;
    zxdg_output_v1* Logical = nullptr;
    int Scale = 1;               // wl_output.scale: a whole number (sway rounds a fractional one up)
    int ModeWidth = 0, ModeHeight = 0; // its pixels
    int Transform = 0;
    int LogicalWidth = 0, LogicalHeight = 0; // xdg-output's logical size, where the compositor tells it
    std::function<void()> Done; // after each change the output tells

    // Its pixels over its logical size: the true scale, fraction and all.
    double TrueScale() const
    {
        int w = ModeWidth, h = ModeHeight;
        if (Transform % 2 == 1)
            std::swap(w, h);
        if (LogicalWidth > 0 && w > 0)
            return double(w) / LogicalWidth;
        if (LogicalHeight > 0 && h > 0)
            return double(h) / LogicalHeight;
        return Scale;
    }
};

struct TBuffer {
    wl_buffer* Buffer = nullptr;
    TColor* Pixels = nullptr;
    bool Busy = false; // held by the compositor until it releases it
    TRegion Stale;     // what changed since this buffer was last drawn into
};

class TWaylandBackend final : public IBackend {
public:
    explicit TWaylandBackend(TFallbackBox box) : box_(std::move(box)) {}
    ~TWaylandBackend() override;
    TWaylandBackend(const TWaylandBackend&) = delete;
    TWaylandBackend& operator=(const TWaylandBackend&) = delete;

    // Connects and finds what the window needs; false with the reason where it is not there.
    bool Connect(std::string& why);
    // The window on the accessibility bus, once the window is sure to be this one.
    void ReadByScreenReader() { screenReader_ = std::make_unique<TScreenReader>(); }

    TScreenDensity Density(const TWindowSpec& spec) override;
    void OpenWindow(const TWindowSpec& spec) override;
    void RevealWindow(const IClientFrame& client) override;
    void Present(const IClientFrame& client) override;
    void DisposeWindow() override;
    TLoopDriver LoopDriver() const override { return TLoopDriver::Backend; }
    void AttachLoop(ILoop& loop) override;
    void RunLoop() override;
    void SetPointerTracking(bool on) override { tracking_ = on; }
    void SetPointerShape(TPointerShape shape) override;
    void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) override;
    // A move to an output of another scale: the window at the new factor.
    void Rescale(const TWindowSpec& spec) override;
    // What happened and the whole state go to the screen reader (platform/atspi).
    void Announce(std::string_view saidUtf8, std::string_view stateUtf8) override
    {
        if (screenReader_)
            screenReader_->Announce(saidUtf8, stateUtf8);
    }

    // The registry's globals.
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

private:
    void AddOutput(wl_output* output, std::uint32_t name);

    // Waits for what the display sends (at most timeoutUs, < 0: no limit, and
    // for `extraFd` to become readable) and dispatches it; false on a timeout.
    bool Wait(std::int64_t timeoutUs, int extraFd = -1);
    TEvent WaitEvent(std::optional<std::int64_t> deadlineUs);
    void Push(const TEvent& event);
    bool Lost() const { return wl_display_get_error(display_) != 0; }
    // What the compositor said when it ended the connection, for the error.
    std::string Refused() const;

    // The scale the window's surface is shown at, and the output it is mostly on.
    double SurfaceScale() const;
    const TOutput* SurfaceOutput() const;
    // The surface's buffer scale, sizes and viewport for spec_.
    void Layout();
    void MakeBuffers();
    void FreeBuffers();
    // The buffer to compose the next frame into, up to date with the last one.
    int Target();
    void Send();
    void SurfaceScaleMaybeChanged();
    void UpdateCursor();

    // Input.
    void Keymap(int fd, std::uint32_t size);
    void Key(std::uint32_t time, std::uint32_t code, std::uint32_t state);
    // The key as the screen reader is offered it.
    TKeyOffer KeyOffer(std::uint32_t time, xkb_keycode_t key, bool pressed) const;
    void Focused(bool focused);
    // Tells the screen reader the window's size (of its place Wayland tells nothing).
    void TellBounds();
    void Button(std::uint32_t time, std::uint32_t button, std::uint32_t state);
    void PointerAt(wl_fixed_t x, wl_fixed_t y);

    TFallbackBox box_;
    std::unique_ptr<TScreenReader> screenReader_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wl_seat* seat_ = nullptr;
    zxdg_output_manager_v1* outputManager_ = nullptr;
    zxdg_decoration_manager_v1* decorationManager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalManager_ = nullptr;
    std::vector<std::unique_ptr<TOutput>> outputs_;

    // The window.
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    libdecor* decor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    bool configured_ = false;
    bool shown_ = false;
    std::vector<wl_output*> entered_;
    int preferred120_ = 0;   // wp_fractional_scale_v1's preferred scale, in 120ths; 0: not told
    double shownDpi_ = 0;    // the density the window was last laid out for
    TWindowSpec spec_;
    int bufferScale_ = 1;
    int bufferWidth_ = 0, bufferHeight_ = 0;
    int logicalWidth_ = 0, logicalHeight_ = 0;
    bool viewported_ = false;

    // The two buffers in one shared-memory pool.
    wl_shm_pool* pool_ = nullptr;
    void* poolData_ = nullptr;
    std::size_t poolSize_ = 0;
    TBuffer buffers_[2];
    int front_ = -1; // the buffer last sent: the newest picture
    int back_ = -1;  // the buffer composed into and not yet sent
    TRegion toSend_; // what changed in back_ since front_
    wl_callback* frameCallback_ = nullptr;

    // Input.
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    bool pointerIn_ = false;
    std::uint32_t pointerSerial_ = 0;
    int pointerX_ = 0, pointerY_ = 0; // in the client area's screen pixels
    bool tracking_ = false;
    TPointerShape shape_ = TPointerShape::Arrow;
    wl_cursor_theme* cursorTheme_ = nullptr;
    int cursorScale_ = 0;
    wl_surface* cursorSurface_ = nullptr;
    std::uint32_t lastPressTime_ = 0;
    int lastPressX_ = 0, lastPressY_ = 0, presses_ = 0;
    bool boxUp_ = false;

    std::deque<TEvent> events_;
    ILoop* loop_ = nullptr;
    struct sigaction oldTerm_ = {}, oldInt_ = {};
    bool signalsSet_ = false;
};

// ------------------------------------------------------------------ listeners

const wl_registry_listener registryListener = {TWaylandBackend::Global, TWaylandBackend::GlobalRemove};

const xdg_wm_base_listener wmBaseListener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};

const wl_buffer_listener bufferListener = {[](void* data, wl_buffer*) { static_cast<TBuffer*>(data)->Busy = false; }};

} // namespace

TWaylandBackend::~TWaylandBackend()
{
    DisposeWindow();
    if (signalsSet_) {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
        // The program may go on with the X11 window, which has its own.
        close(signalPipe[0]);
        close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
    if (cursorSurface_)
        wl_surface_destroy(cursorSurface_);
    if (cursorTheme_)
        wl_cursor_theme_destroy(cursorTheme_);
    if (keyState_)
        xkb_state_unref(keyState_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    if (xkb_)
        xkb_context_unref(xkb_);
    if (pointer_)
        wl_pointer_destroy(pointer_);
    if (keyboard_)
        wl_keyboard_destroy(keyboard_);
    for (auto& output : outputs_) {
        if (output->Logical)
            zxdg_output_v1_destroy(output->Logical);
        wl_output_destroy(output->Output);
    }
    if (seat_)
        wl_seat_destroy(seat_);
    if (fractionalManager_)
        wp_fractional_scale_manager_v1_destroy(fractionalManager_);
    if (viewporter_)
        wp_viewporter_destroy(viewporter_);
    if (decorationManager_)
        zxdg_decoration_manager_v1_destroy(decorationManager_);
    if (outputManager_)
        zxdg_output_manager_v1_destroy(outputManager_);
    if (wmBase_)
        xdg_wm_base_destroy(wmBase_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

void TWaylandBackend::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version)
{
    auto* self = static_cast<TWaylandBackend*>(data);
    const std::string_view what(interface);
    auto bind = [&](const wl_interface* kind, std::uint32_t wanted) {
        return wl_registry_bind(registry, name, kind, std::min(version, wanted));
    };
    if (what == wl_compositor_interface.name && version >= 4) {
        self->compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (what == wl_shm_interface.name) {
        self->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (what == xdg_wm_base_interface.name) {
        self->wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(self->wmBase_, &wmBaseListener, self);
    } else if (what == wl_seat_interface.name && !self->seat_) {
        self->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        static const wl_seat_listener seatListener = {
            [](void* data, wl_seat* seat, std::uint32_t caps) {
                auto* self = static_cast<TWaylandBackend*>(data);
                if ((caps & WL_SEAT_CAPABILITY_POINTER) && !self->pointer_) {
                    self->pointer_ = wl_seat_get_pointer(seat);
                    static const wl_pointer_listener pointerListener = {
                        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                           wl_fixed_t y) {
                            auto* self = static_cast<TWaylandBackend*>(data);
                            // libdecor's frame has surfaces of its own, whose pointer is libdecor's.
                            if (surface != self->surface_)
                                return;
                            self->pointerIn_ = true;
                            self->pointerSerial_ = serial;
                            self->PointerAt(x, y);
                            self->UpdateCursor();
                        },
                        [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
                            static_cast<TWaylandBackend*>(data)->pointerIn_ = false;
                        },
                        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
                            auto* self = static_cast<TWaylandBackend*>(data);
                            if (self->pointerIn_)
                                self->PointerAt(x, y);
                        },
                        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                           std::uint32_t state) {
                            // A release outside comes to the window that had the press (the compositor's grab).
                            auto* self = static_cast<TWaylandBackend*>(data);
                            if (self->pointerIn_ || state == WL_POINTER_BUTTON_STATE_RELEASED)
                                self->Button(time, button, state);
                        },
                        [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
                        [](void*, wl_pointer*) {},
                        [](void*, wl_pointer*, std::uint32_t) {},
                        [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
                        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
                        [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
                    };
                    wl_pointer_add_listener(self->pointer_, &pointerListener, self);
                }
                if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !self->keyboard_) {
                    self->keyboard_ = wl_seat_get_keyboard(seat);
                    static const wl_keyboard_listener keyboardListener = {
                        [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
                            if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
                                static_cast<TWaylandBackend*>(data)->Keymap(fd, size);
                            close(fd);
                        },
                        // The keys held when the window gets the keyboard were
                        // pressed for another window (a box): none of them counts.
                        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
                            static_cast<TWaylandBackend*>(data)->Focused(true);
                        },
                        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
                            static_cast<TWaylandBackend*>(data)->Focused(false);
                        },
                        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                           std::uint32_t state) { static_cast<TWaylandBackend*>(data)->Key(time, key, state); },
                        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                           std::uint32_t locked, std::uint32_t group) {
                            auto* self = static_cast<TWaylandBackend*>(data);
                            if (self->keyState_)
                                xkb_state_update_mask(self->keyState_, depressed, latched, locked, 0, 0, group);
                        },
                        // The compositor's key repeat is not followed: a key held down counts once.
                        [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
                    };
                    wl_keyboard_add_listener(self->keyboard_, &keyboardListener, self);
                }
            },
            [](void*, wl_seat*, const char*) {},
        };
        wl_seat_add_listener(self->seat_, &seatListener, self);
    } else if (what == wl_output_interface.name) {
        self->AddOutput(static_cast<wl_output*>(bind(&wl_output_interface, 2)), name);
    } else if (what == zxdg_output_manager_v1_interface.name) {
        self->outputManager_ = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
    } else if (what == zxdg_decoration_manager_v1_interface.name) {
        self->decorationManager_ =
            static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
    } else if (what == wp_viewporter_interface.name) {
        self->viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (what == wp_fractional_scale_manager_v1_interface.name) {
        self->fractionalManager_ =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    }
}

void TWaylandBackend::GlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto* self = static_cast<TWaylandBackend*>(data);
    for (auto it = self->outputs_.begin(); it != self->outputs_.end(); ++it) {
        if ((*it)->Name != name)
            continue;
        std::erase(self->entered_, (*it)->Output);
        if ((*it)->Logical)
            zxdg_output_v1_destroy((*it)->Logical);
        wl_output_destroy((*it)->Output);
        self->outputs_.erase(it);
        self->SurfaceScaleMaybeChanged();
        return;
    }
}

void TWaylandBackend::AddOutput(wl_output* output, std::uint32_t name)
{
    auto added = std::make_unique<TOutput>();
    added->Output = output;
    added->Name = name;
    // An output whose scale changes while the window is on it: the window takes its new factor.
    added->Done = [this] { SurfaceScaleMaybeChanged(); };
    static const wl_output_listener outputListener = {
        [](void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
           const char*, std::int32_t transform) { static_cast<TOutput*>(data)->Transform = transform; },
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
            if (flags & WL_OUTPUT_MODE_CURRENT) {
                static_cast<TOutput*>(data)->ModeWidth = width;
                static_cast<TOutput*>(data)->ModeHeight = height;
            }
        },
        [](void* data, wl_output*) {
            if (static_cast<TOutput*>(data)->Done)
                static_cast<TOutput*>(data)->Done();
        },
        [](void* data, wl_output*, std::int32_t factor) { static_cast<TOutput*>(data)->Scale = std::max(factor, 1); },
        [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(output, &outputListener, added.get());
    outputs_.push_back(std::move(added));
}

bool TWaylandBackend::Connect(std::string& why)
{
    // Where no compositor answers (an X11 session, ssh) libwayland says
    // nothing of it: X11 is tried next and says what it has to say.
    wl_log_set_handler_client(Quiet);
    display_ = wl_display_connect(nullptr);
    wl_log_set_handler_client(ToStandardError);
    if (!display_) {
        why = "no Wayland compositor";
        return false;
    }
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    wl_display_roundtrip(display_);
    const char* missing = !compositor_ ? "wl_compositor 4" : !shm_ ? "wl_shm" : !wmBase_ ? "xdg_wm_base" : !seat_ ? "wl_seat" : nullptr;
    if (missing) {
        why = std::string("the Wayland compositor offers no ") + missing;
        return false;
    }
    // The outputs' logical sizes, then everything the outputs and the seat say.
    if (outputManager_) {
        static const zxdg_output_v1_listener logicalListener = {
            [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
            [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
                static_cast<TOutput*>(data)->LogicalWidth = width;
                static_cast<TOutput*>(data)->LogicalHeight = height;
            },
            [](void*, zxdg_output_v1*) {},
            [](void*, zxdg_output_v1*, const char*) {},
            [](void*, zxdg_output_v1*, const char*) {},
        };
        for (auto& output : outputs_) {
            output->Logical = zxdg_output_manager_v1_get_xdg_output(outputManager_, output->Output);
            zxdg_output_v1_add_listener(output->Logical, &logicalListener, output.get());
        }
    }
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    if (Lost()) {
        why = "the Wayland connection failed";
        return false;
    }
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action = {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &oldTerm_);
        sigaction(SIGINT, &action, &oldInt_);
        signalsSet_ = true;
    }
    return true;
}

// ------------------------------------------------------------------ the scale

const TOutput* TWaylandBackend::SurfaceOutput() const
{
    // The output of the largest scale among those the surface is on; before
    // it shows, the first output.
    const TOutput* best = nullptr;
    for (const auto& output : outputs_)
        if (std::find(entered_.begin(), entered_.end(), output->Output) != entered_.end())
            if (!best || output->TrueScale() > best->TrueScale())
                best = output.get();
    if (!best && !outputs_.empty())
        best = outputs_.front().get();
    return best;
}

double TWaylandBackend::SurfaceScale() const
{
    if (preferred120_ > 0)
        return preferred120_ / 120.0;
    const TOutput* output = SurfaceOutput();
    return output ? output->TrueScale() : 1.0;
}

TScreenDensity TWaylandBackend::Density(const TWindowSpec&)
{
    TScreenDensity density;
    const double scale = SurfaceScale();
    density.DotsPerInch = 96.0 * scale;
    // At a whole scale the window's pixels are the output's, and it must fit
    // them; at a fractional one its logical size is the same at every factor
    // (the compositor scales it), so the factor takes no room.
    const TOutput* output = SurfaceOutput();
    if (output && std::abs(scale - std::round(scale)) < 1e-3) {
        int w = output->ModeWidth, h = output->ModeHeight;
        if (output->Transform % 2 == 1)
            std::swap(w, h);
        density.WorkWidth = w;
        density.WorkHeight = h;
        // What the title bar and borders add, where the window draws them
        // (libdecor's frame, known once it is configured: the client area's
        // place in it, its left border taken for the right and the bottom as
        // well). A compositor that draws them itself (xdg-decoration) does
        // not say how large they are: nothing is counted for them.
        if (frame_ && configured_) {
            int left = 0, top = 0;
            libdecor_frame_translate_coordinate(frame_, 0, 0, &left, &top);
            const int whole = int(std::lround(scale));
            density.FrameWidth = 2 * std::max(left, 0) * whole;
            density.FrameHeight = (std::max(top, 0) + std::max(left, 0)) * whole;
        }
    }
    return density;
}

void TWaylandBackend::SurfaceScaleMaybeChanged()
{
    if (!shown_)
        return;
    const TScreenDensity now = Density(spec_);
    if (std::abs(now.DotsPerInch - shownDpi_) < 0.5)
        return;
    shownDpi_ = now.DotsPerInch;
    TEvent event{TEventKind::DensityChanged};
    event.Density = now;
    Push(event);
}

void TWaylandBackend::Layout()
{
    const int s = std::max(spec_.PixelScale, 1);
    const double scale = SurfaceScale();
    const int whole = int(std::lround(scale));
    const int cw = spec_.ClientWidth, ch = spec_.ClientHeight;
    viewported_ = false;
    if (std::abs(scale - whole) < 1e-3 && s > 1) {
        // A whole scale: the buffer at the output's scale, exact; a factor
        // lowered to fit fills its top-left, the last part of a logical
        // pixel made of the picture's edge.
        bufferScale_ = std::max(whole, 1);
    } else if (s > 1 && viewporter_) {
        // A fractional scale: the buffer at the factor fills the window's
        // logical size, the compositor scaling it to the output.
        bufferScale_ = 1;
        viewported_ = true;
    } else {
        // A factor of 1, or no viewporter: the compositor scales the buffer's picture.
        bufferScale_ = s;
    }
    if (viewported_) {
        logicalWidth_ = (cw + s - 1) / s;
        logicalHeight_ = (ch + s - 1) / s;
        bufferWidth_ = cw;
        bufferHeight_ = ch;
    } else {
        logicalWidth_ = (cw + bufferScale_ - 1) / bufferScale_;
        logicalHeight_ = (ch + bufferScale_ - 1) / bufferScale_;
        bufferWidth_ = logicalWidth_ * bufferScale_;
        bufferHeight_ = logicalHeight_ * bufferScale_;
    }
    shownDpi_ = Density(spec_).DotsPerInch;
    TellBounds();
}

void TWaylandBackend::FreeBuffers()
{
    for (TBuffer& buffer : buffers_) {
        if (buffer.Buffer)
            wl_buffer_destroy(buffer.Buffer);
        buffer = TBuffer{};
    }
    if (pool_)
        wl_shm_pool_destroy(pool_);
    if (poolData_)
        munmap(poolData_, poolSize_);
    pool_ = nullptr;
    poolData_ = nullptr;
    poolSize_ = 0;
    front_ = back_ = -1;
    toSend_.Clear();
}

void TWaylandBackend::MakeBuffers()
{
    FreeBuffers();
    const std::size_t one = std::size_t(bufferWidth_) * std::size_t(bufferHeight_) * 4;
    const int fd = memfd_create("zarno-window", MFD_CLOEXEC);
    if (fd < 0)
        throw Exception(std::string("Cannot make the window's buffers: ") + std::strerror(errno));
    if (ftruncate(fd, off_t(2 * one)) != 0) {
        close(fd);
        throw Exception(std::string("Cannot make the window's buffers: ") + std::strerror(errno));
    }
    void* data = mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        throw Exception(std::string("Cannot map the window's buffers: ") + std::strerror(errno));
    }
    poolData_ = data;
    poolSize_ = 2 * one;
    pool_ = wl_shm_create_pool(shm_, fd, int(2 * one));
    close(fd);
    for (int i = 0; i < 2; ++i) {
        TBuffer& buffer = buffers_[i];
        buffer.Buffer = wl_shm_pool_create_buffer(pool_, int(i * one), bufferWidth_, bufferHeight_, bufferWidth_ * 4,
                                                  WL_SHM_FORMAT_XRGB8888);
        buffer.Pixels = reinterpret_cast<TColor*>(static_cast<char*>(data) + i * one);
        wl_buffer_add_listener(buffer.Buffer, &bufferListener, &buffer);
    }
}

// ------------------------------------------------------------------ the window

void TWaylandBackend::OpenWindow(const TWindowSpec& spec)
{
    DisposeWindow();
    spec_ = spec;
    surface_ = wl_compositor_create_surface(compositor_);
    static const wl_surface_listener surfaceListener = {
        [](void* data, wl_surface*, wl_output* output) {
            auto* self = static_cast<TWaylandBackend*>(data);
            self->entered_.push_back(output);
            self->SurfaceScaleMaybeChanged();
        },
        [](void* data, wl_surface*, wl_output* output) {
            auto* self = static_cast<TWaylandBackend*>(data);
            std::erase(self->entered_, output);
            if (!self->entered_.empty())
                self->SurfaceScaleMaybeChanged();
        },
    };
    wl_surface_add_listener(surface_, &surfaceListener, this);
    if (fractionalManager_) {
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalManager_, surface_);
        static const wp_fractional_scale_v1_listener fractionalListener = {
            [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
                auto* self = static_cast<TWaylandBackend*>(data);
                self->preferred120_ = int(scale);
                self->SurfaceScaleMaybeChanged();
            },
        };
        wp_fractional_scale_v1_add_listener(fractional_, &fractionalListener, this);
    }
    Layout();
    if (decorationManager_) {
        // The compositor's own title bar and close box.
        xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase_, surface_);
        static const xdg_surface_listener xdgSurfaceListener = {
            [](void* data, xdg_surface* surface, std::uint32_t serial) {
                xdg_surface_ack_configure(surface, serial);
                static_cast<TWaylandBackend*>(data)->configured_ = true;
            },
        };
        xdg_surface_add_listener(xdgSurface_, &xdgSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        static const xdg_toplevel_listener toplevelListener = {
            // The window keeps its size whatever the compositor suggests.
            [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
            [](void* data, xdg_toplevel*) { static_cast<TWaylandBackend*>(data)->Push(TEvent{TEventKind::Close}); },
            [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
            [](void*, xdg_toplevel*, wl_array*) {},
        };
        xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_, spec_.CaptionUtf8.c_str());
        // The desktop file's name, by which the desktop shows the game's name and icon.
        xdg_toplevel_set_app_id(toplevel_, "zarno");
        // A fixed size (minimum = maximum), so that a tiling compositor floats it.
        xdg_toplevel_set_min_size(toplevel_, logicalWidth_, logicalHeight_);
        xdg_toplevel_set_max_size(toplevel_, logicalWidth_, logicalHeight_);
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorationManager_, toplevel_);
        zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        wl_surface_commit(surface_);
    } else {
        // A compositor that draws no title bar (GNOME's): libdecor's, with its plugin.
        static libdecor_interface decorInterface = {
            [](libdecor*, libdecor_error, const char* message) { std::fprintf(stderr, "libdecor: %s\n", message); },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        decor_ = libdecor_new(display_, &decorInterface);
        if (!decor_)
            throw Exception("Cannot decorate the Wayland window (libdecor)");
        static libdecor_frame_interface frameInterface = {
            [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
                auto* self = static_cast<TWaylandBackend*>(data);
                libdecor_state* state = libdecor_state_new(self->logicalWidth_, self->logicalHeight_);
                libdecor_frame_commit(frame, state, configuration);
                libdecor_state_free(state);
                self->configured_ = true;
            },
            [](libdecor_frame*, void* data) { static_cast<TWaylandBackend*>(data)->Push(TEvent{TEventKind::Close}); },
            [](libdecor_frame*, void* data) { wl_surface_commit(static_cast<TWaylandBackend*>(data)->surface_); },
            [](libdecor_frame*, const char*, void*) {},
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        frame_ = libdecor_decorate(decor_, surface_, &frameInterface, this);
        if (!frame_)
            throw Exception("Cannot decorate the Wayland window (libdecor)");
        libdecor_frame_set_title(frame_, spec_.CaptionUtf8.c_str());
        libdecor_frame_set_app_id(frame_, "zarno");
        libdecor_frame_unset_capabilities(frame_, LIBDECOR_ACTION_RESIZE);
        libdecor_frame_unset_capabilities(frame_, LIBDECOR_ACTION_FULLSCREEN);
        libdecor_frame_set_min_content_size(frame_, logicalWidth_, logicalHeight_);
        libdecor_frame_set_max_content_size(frame_, logicalWidth_, logicalHeight_);
        libdecor_frame_map(frame_);
    }
    wl_display_flush(display_);
    MakeBuffers();
    // All the window needs is asked for before it shows, and the compositor's
    // answer waited for: one that refuses any of it (a surface's role, its
    // buffers) says so now, while the program can still open on X11.
    if (wl_display_roundtrip(display_) < 0 || Lost())
        throw Exception(Refused());
    while (!configured_) {
        if (Lost())
            throw Exception(Refused());
        Wait(-1);
    }
}

std::string TWaylandBackend::Refused() const
{
    std::string what = "the Wayland compositor refused the window";
    const wl_interface* kind = nullptr;
    std::uint32_t id = 0;
    const int code = wl_display_get_protocol_error(display_, &kind, &id);
    if (kind)
        what += std::string(" (") + kind->name + " error " + std::to_string(code) + ")";
    else if (const int error = wl_display_get_error(display_))
        what += std::string(" (") + std::strerror(error) + ")";
    return what;
}

void TWaylandBackend::Rescale(const TWindowSpec& spec)
{
    spec_ = spec;
    if (!surface_)
        return;
    Layout();
    if (toplevel_) {
        xdg_toplevel_set_min_size(toplevel_, logicalWidth_, logicalHeight_);
        xdg_toplevel_set_max_size(toplevel_, logicalWidth_, logicalHeight_);
    } else if (frame_) {
        libdecor_frame_set_min_content_size(frame_, logicalWidth_, logicalHeight_);
        libdecor_frame_set_max_content_size(frame_, logicalWidth_, logicalHeight_);
        if (configured_) {
            libdecor_state* state = libdecor_state_new(logicalWidth_, logicalHeight_);
            libdecor_frame_commit(frame_, state, nullptr);
            libdecor_state_free(state);
        }
    }
    MakeBuffers();
    // The cursor at the new scale, with the next pointer event.
    UpdateCursor();
}

void TWaylandBackend::RevealWindow(const IClientFrame& client)
{
    if (!surface_)
        throw EInvalidOperation("The window is not created");
    // A surface takes its first buffer once the compositor has configured it (OpenWindow waited for that).
    if (!configured_ || Lost())
        throw Exception(Refused());
    shown_ = true;
    Present(client);
    // The first picture's answer, so that a compositor that refuses it leaves the program time to open on X11.
    if (wl_display_roundtrip(display_) < 0 || Lost())
        throw Exception(Refused());
}

void TWaylandBackend::DisposeWindow()
{
    FreeBuffers();
    if (frameCallback_)
        wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    if (frame_)
        libdecor_frame_unref(frame_);
    if (decor_)
        libdecor_unref(decor_);
    frame_ = nullptr;
    decor_ = nullptr;
    if (decoration_)
        zxdg_toplevel_decoration_v1_destroy(decoration_);
    if (toplevel_)
        xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_)
        xdg_surface_destroy(xdgSurface_);
    if (viewport_)
        wp_viewport_destroy(viewport_);
    if (fractional_)
        wp_fractional_scale_v1_destroy(fractional_);
    if (surface_)
        wl_surface_destroy(surface_);
    decoration_ = nullptr;
    toplevel_ = nullptr;
    xdgSurface_ = nullptr;
    viewport_ = nullptr;
    fractional_ = nullptr;
    surface_ = nullptr;
    configured_ = shown_ = false;
    entered_.clear();
    if (display_)
        wl_display_flush(display_);
}

// ------------------------------------------------------------------ presenting

int TWaylandBackend::Target()
{
    if (back_ >= 0)
        return back_;
    // The buffer the compositor is not showing; where it still holds both
    // (it releases the older once it shows the newer), their release is waited for.
    int target = front_ == 0 ? 1 : 0;
    while (buffers_[target].Busy && buffers_[1 - target].Busy && !Lost())
        Wait(-1);
    if (buffers_[target].Busy)
        target = 1 - target;
    TBuffer& buffer = buffers_[target];
    if (front_ >= 0 && front_ != target) {
        // Brought up to date with what changed since it was last drawn into.
        const TBuffer& newest = buffers_[front_];
        for (const TRect& r : buffer.Stale.Rects())
            for (int y = r.Top; y < r.Bottom; ++y)
                std::memcpy(buffer.Pixels + std::ptrdiff_t(y) * bufferWidth_ + r.Left,
                            newest.Pixels + std::ptrdiff_t(y) * bufferWidth_ + r.Left, std::size_t(r.Width()) * 4);
    }
    buffer.Stale.Clear();
    back_ = target;
    return target;
}

void TWaylandBackend::Present(const IClientFrame& client)
{
    if (!surface_ || !pool_ || !shown_)
        return;
    const int cw = std::min(client.Width(), spec_.ClientWidth), ch = std::min(client.Height(), spec_.ClientHeight);
    const TRect area{0, 0, cw, ch};
    bool any = false;
    for (const TRect& damaged : client.Damage()) {
        const TRect r = damaged.Clipped(area);
        if (r.Empty())
            continue;
        const int target = Target();
        TColor* pixels = buffers_[target].Pixels;
        client.ComposeRect(r, pixels + std::ptrdiff_t(r.Top) * bufferWidth_ + r.Left, bufferWidth_);
        // Where the buffer is larger than the picture (a factor below a
        // whole scale), the picture's edge is drawn out to its end.
        TRect sent = r;
        if (r.Right == cw && bufferWidth_ > cw) {
            for (int y = r.Top; y < r.Bottom; ++y)
                std::fill(pixels + std::ptrdiff_t(y) * bufferWidth_ + cw,
                          pixels + std::ptrdiff_t(y) * bufferWidth_ + bufferWidth_,
                          pixels[std::ptrdiff_t(y) * bufferWidth_ + cw - 1]);
            sent.Right = bufferWidth_;
        }
        if (r.Bottom == ch && bufferHeight_ > ch) {
            for (int y = ch; y < bufferHeight_; ++y)
                std::memcpy(pixels + std::ptrdiff_t(y) * bufferWidth_ + sent.Left,
                            pixels + std::ptrdiff_t(ch - 1) * bufferWidth_ + sent.Left, std::size_t(sent.Width()) * 4);
            sent.Bottom = bufferHeight_;
        }
        buffers_[1 - target].Stale.Add(sent);
        toSend_.Add(sent);
        any = true;
    }
    // Sent at once unless the compositor has not yet shown the last one: then when it has.
    if (any && !frameCallback_)
        Send();
}

void TWaylandBackend::Send()
{
    if (back_ < 0 || toSend_.Empty())
        return;
    TBuffer& buffer = buffers_[back_];
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    // The viewport only where the compositor is to scale the buffer.
    if (viewported_ && !viewport_)
        viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
    if (viewported_)
        wp_viewport_set_destination(viewport_, logicalWidth_, logicalHeight_);
    else if (viewport_) {
        wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
    }
    wl_surface_attach(surface_, buffer.Buffer, 0, 0);
    for (const TRect& r : toSend_.Rects())
        wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Width(), r.Height());
    frameCallback_ = wl_surface_frame(surface_);
    static const wl_callback_listener frameListener = {
        [](void* data, wl_callback* callback, std::uint32_t) {
            auto* self = static_cast<TWaylandBackend*>(data);
            wl_callback_destroy(callback);
            self->frameCallback_ = nullptr;
            // What was composed while the last frame was on its way goes now.
            self->Send();
        },
    };
    wl_callback_add_listener(frameCallback_, &frameListener, this);
    wl_surface_commit(surface_);
    buffer.Busy = true;
    front_ = back_;
    back_ = -1;
    toSend_.Clear();
    wl_display_flush(display_);
}

// ------------------------------------------------------------------ the loop

void TWaylandBackend::Push(const TEvent& event)
{
    // Only where the pointer has come to matters: a motion replaces the one not yet handled.
    if (event.Kind == TEventKind::MouseMove && !events_.empty() && events_.back().Kind == TEventKind::MouseMove) {
        events_.back() = event;
        return;
    }
    events_.push_back(event);
}

bool TWaylandBackend::Wait(std::int64_t timeoutUs, int extraFd)
{
    // A connection the compositor ended has nothing more to tell: the game ends as at its close box.
    if (Lost()) {
        if (events_.empty() || events_.back().Kind != TEventKind::Close)
            Push(TEvent{TEventKind::Close});
        return false;
    }
    // What is already queued is dispatched first; where that handled
    // anything (an event for the loop, a configure waited for), the wait
    // below only looks and does not block.
    int dispatched = 0;
    if (decor_) {
        // libdecor reads and dispatches the display's events itself.
        dispatched = std::max(libdecor_dispatch(decor_, 0), 0);
    } else {
        while (wl_display_prepare_read(display_) != 0)
            dispatched += std::max(wl_display_dispatch_pending(display_), 0);
    }
    if (dispatched > 0)
        timeoutUs = 0;
    wl_display_flush(display_);
    pollfd fds[3] = {{wl_display_get_fd(display_), POLLIN, 0}, {signalPipe[0], POLLIN, 0}, {extraFd, POLLIN, 0}};
    timespec limit{};
    if (timeoutUs >= 0) {
        limit.tv_sec = time_t(timeoutUs / 1000000);
        limit.tv_nsec = long(timeoutUs % 1000000) * 1000;
    }
    const int ready = ppoll(fds, extraFd >= 0 ? 3 : 2, timeoutUs >= 0 ? &limit : nullptr, nullptr);
    if (decor_) {
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
            libdecor_dispatch(decor_, 0);
    } else {
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
            wl_display_read_events(display_);
        else
            wl_display_cancel_read(display_);
        wl_display_dispatch_pending(display_);
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drained[16];
        while (read(signalPipe[0], drained, sizeof drained) > 0) {
        }
        Push(TEvent{TEventKind::Close});
    }
    if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)))
        Push(TEvent{TEventKind::Close});
    if (Lost() && (events_.empty() || events_.back().Kind != TEventKind::Close))
        Push(TEvent{TEventKind::Close});
    return ready > 0;
}

TEvent TWaylandBackend::WaitEvent(std::optional<std::int64_t> deadlineUs)
{
    for (;;) {
        if (!events_.empty()) {
            const TEvent event = events_.front();
            events_.pop_front();
            return event;
        }
        std::int64_t timeout = -1;
        if (deadlineUs) {
            timeout = *deadlineUs - MonotonicUs();
            if (timeout <= 0)
                return TEvent{};
        }
        Wait(timeout);
    }
}

void TWaylandBackend::AttachLoop(ILoop& loop)
{
    loop_ = &loop;
    loop_->Step(TEvent{}, MonotonicUs());
}

void TWaylandBackend::RunLoop()
{
    RunWaitingLoop(loop_, [this](std::optional<std::int64_t> deadlineUs) { return WaitEvent(deadlineUs); },
                   MonotonicUs);
}

// ------------------------------------------------------------------ input

void TWaylandBackend::Keymap(int fd, std::uint32_t size)
{
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(xkb_, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    if (keyState_)
        xkb_state_unref(keyState_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    keyState_ = xkb_state_new(keymap_);
}

TKeyOffer TWaylandBackend::KeyOffer(std::uint32_t time, xkb_keycode_t key, bool pressed) const
{
    TKeyOffer offer;
    offer.Pressed = pressed;
    offer.Keycode = key;
    offer.TimeMs = time;
    // The keysym the layout makes of the key with the modifiers held, as X's
    // XLookupString gives it (KP_Enter; KP_End with Num Lock off).
    offer.Keysym = xkb_state_key_get_one_sym(keyState_, key);
    // X's modifier mask, by the names X gives its eight modifiers, held
    // before this key (the compositor tells a key's own change of them after it).
    static const char* const xModifiers[] = {XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CAPS, XKB_MOD_NAME_CTRL, "Mod1",
                                             "Mod2", "Mod3", "Mod4", "Mod5"};
    for (std::uint32_t bit = 0; bit < std::size(xModifiers); ++bit) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, xModifiers[bit]);
        if (index != XKB_MOD_INVALID && xkb_state_mod_index_is_active(keyState_, index, XKB_STATE_MODS_EFFECTIVE) > 0)
            offer.Modifiers |= 1u << bit;
    }
    // The character the key writes, else the keysym's name ("KP_Enter", "Insert").
    const std::uint32_t written = xkb_keysym_to_utf32(offer.Keysym);
    if (written > 0x20 && written != 0x7F && !(written >= 0x80 && written < 0xA0)) {
        char text[8] = {};
        xkb_state_key_get_utf8(keyState_, key, text, sizeof text);
        offer.Text = text;
        offer.IsText = !offer.Text.empty();
    }
    if (!offer.IsText) {
        char name[64] = {};
        if (xkb_keysym_get_name(offer.Keysym, name, sizeof name) > 0)
            offer.Text = name;
    }
    return offer;
}

void TWaylandBackend::Focused(bool focused)
{
    if (screenReader_)
        screenReader_->SetFocused(focused);
}

void TWaylandBackend::TellBounds()
{
    // Wayland tells no client where its window lies on the screen: the
    // screen reader is told the window's size in the compositor's (logical)
    // units, at the screen's origin. Orca reads the window by its focus, not
    // by its place.
    if (screenReader_)
        screenReader_->SetBounds(0, 0, logicalWidth_, logicalHeight_);
}

void TWaylandBackend::Key(std::uint32_t time, std::uint32_t code, std::uint32_t state)
{
    // Keys given to the window while a box is up were meant for the box.
    if (boxUp_ || !keyState_)
        return;
    const xkb_keycode_t key = code + 8; // evdev's codes are X's less 8
    // Every press and release goes to the screen reader first, as toolkits
    // do: a press it takes is its own (Orca's where-am-I, Insert with a key)
    // and never reaches the game.
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (screenReader_ && screenReader_->TakesKey(KeyOffer(time, key, pressed)) && pressed)
        return;
    if (!pressed)
        return;
    // The layout's first level: a letter whatever the modifier keys held with it.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(keyState_, key);
    const xkb_keysym_t* syms = nullptr;
    xkb_keysym_t sym = XKB_KEY_NoSymbol;
    if (layout != XKB_LAYOUT_INVALID && xkb_keymap_key_get_syms_by_level(keymap_, key, layout, 0, &syms) > 0)
        sym = syms[0];
    TEvent event{TEventKind::KeyDown};
    event.Key = VirtualKey(code, sym);
    if (!event.Key)
        return;
    auto held = [this](const char* name) {
        return xkb_state_mod_name_is_active(keyState_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    event.Shift = (held(XKB_MOD_NAME_SHIFT) ? ssShift : 0) | (held(XKB_MOD_NAME_CTRL) ? ssCtrl : 0) |
                  (held(XKB_MOD_NAME_ALT) ? ssAlt : 0);
    Push(event);
}

void TWaylandBackend::PointerAt(wl_fixed_t x, wl_fixed_t y)
{
    // The surface's logical position in the buffer's pixels: those of the client area.
    const double lx = wl_fixed_to_double(x), ly = wl_fixed_to_double(y);
    pointerX_ = logicalWidth_ > 0 ? int(std::floor(lx * bufferWidth_ / logicalWidth_)) : int(lx);
    pointerY_ = logicalHeight_ > 0 ? int(std::floor(ly * bufferHeight_ / logicalHeight_)) : int(ly);
    if (tracking_ && !boxUp_)
        Push(TEvent{TEventKind::MouseMove, pointerX_, pointerY_});
}

void TWaylandBackend::Button(std::uint32_t time, std::uint32_t button, std::uint32_t state)
{
    if (boxUp_)
        return;
    TEvent event;
    switch (button) {
    case BTN_LEFT: event.Button = TMouseButton::Left; break;
    case BTN_RIGHT: event.Button = TMouseButton::Right; break;
    case BTN_MIDDLE: event.Button = TMouseButton::Middle; break;
    default: return;
    }
    // The compositor keeps the pointer's events coming to the window from a press to its release.
    event.Kind = state == WL_POINTER_BUTTON_STATE_PRESSED ? TEventKind::MouseDown : TEventKind::MouseUp;
    event.X = pointerX_;
    event.Y = pointerY_;
    if (event.Kind == TEventKind::MouseDown) {
        const int radius = kDoubleClickRadius * std::max(spec_.PixelScale, 1);
        if (presses_ > 0 && time - lastPressTime_ <= kDoubleClickMs && std::abs(event.X - lastPressX_) <= radius &&
            std::abs(event.Y - lastPressY_) <= radius)
            ++presses_;
        else
            presses_ = 1;
        lastPressTime_ = time;
        lastPressX_ = event.X;
        lastPressY_ = event.Y;
        // Every second press in quick succession is a double click, as on Windows.
        event.DoubleClick = presses_ >= 2 && presses_ % 2 == 0;
    }
    Push(event);
}

void TWaylandBackend::SetPointerShape(TPointerShape shape)
{
    shape_ = shape;
    UpdateCursor();
}

void TWaylandBackend::UpdateCursor()
{
    if (!pointer_ || !pointerIn_)
        return;
    // The cursor theme's pictures at the output's scale (a whole one, rounded up).
    const int scale = std::max(1, int(std::ceil(SurfaceScale() - 1e-3)));
    if (!cursorTheme_ || cursorScale_ != scale) {
        if (cursorTheme_)
            wl_cursor_theme_destroy(cursorTheme_);
        cursorTheme_ = wl_cursor_theme_load(nullptr, kCursorSize * scale, shm_);
        cursorScale_ = scale;
    }
    if (!cursorTheme_)
        return;
    wl_cursor* cursor = nullptr;
    const char* const arrows[] = {"left_ptr", "default", "arrow"};
    const char* const hands[] = {"hand2", "pointer", "hand1", "pointing_hand"};
    for (const char* name : shape_ == TPointerShape::Hand ? std::vector<const char*>(std::begin(hands), std::end(hands))
                                                           : std::vector<const char*>(std::begin(arrows), std::end(arrows)))
        if ((cursor = wl_cursor_theme_get_cursor(cursorTheme_, name)))
            break;
    // Without the shape the pointer keeps the one it has.
    if (!cursor || cursor->image_count == 0)
        return;
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    if (!cursorSurface_)
        cursorSurface_ = wl_compositor_create_surface(compositor_);
    // A picture whose size the scale does not divide is shown at 1.
    const int pictureScale = (image->width % scale == 0 && image->height % scale == 0) ? scale : 1;
    wl_surface_set_buffer_scale(cursorSurface_, pictureScale);
    wl_surface_attach(cursorSurface_, buffer, 0, 0);
    wl_surface_damage_buffer(cursorSurface_, 0, 0, int(image->width), int(image->height));
    wl_surface_commit(cursorSurface_);
    wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_, int(image->hotspot_x) / pictureScale,
                          int(image->hotspot_y) / pictureScale);
    wl_display_flush(display_);
}

// ------------------------------------------------------------------ message boxes

void TWaylandBackend::ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8)
{
    // zenity (GTK's dialog, a Wayland client of its own): it wraps the text,
    // follows the desktop's scale, answers Enter, Space and Escape on its OK
    // button and is read by the screen reader. While it is up the window
    // goes on answering the compositor (which shows its last picture
    // wherever the box uncovers it, and frames the one being sent), and
    // takes no input; a SIGTERM ends the game at once and takes the box with it.
    const std::string title(titleUtf8), text(textUtf8);
    std::vector<const char*> args{"zenity", kind == TMessageKind::Error ? "--error" : "--info",
                                  "--title", title.c_str(), "--text", text.c_str(), "--no-markup", nullptr};
    posix_spawn_file_actions_t files;
    pid_t pid = 0;
    int spawned = -1;
    if (posix_spawn_file_actions_init(&files) == 0) {
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        spawned = posix_spawnp(&pid, "zenity", &files, nullptr, const_cast<char* const*>(args.data()), environ);
        posix_spawn_file_actions_destroy(&files);
    }
    bool shown = false;
    if (spawned == 0) {
        boxUp_ = true;
        // Its end is watched with the display's connection (a pidfd), or looked at ten times a second.
        const int ended = int(syscall(SYS_pidfd_open, pid, 0));
        int status = 0;
        bool done = false;
        while (!done) {
            const pid_t answer = waitpid(pid, &status, WNOHANG);
            if (answer == pid || (answer < 0 && errno != EINTR)) {
                done = true;
                shown = answer < 0 || (WIFEXITED(status) && WEXITSTATUS(status) <= 1);
                break;
            }
            if (std::any_of(events_.begin(), events_.end(), [](const TEvent& e) { return e.Kind == TEventKind::Close; })) {
                kill(pid, SIGTERM);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                shown = true;
                break;
            }
            Wait(ended >= 0 ? -1 : 100000, ended);
        }
        if (ended >= 0)
            close(ended);
        // What reached the window while the box was up was meant for the box,
        // that read already and what the compositor sent before the box's end
        // that is still unread (the game busy, as with a cursor theme loading
        // at a high scale): a round trip reads it while the box counts as up.
        if (!Lost())
            wl_display_roundtrip(display_);
        std::erase_if(events_, [](const TEvent& e) {
            return e.Kind == TEventKind::KeyDown || e.Kind == TEventKind::MouseDown ||
                   e.Kind == TEventKind::MouseUp || e.Kind == TEventKind::MouseMove;
        });
        boxUp_ = false;
    }
    // Without zenity the Linux program's other box (SDL's, on X11), else standard error.
    if (!shown && !(box_ && box_(kind, title, text)))
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

std::unique_ptr<IBackend> CreateWaylandBackend(TFallbackBox box, std::string& why)
{
    auto backend = std::make_unique<TWaylandBackend>(std::move(box));
    if (!backend->Connect(why))
        return nullptr;
    backend->ReadByScreenReader();
    return backend;
}
