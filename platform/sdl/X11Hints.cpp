// The Motif window-manager hints, the icon, the frame, the ignored error and the repaint under a box of the SDL
// backend's window on X11.
#include "platform/sdl/X11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The Motif window-manager hints, as window managers read them from _MOTIF_WM_HINTS.
constexpr unsigned long kMwmHintsFunctions = 1UL << 0;
constexpr unsigned long kMwmHintsDecorations = 1UL << 1;
constexpr unsigned long kMwmFuncResize = 1UL << 1;
constexpr unsigned long kMwmFuncMove = 1UL << 2;
constexpr unsigned long kMwmFuncMinimize = 1UL << 3;
constexpr unsigned long kMwmFuncMaximize = 1UL << 4;
constexpr unsigned long kMwmFuncClose = 1UL << 5;
constexpr unsigned long kMwmDecorBorder = 1UL << 1;
constexpr unsigned long kMwmDecorResizeH = 1UL << 2;
constexpr unsigned long kMwmDecorTitle = 1UL << 3;
constexpr unsigned long kMwmDecorMenu = 1UL << 4;
constexpr unsigned long kMwmDecorMinimize = 1UL << 5;
constexpr unsigned long kMwmDecorMaximize = 1UL << 6;

} // namespace

namespace {

// The X11 connection and window of an SDL window; false on other window systems.
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

Window RootOf(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return DefaultRootWindow(display);
    return attributes.root;
}

// The window's _NET_FRAME_EXTENTS (left, right, top, bottom), if the window manager has set them.
std::optional<TFrameExtents> ReadExtents(Display* display, Window window)
{
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<TFrameExtents> result;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands 32-bit items over as longs.
        const long* v = reinterpret_cast<const long*>(data);
        result = TFrameExtents{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    if (data)
        XFree(data);
    return result;
}

// Whether the window manager lists `atom` in the root window's _NET_SUPPORTED.
bool Supported(Display* display, Window root, Atom atom)
{
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_ATOM && format == 32) {
        const long* atoms = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = Atom(atoms[i]) == atom;
    }
    if (data)
        XFree(data);
    return found;
}

struct TPropertyOf {
    Window Target;
    Atom Property;
};

Bool IsPropertyChange(Display*, XEvent* event, XPointer arg)
{
    const auto* of = reinterpret_cast<const TPropertyOf*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == of->Target && event->xproperty.atom == of->Property;
}

} // namespace

std::optional<TFrameExtents> RequestFrameExtents(SDL_Window* window, int timeoutMs)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow))
        return std::nullopt;
    const Window root = RootOf(display, xwindow);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    if (!Supported(display, root, request))
        return std::nullopt;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = xwindow;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(display);

    // The answer is a change of the window's property, which SDL watches too:
    // the notices of it taken from the queue here are put back for SDL.
    TPropertyOf of{xwindow, XInternAtom(display, "_NET_FRAME_EXTENTS", False)};
    std::vector<XEvent> taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<TFrameExtents> extents = ReadExtents(display, xwindow);
    while (!extents) {
        XEvent event;
        if (XCheckIfEvent(display, &event, IsPropertyChange, reinterpret_cast<XPointer>(&of))) {
            taken.push_back(event);
            extents = ReadExtents(display, xwindow);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Sleeps until the X server sends something more.
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()) + 1);
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        XPutBackEvent(display, &*it);
    return extents;
}

std::optional<TFramePlacement> FramePlacement(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow))
        return std::nullopt;
    TFramePlacement placement;
    if (auto extents = ReadExtents(display, xwindow))
        placement.Extents = *extents;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, xwindow, RootOf(display, xwindow), 0, 0, &x, &y, &child))
        return std::nullopt;
    placement.X = x - placement.Extents.Left;
    placement.Y = y - placement.Extents.Top;
    return placement;
}

bool MoveFrameTo(SDL_Window* window, int x, int y)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow))
        return false;
    XMoveWindow(display, xwindow, x, y);
    XFlush(display);
    return true;
}

void SetTitleBarHints(SDL_Window* window, const TWindowSpec& spec)
{
    // SDL offers no title-bar buttons of its own; on X11 the Motif hints say
    // which of them the window manager shows and which actions it allows.
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow))
        return;
    unsigned long functions = kMwmFuncMove;
    unsigned long decorations = kMwmDecorBorder | kMwmDecorTitle;
    if (spec.Sizeable) {
        functions |= kMwmFuncResize;
        decorations |= kMwmDecorResizeH;
    }
    if (spec.SystemMenu) {
        functions |= kMwmFuncClose;
        decorations |= kMwmDecorMenu;
    }
    if (spec.MinimizeBox) {
        functions |= kMwmFuncMinimize;
        decorations |= kMwmDecorMinimize;
    }
    if (spec.MaximizeBox) {
        functions |= kMwmFuncMaximize;
        decorations |= kMwmDecorMaximize;
    }
    // flags, functions, decorations, input mode, status: 32-bit items, held in longs as Xlib wants.
    const unsigned long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    XFlush(display);
}

void AddIconItems(std::vector<unsigned long>& items, const TPixels& image)
{
    items.push_back(static_cast<unsigned long>(image.Width()));
    items.push_back(static_cast<unsigned long>(image.Height()));
    for (int y = 0; y < image.Height(); ++y)
        items.insert(items.end(), image.Row(y), image.Row(y) + image.Width());
}

bool SetIconImages(SDL_Window* window, const std::vector<unsigned long>& items)
{
    // SDL_SetWindowIcon gives _NET_WM_ICON one picture; the property holds any number.
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, display, xwindow))
        return false;
    XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
    XFlush(display);
    return true;
}

namespace {

// A density of the resource database: a plain decimal number of dots per inch,
// possibly with a fraction or an exponent ("144.5", "1.92e2"), blanks around it
// allowed; 0 for anything else ("192abc", "0x100", "nan", "inf") or one
// beyond any screen's. std::from_chars reads only that form, in every locale.
double DotsPerInchOf(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    double read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return read > 0 && read < 10000 ? read : 0;
}

} // namespace

double XftDotsPerInch()
{
    // SDL's own connection is not reachable before it has a window, and the
    // database is a property of the server's root window, read at connecting:
    // a connection of our own to the same display, for as long as the look-up takes.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    double dpi = 0;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            // A string value: its size counts the closing zero.
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                dpi = DotsPerInchOf(std::string_view(value.addr, strnlen(value.addr, value.size)));
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(display);
    return dpi;
}

namespace {

XErrorHandler xlibHandler = nullptr;

int IgnoreMessageToGoneWindow(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return xlibHandler ? xlibHandler(display, error) : 0;
}

} // namespace

void IgnoreMessagesToGoneWindows()
{
    XErrorHandler previous = XSetErrorHandler(IgnoreMessageToGoneWindow);
    if (previous != IgnoreMessageToGoneWindow)
        xlibHandler = previous;
}

namespace {

// The key code (Vk) of a key symbol, as VirtualKey in the backend gives it for SDL's; 0 for none.
int VirtualKeyOfKeysym(KeySym sym)
{
    if (sym >= XK_0 && sym <= XK_9)
        return int('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return Vk::Numpad0 + int(sym - XK_KP_0);
    if (sym >= XK_a && sym <= XK_z)
        return int('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return int('A' + (sym - XK_A));
    if (sym >= XK_F1 && sym <= XK_F24)
        return Vk::F1 + int(sym - XK_F1);
    switch (sym) {
    case XK_BackSpace: return Vk::Back;
    case XK_Return:
    case XK_KP_Enter: return Vk::Return;
    case XK_space: return Vk::Space;
    default: return 0;
    }
}

} // namespace

std::vector<int> VirtualKeysHeldDown(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    std::vector<int> held;
    if (!window || !X11Of(window, display, xwindow))
        return held;
    char keys[32];
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8))))
            continue;
        // The symbol without and with Shift: a Slovak layout has the digits shifted, the keypad has them with Num Lock.
        for (int level = 0; level < 2; ++level)
            if (const int key = VirtualKeyOfKeysym(XkbKeycodeToKeysym(display, KeyCode(code), 0, level)))
                held.push_back(key);
    }
    return held;
}

struct TX11Repainter::TState {
    Display* Connection = nullptr;
    Window Target = 0;
    GC Painter = nullptr;
    XImage* Frame = nullptr; // lends the framebuffer's pixels, never owns them
    ~TState()
    {
        if (Frame) {
            Frame->data = nullptr;
            XDestroyImage(Frame);
        }
        if (Painter)
            XFreeGC(Connection, Painter);
        if (Connection)
            XCloseDisplay(Connection);
    }
};

TX11Repainter::TX11Repainter(std::unique_ptr<TState> state) : state_(std::move(state)) {}

TX11Repainter::~TX11Repainter() = default;

std::unique_ptr<TX11Repainter> TX11Repainter::For(SDL_Window* window)
{
    Display* display = nullptr;
    Window xwindow = 0;
    if (!window || !X11Of(window, display, xwindow))
        return nullptr;
    // The framebuffer SDL sends the frames from: in the window's own format, as XPutImage takes it.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4)
        return nullptr;
    auto state = std::make_unique<TState>();
    state->Connection = XOpenDisplay(DisplayString(display));
    if (!state->Connection)
        return nullptr;
    state->Target = xwindow;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(state->Connection, xwindow, &attributes))
        return nullptr;
    state->Frame = XCreateImage(state->Connection, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                                static_cast<char*>(surface->pixels), unsigned(surface->w), unsigned(surface->h), 32,
                                surface->pitch);
    if (!state->Frame || state->Frame->bits_per_pixel != 32)
        return nullptr;
    // The pixels lie in this machine's order, as SDL sends them.
    state->Frame->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    state->Painter = XCreateGC(state->Connection, xwindow, 0, nullptr);
    // Only the exposures: the keys and clicks go to SDL's connection, which drops them once the box has closed.
    XSelectInput(state->Connection, xwindow, ExposureMask);
    XFlush(state->Connection);
    return std::unique_ptr<TX11Repainter>(new TX11Repainter(std::move(state)));
}

int TX11Repainter::Descriptor() const
{
    return ConnectionNumber(state_->Connection);
}

void TX11Repainter::Serve()
{
    TState& s = *state_;
    while (XEventsQueued(s.Connection, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(s.Connection, &event);
        if (event.type != Expose)
            continue;
        const XExposeEvent& exposed = event.xexpose;
        const int left = std::max(exposed.x, 0), top = std::max(exposed.y, 0);
        const int right = std::min(exposed.x + exposed.width, s.Frame->width);
        const int bottom = std::min(exposed.y + exposed.height, s.Frame->height);
        if (right > left && bottom > top)
            XPutImage(s.Connection, s.Target, s.Painter, s.Frame, left, top, left, top, unsigned(right - left),
                      unsigned(bottom - top));
    }
    XFlush(s.Connection);
}

std::optional<TKeyOffer> X11KeyOffer(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    XEvent event = message.msg.x11.event;
    if (event.type != KeyPress && event.type != KeyRelease)
        return std::nullopt;
    TKeyOffer key;
    key.Pressed = event.type == KeyPress;
    key.Keycode = event.xkey.keycode;
    key.Modifiers = event.xkey.state;
    key.TimeMs = std::uint32_t(event.xkey.time);
    // The keysym and text as toolkits tell them: the character a key writes,
    // else the keysym's name ("KP_Enter", "Insert", "lcaron": Xlib writes
    // Latin-1, so only ASCII is taken as text).
    char text[16] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
    key.Keysym = std::uint32_t(keysym);
    const auto first = static_cast<unsigned char>(text[0]);
    if (length == 1 && first > 0x20 && first < 0x7F) {
        key.Text = std::string(1, text[0]);
        key.IsText = true;
    } else if (const char* name = XKeysymToString(keysym)) {
        key.Text = name;
    }
    return key;
}
