// The SDL2 backend's window, framebuffer, event wait and error box.
#include "platform/sdl/SdlBackend.h"

#include "platform/sdl/Boxes.h"
#include "platform/sdl/X11Hints.h"
#include "platform/wayland/WaitingLoop.h"

#include "platform/raster/Bmp.h"
#include "platform/raster/PixelKernels.h"
#include "platform/raster/Png.h"
#include "platform/Resources.h"
#include "platform/System.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <chrono>

namespace {

[[noreturn]] void Fail(const char* what)
{
    throw Exception(std::string(what) + ": " + SDL_GetError());
}

// The key's code (Vk), or 0 for a key the seam has no code for. The digits of
// the number row and of the keypad go by where the key lies (its scan code),
// as Windows reports them: whatever the layout writes on them (+ľščť on a
// Slovak keyboard), and with Num Lock on or off. Letters and the other keys
// go by what the layout makes of them.
int VirtualKey(const SDL_Keysym& key)
{
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
        return Vk::Numpad0 + 1 + (key.scancode - SDL_SCANCODE_KP_1);
    if (key.scancode == SDL_SCANCODE_KP_0)
        return Vk::Numpad0;
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z)
        return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return Vk::F1 + (sym - SDLK_F1);
    switch (sym) {
    case SDLK_BACKSPACE: return Vk::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Vk::Return;
    case SDLK_SPACE: return Vk::Space;
    default: return 0;
    }
}

// SDL's video drivers that show nothing on any screen. SDL falls back to
// them where no window system answers, and the game would run unseen.
bool ShowsNothing(const char* driver)
{
    return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

// Why no driver that shows a window started, in SDL's words: each one is
// tried again, with video started on the invisible driver stopped first.
std::string WhyNoWindowSystem(const char* fallback)
{
    SDL_VideoQuit();
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (ShowsNothing(driver))
            continue;
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            continue;
        }
        reasons += (reasons.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    if (reasons.empty())
        reasons = std::string("SDL's video driver ") + fallback + " shows no window";
    return reasons;
}

// How long the window manager may take to tell the frame it will draw; it
// answers within milliseconds unless the machine is very busy.
constexpr int kFrameAnswerMs = 1000;

} // namespace

TSdlBackend::TSdlBackend()
{
    // glibc raises its threshold for mapping a block of its own to the size
    // of the largest one given back, so after a dense picture's decoding
    // buffers (megabytes) every smaller block comes from the heap, which
    // keeps what is freed: fixed at its first value, each large block goes
    // back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The software framebuffer: a GL context would cost some 90 MB and a slower present.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A small windowed puzzle: the desktop may composite it and blank the screen as usual.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that activates the window counts as a click, and a double click
    // needs the second press within two pixels of the first, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    IgnoreMessagesToGoneWindows();
    // X11 only (Xwayland on a Wayland desktop, where the game's own Wayland
    // window could not be made). SDL_VIDEODRIVER, SDL's own variable, still chooses for SDL where it is set.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        Fail("Cannot open the display");
    if (const char* driver = SDL_GetCurrentVideoDriver(); ShowsNothing(driver)) {
        // Refused like a failed start: the player is told, and the program ends.
        const std::string driverName(driver);
        const std::string reason = WhyNoWindowSystem(driverName.c_str());
        SDL_Quit();
        throw Exception("Cannot open the display: " + reason);
    }
    clockStart_ = SDL_GetPerformanceCounter();
    // The game takes key presses but no text, and follows the pointer only
    // while the platform layer asks (SetPointerTracking).
    SDL_StopTextInput();
    for (Uint32 type : {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEWHEEL), Uint32(SDL_KEYUP), Uint32(SDL_TEXTINPUT),
                        Uint32(SDL_TEXTEDITING)})
        SDL_EventState(type, SDL_IGNORE);
    // The window system's own key events, which the screen reader is offered
    // first: its keys are its own.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

TSdlBackend::~TSdlBackend()
{
    DisposeWindow();
    for (SDL_Cursor*& cursor : cursors_)
        if (cursor)
            SDL_FreeCursor(cursor);
    SDL_Quit();
}

TScreenPoint TSdlBackend::CentredFrame(const TFrameExtents& frame) const
{
    // The desktop spans every display.
    SDL_Rect desktop{0, 0, 0, 0};
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        if (desktop.w == 0)
            desktop = bounds;
        else
            SDL_UnionRect(&desktop, &bounds, &desktop);
    }
    return CentredOnDesktop(TScreenRect{desktop.x, desktop.y, desktop.w, desktop.h},
                            spec_.ClientWidth + frame.Left + frame.Right, spec_.ClientHeight + frame.Top + frame.Bottom);
}

void TSdlBackend::CentreBeforeMap()
{
    // On X11 the window manager says which frame it will draw before the
    // window is mapped, so the window first shows where it stays.
    if (auto frame = RequestFrameExtents(window_, kFrameAnswerMs)) {
        const TScreenPoint at = CentredFrame(*frame);
        MoveFrameTo(window_, at.X, at.Y);
    }
}

void TSdlBackend::CentreAfterMap()
{
    if (auto placed = FramePlacement(window_)) {
        // A window manager that did not answer, or that put the frame
        // elsewhere: moved once, by the frame it reports now.
        const TScreenPoint at = CentredFrame(placed->Extents);
        if (at.X != placed->X || at.Y != placed->Y)
            MoveFrameTo(window_, at.X, at.Y);
        return;
    }
    // Elsewhere SDL places the client area, and knows the frame once the window system has told it.
    TFrameExtents frame;
    if (SDL_GetWindowBordersSize(window_, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0)
        frame = TFrameExtents{};
    const TScreenPoint at = CentredFrame(frame);
    const int cx = at.X + frame.Left, cy = at.Y + frame.Top;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (cx != x || cy != y)
        SDL_SetWindowPosition(window_, cx, cy);
}

TScreenDensity TSdlBackend::Density(const TWindowSpec&)
{
    TScreenDensity density;
    if (const double dpi = XftDotsPerInch())
        density.DotsPerInch = dpi;
    // The window opens on the first display; its room is what the desktop's panels leave of it.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        density.WorkWidth = usable.w;
        density.WorkHeight = usable.h;
    }
    // The frame: none before the window exists. Once it is open (hidden), on
    // X11 the one the window manager says it will draw (none where no window
    // manager frames it), elsewhere the one SDL knows of.
    if (window_) {
        TFrameExtents frame;
        if (auto told = RequestFrameExtents(window_, kFrameAnswerMs))
            frame = *told;
        else if (SDL_GetWindowBordersSize(window_, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0)
            frame = TFrameExtents{};
        density.FrameWidth = frame.Left + frame.Right;
        density.FrameHeight = frame.Top + frame.Bottom;
    }
    return density;
}

void TSdlBackend::Rescale(const TWindowSpec& spec)
{
    // X11 has one density per server, so this comes only before the window
    // shows, when its frame leaves no room for the factor it was opened at:
    // the hidden window is made anew at its new size.
    if (!shown_)
        OpenWindow(spec);
}

void TSdlBackend::OpenWindow(const TWindowSpec& spec)
{
    if (window_)
        DisposeWindow();
    spec_ = spec;
    shown_ = false;
    // The double click's two pixels are client pixels: as many screen pixels times the factor.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, std::to_string(2 * std::max(spec_.PixelScale, 1)).c_str());
    // Created at a position (which window managers then keep), centred as if
    // the window had no frame until the window manager tells the frame.
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    if (spec_.CenterOnDesktop) {
        const TScreenPoint at = CentredFrame(TFrameExtents{});
        x = at.X;
        y = at.Y;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (spec_.Sizeable)
        flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(spec_.CaptionUtf8.c_str(), x, y, spec_.ClientWidth, spec_.ClientHeight, flags);
    if (!window_)
        Fail("Cannot create the window");
    SetTitleBarHints(window_, spec_);
    // The arrow from the start, not the root window's pointer, so that every arrow looks alike.
    SetPointerShape(TPointerShape::Arrow);
    if (!spec_.IconResource.empty())
        SetIcon();
    if (spec_.AlphaBlend && spec_.AlphaBlendValue < 255)
        SDL_SetWindowOpacity(window_, float(spec_.AlphaBlendValue) / 255.0f);
    // The framebuffer is made now, so that showing the window costs nothing more.
    if (!SDL_GetWindowSurface(window_))
        Fail("Cannot create the window's framebuffer");
}

void TSdlBackend::SetIcon()
{
    const auto bytes = LoadResourceData(spec_.IconResource, TResourceType::Icon);
    TPixels mask;
    TPixels icon = DecodeIco(bytes, spec_.IconResource, &mask);
    // A window shown larger on a dense screen has its icon shown larger too.
    icon = Rescaled(icon, 1, spec_.PixelScale);
    mask = Rescaled(mask, 1, spec_.PixelScale);
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x)
            icon.Set(x, y, (icon.At(x, y) & 0x00FFFFFFu) | (mask.At(x, y) ? 0u : 0xFF000000u));
    // The surface lends the icon's own pixels, which SDL copies for the window.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.Row(0), icon.Width(), icon.Height(), 32,
                                                              icon.Stride() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        Fail("Cannot make the window's icon");
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
    icon_ = std::move(icon);
}

void TSdlBackend::SetIconSizes()
{
    // On X11 the window manager picks among all the sizes painted for the
    // icon, as Windows does among an icon resource's: the picture above
    // first, then each N x N one with its alpha that the build embedded as
    // <icon>_<N> (the hicolor theme's, from 16 to 256). Decoding them is
    // half the game's own work at the start, so it comes after the first frame.
    if (icon_.Width() == 0)
        return;
    // The property's items are as many longs as the pictures have pixels (a
    // megabyte), made in one buffer of that size, and each painted size is
    // decoded into it in turn, so that only one is held decoded at once.
    std::vector<int> sides;
    for (int side = 16; side <= 256; ++side)
        if (FindResourceData(spec_.IconResource + "_" + std::to_string(side), TResourceType::RCData))
            sides.push_back(side);
    if (sides.empty())
        return;
    std::size_t count = 2 + std::size_t(icon_.Width()) * std::size_t(icon_.Height());
    for (const int side : sides)
        count += 2 + std::size_t(side) * std::size_t(side);
    std::vector<unsigned long> items;
    items.reserve(count);
    AddIconItems(items, icon_);
    icon_ = TPixels();
    for (const int side : sides) {
        const std::string name = spec_.IconResource + "_" + std::to_string(side);
        TPixels alpha;
        TPixels painted = DecodePng(*FindResourceData(name, TResourceType::RCData), name, side, side, &alpha);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                painted.Set(x, y, painted.At(x, y) | (alpha.At(x, y) << 24));
        alpha = TPixels();
        AddIconItems(items, painted);
    }
    SetIconImages(window_, items);
}

void TSdlBackend::Blit(const IClientFrame& client)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface)
        Fail("The window has no framebuffer");
    const TRect area{0, 0, std::min(client.Width(), surface->w), std::min(client.Height(), surface->h)};
    const Uint32 format = surface->format->format;
    const bool same = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    // The framebuffer holds the last frame: only the damage is composed into
    // it and sent. A crossing moves the boat over a small part of the
    // picture, so most of the client area is never composed or sent again.
    sent_.clear();
    TPixels converted;
    for (const TRect& damaged : client.Damage()) {
        const TRect r = damaged.Clipped(area);
        if (r.Empty())
            continue;
        auto* at = static_cast<Uint8*>(surface->pixels) + std::ptrdiff_t(r.Top) * surface->pitch +
                   std::ptrdiff_t(r.Left) * surface->format->BytesPerPixel;
        if (same) {
            client.ComposeRect(r, reinterpret_cast<TColor*>(at), surface->pitch / 4);
        } else {
            // A display of another depth: the rectangle composed, then converted.
            converted = TPixels(r.Width(), r.Height());
            client.ComposeRect(r, converted.Row(0), converted.Stride());
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, converted.Row(0), converted.Stride() * 4,
                              format, at, surface->pitch);
        }
        sent_.push_back({r.Left, r.Top, r.Width(), r.Height()});
    }
    if (!sent_.empty())
        SDL_UpdateWindowSurfaceRects(window_, sent_.data(), int(sent_.size()));
}

void TSdlBackend::RevealWindow(const IClientFrame& client)
{
    if (!window_)
        throw EInvalidOperation("The window is not created");
    // The first frame is in the framebuffer before the window is mapped; an
    // unmapped X window keeps no pixels, so it is sent again once mapped.
    Blit(client);
    // The whole window, frame included, is centred when first shown.
    const bool centre = !shown_ && spec_.CenterOnDesktop;
    if (centre)
        CentreBeforeMap();
    SDL_ShowWindow(window_); // returns once the window is mapped
    if (centre)
        CentreAfterMap();
    shown_ = true;
    SDL_UpdateWindowSurface(window_);
    SetIconSizes();
}

void TSdlBackend::Present(const IClientFrame& client)
{
    if (window_)
        Blit(client);
}

std::int64_t TSdlBackend::NowUs() const
{
    const Uint64 ticks = SDL_GetPerformanceCounter() - clockStart_;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    // Split so that the product cannot overflow after a long uptime.
    return std::int64_t(ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency);
}

std::optional<TEvent> TSdlBackend::Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: // the close box of the last window, or SIGTERM / SIGINT
        return TEvent{TEventKind::Close};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return TEvent{TEventKind::Close};
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            // The platform presents the whole client area again.
            return TEvent{TEventKind::Expose};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            screenReader_.SetFocused(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            return std::nullopt;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SHOWN:
            TellBounds();
            return std::nullopt;
        default:
            return std::nullopt;
        }
    case SDL_SYSWMEVENT:
        if (event.syswm.msg)
            if (const auto key = X11KeyOffer(*event.syswm.msg)) {
                const bool taken = screenReader_.TakesKey(*key);
                if (key->Pressed)
                    keyTaken_ = taken;
            }
        return std::nullopt;
    case SDL_KEYDOWN: {
        if (std::exchange(keyTaken_, false))
            return std::nullopt;
        TEvent e{TEventKind::KeyDown};
        e.Key = VirtualKey(event.key.keysym);
        e.Repeat = event.key.repeat != 0 ||
                   std::find(heldThroughBox_.begin(), heldThroughBox_.end(), e.Key) != heldThroughBox_.end();
        const Uint16 mod = event.key.keysym.mod;
        e.Shift = ((mod & KMOD_SHIFT) ? ssShift : 0) | ((mod & KMOD_CTRL) ? ssCtrl : 0) | ((mod & KMOD_ALT) ? ssAlt : 0);
        if (!e.Key)
            return std::nullopt;
        return e;
    }
    case SDL_KEYUP:
        std::erase(heldThroughBox_, VirtualKey(event.key.keysym));
        FollowKeyReleases();
        return std::nullopt;
    case SDL_MOUSEMOTION: {
        // Only where the pointer has come to matters: the motions queued after this one stand for it.
        SDL_Event later;
        TEvent e{TEventKind::MouseMove, event.motion.x, event.motion.y};
        while (SDL_PeepEvents(&later, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1) {
            e.X = later.motion.x;
            e.Y = later.motion.y;
        }
        return e;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        TEvent e;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: e.Button = TMouseButton::Left; break;
        case SDL_BUTTON_RIGHT: e.Button = TMouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: e.Button = TMouseButton::Middle; break;
        default: return std::nullopt;
        }
        e.Kind = event.type == SDL_MOUSEBUTTONDOWN ? TEventKind::MouseDown : TEventKind::MouseUp;
        if (e.Button == TMouseButton::Left) {
            // The window keeps the mouse from a left press to its release. X11
            // already holds the pointer for it while a button is down; a
            // failure here (no focus) loses nothing.
            SDL_CaptureMouse(e.Kind == TEventKind::MouseDown ? SDL_TRUE : SDL_FALSE);
        }
        e.X = event.button.x;
        e.Y = event.button.y;
        // SDL counts the presses in quick succession; every second one is a
        // double click, as Windows reports a third press as a fresh click.
        e.DoubleClick = event.type == SDL_MOUSEBUTTONDOWN && event.button.clicks >= 2 && event.button.clicks % 2 == 0;
        return e;
    }
    default:
        return std::nullopt;
    }
}

TEvent TSdlBackend::WaitEvent(std::optional<std::int64_t> deadlineUs)
{
    for (;;) {
        SDL_Event event;
        if (deadlineUs) {
            const std::int64_t left = *deadlineUs - NowUs();
            if (left <= 0)
                return TEvent{};
            if (left < 1000) {
                // SDL waits in whole milliseconds from a whole-millisecond clock, which
                // would wake up to a millisecond late at every tick of a crossing; the
                // last fraction is slept precisely instead.
                std::this_thread::sleep_for(std::chrono::microseconds(left));
                continue;
            }
            // Sleeps in the window system's connection until an event or (never
            // after) the deadline.
            if (!SDL_WaitEventTimeout(&event, int(std::min<std::int64_t>(left / 1000, INT_MAX))))
                continue; // the deadline is near or past: the clock decides
        } else if (!SDL_WaitEvent(&event)) {
            // The connection to the window system is gone: nothing more can come.
            return TEvent{TEventKind::Close};
        }
        if (auto translated = Translate(event))
            return *translated;
    }
}

void TSdlBackend::AttachLoop(ILoop& loop)
{
    loop_ = &loop;
    loop_->Step(TEvent{}, NowUs());
}

void TSdlBackend::RunLoop()
{
    RunWaitingLoop(loop_, [this](std::optional<std::int64_t> deadlineUs) { return WaitEvent(deadlineUs); },
                   [this] { return NowUs(); });
}


void TSdlBackend::SetPointerTracking(bool on)
{
    SDL_EventState(SDL_MOUSEMOTION, on ? SDL_ENABLE : SDL_IGNORE);
}

void TSdlBackend::SetPointerShape(TPointerShape shape)
{
    SDL_Cursor*& cursor = cursors_[shape == TPointerShape::Hand ? 1 : 0];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(shape == TPointerShape::Hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    // Without the shape (a display that has none) the pointer keeps the one it has.
    if (cursor)
        SDL_SetCursor(cursor);
}

void TSdlBackend::ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8)
{
    // A hidden window is no parent: the box would be hidden with it.
    SDL_Window* parent = shown_ ? window_ : nullptr;
    TBoxScreen screen;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        screen.UsableWidth = usable.w;
        screen.UsableHeight = usable.h;
    }
    // The game's factor once its window exists; before (an error at the
    // start), the one the screen's density gives.
    if (window_) {
        screen.Factor = std::max(spec_.PixelScale, 1);
    } else {
        TScreenDensity density;
        if (const int dpi = XftDotsPerInch())
            density.DotsPerInch = dpi;
        screen.Factor = DensityFactor(density, 1, 1);
    }
    ShowBox(kind, std::string(titleUtf8), std::string(textUtf8), parent, screen);
    // What reached the window while the box was up was meant for the box.
    DropInputSentDuringBox();
    // The box closes on a key's press or release, or on its first repeat's:
    // the key still held is no fresh press (Enter held on OK starts no
    // crossing). Releases are followed only until those keys are up.
    heldThroughBox_ = VirtualKeysHeldDown(window_);
    FollowKeyReleases();
}

void TSdlBackend::Announce(std::string_view saidUtf8, std::string_view stateUtf8)
{
    screenReader_.Announce(saidUtf8, stateUtf8);
}

void TSdlBackend::FollowKeyReleases()
{
    // The releases matter only until the keys held through a box are up (the
    // screen reader is offered X's own releases, SDL_SYSWMEVENT, whatever this says).
    SDL_EventState(SDL_KEYUP, heldThroughBox_.empty() ? SDL_IGNORE : SDL_ENABLE);
}

void TSdlBackend::TellBounds()
{
    if (!window_)
        return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    screenReader_.SetBounds(x, y, spec_.ClientWidth, spec_.ClientHeight);
}

void TSdlBackend::DisposeWindow()
{
    if (window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    shown_ = false;
}
