// The native Windows backend: one window on the Windows API alone, behind the platform seam.
//
// Implements: the window as its settings say (caption, client size through
// AdjustWindowRectEx, fixed or sizeable border, title-bar buttons, centring on
// the desktop once when first shown, a layered window for AlphaBlend, the icon
// from the module's resources); the client raster presented unscaled at the
// client origin on WM_PAINT; mouse presses and releases of all three buttons,
// with the second press of a double click flagged (CS_DBLCLKS); mouse capture
// between press and release; a wait for the next message or the deadline that
// never spins; the error box (MessageBoxW, error icon, OK); a monotonic
// millisecond clock from the performance counter; the screen's density (the
// monitor's DPI, its work area and the frame at that DPI) for the platform to
// choose its factor, and WM_DPICHANGED reported as a change of density, the
// window following it at the suggested position, the icons reloaded at the
// sizes of the new density.
// Does not implement: keyboard input, resizing the raster with the window.
// The manifest declares the program per-monitor DPI-aware (v2), so Windows
// shows the raster one to one.
#include "platform/Backend.h"

#include "platform/System.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"ZarnoWindow";

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

class TWin32Backend final : public IBackend {
public:
    TWin32Backend();
    ~TWin32Backend() override;

    void OpenWindow(const TWindowSpec& spec) override;
    void RevealWindow(const IClientPicture& client) override;
    void Present(const IClientPicture& client) override;
    std::int64_t NowUs() override;
    TScreenDensity Density(const TWindowSpec& spec) override;
    void Rescale(const TWindowSpec& spec) override;
    // Waits for each message or deadline and steps the loop, until it ends.
    void RunLoop(ILoop& loop) override;
    void SetMouseCapture(bool on) override;
    void ShowErrorBox(std::string_view titleUtf8, std::string_view textUtf8) override;
    void DisposeWindow() override;

private:
    // The next event, or TEventKind::None once the deadline (on the NowUs()
    // clock) has come; with no deadline it waits for a message only.
    TEvent WaitEvent(std::optional<std::int64_t> deadlineUs);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    // The outer size of the window whose client area is the one its settings give, at the given density (0: the system's).
    SIZE FrameSize(UINT dpi) const;
    // The DPI of the window's monitor, or before there is a window of the primary one.
    UINT CurrentDpi() const;
    // Loads the icons at the sizes the system asks for at `dpi` and gives them to the window.
    void LoadIcons(UINT dpi);
    void Mouse(TEventKind kind, TMouseButton button, LPARAM lParam, bool doubleClick = false);
    // Dispatches the waiting messages until one of them queued an event, or none is left.
    void PumpMessages();

    HINSTANCE instance_ = GetModuleHandleW(nullptr);
    HWND hwnd_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::vector<HICON> oldIcons_; // every icon loaded, the two above among them
    bool classRegistered_ = false;
    bool positioned_ = false;
    // Where WM_DPICHANGED suggested the window goes, until the platform resizes it.
    std::optional<POINT> suggested_;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    TWindowSpec spec_;
    TPixels raster_;
    std::deque<TEvent> events_;
    LARGE_INTEGER frequency_{};
};

TWin32Backend::TWin32Backend()
{
    QueryPerformanceFrequency(&frequency_);
}

TWin32Backend::~TWin32Backend()
{
    DisposeWindow();
}

void TWin32Backend::OpenWindow(const TWindowSpec& spec)
{
    if (hwnd_)
        throw EInvalidOperation("The window exists already");
    spec_ = spec;

    LoadIcons(0);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TWin32Backend::WindowProc;
    wc.hInstance = instance_;
    wc.hIcon = bigIcon_;
    wc.hIconSm = smallIcon_;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = nullptr; // the raster covers the whole client area
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc))
        throw EOutOfResources("Cannot register the window class (error " + std::to_string(GetLastError()) + ")");
    classRegistered_ = true;

    style_ = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (spec.SystemMenu)
        style_ |= WS_SYSMENU;
    if (spec.MinimizeBox)
        style_ |= WS_MINIMIZEBOX;
    if (spec.MaximizeBox)
        style_ |= WS_MAXIMIZEBOX;
    if (spec.Sizeable)
        style_ |= WS_THICKFRAME;
    exStyle_ = spec.AlphaBlend ? WS_EX_LAYERED : 0;
    // The frame at the density of the monitor it opens on.
    const SIZE frame = FrameSize(CurrentDpi());

    const std::wstring caption = Widen(spec.CaptionUtf8);
    hwnd_ = CreateWindowExW(exStyle_, kClassName, caption.c_str(), style_, CW_USEDEFAULT, CW_USEDEFAULT, frame.cx,
                            frame.cy, nullptr, nullptr, instance_, this);
    if (!hwnd_)
        throw EOutOfResources("Cannot create the window (error " + std::to_string(GetLastError()) + ")");
    if (spec.AlphaBlend)
        SetLayeredWindowAttributes(hwnd_, 0, spec.AlphaBlendValue, LWA_ALPHA);
}

namespace {

// Calls of newer systems, looked up at run time: the program also runs where they are missing.
template <class F>
F SystemCall(const wchar_t* module, const char* name)
{
    HMODULE handle = GetModuleHandleW(module);
    if (!handle)
        handle = LoadLibraryW(module);
    return handle ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

int MetricForDpi(int index, UINT dpi)
{
    using TMetricForDpi = int(WINAPI*)(int, UINT);
    static const auto metricForDpi = SystemCall<TMetricForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
    return dpi && metricForDpi ? metricForDpi(index, dpi) : GetSystemMetrics(index);
}

} // namespace

UINT TWin32Backend::CurrentDpi() const
{
    if (hwnd_) {
        using TDpiForWindow = UINT(WINAPI*)(HWND);
        static const auto dpiForWindow = SystemCall<TDpiForWindow>(L"user32.dll", "GetDpiForWindow");
        if (dpiForWindow)
            if (const UINT dpi = dpiForWindow(hwnd_))
                return dpi;
    } else {
        // MDT_EFFECTIVE_DPI of the monitor the window opens on.
        using TDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        static const auto dpiForMonitor = SystemCall<TDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
        UINT x = 0, y = 0;
        if (dpiForMonitor && dpiForMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y) == S_OK &&
            x)
            return x;
    }
    // The system's one density, where there is no density per monitor.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return UINT(dpi > 0 ? dpi : 96);
}

TScreenDensity TWin32Backend::Density(const TWindowSpec& spec)
{
    TScreenDensity density;
    const UINT dpi = CurrentDpi();
    density.DotsPerInch = int(dpi);
    HMONITOR monitor = hwnd_ ? MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST)
                             : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        density.WorkWidth = info.rcWork.right - info.rcWork.left;
        density.WorkHeight = info.rcWork.bottom - info.rcWork.top;
    }
    // The frame of a window of these settings at that density.
    const TWindowSpec kept = spec_;
    const DWORD style = style_, exStyle = exStyle_;
    auto* self = const_cast<TWin32Backend*>(this);
    if (!hwnd_) {
        self->spec_ = spec;
        self->style_ = WS_OVERLAPPED | WS_CAPTION | (spec.SystemMenu ? WS_SYSMENU : 0) |
                       (spec.MinimizeBox ? WS_MINIMIZEBOX : 0) | (spec.MaximizeBox ? WS_MAXIMIZEBOX : 0) |
                       (spec.Sizeable ? WS_THICKFRAME : 0);
        self->exStyle_ = spec.AlphaBlend ? WS_EX_LAYERED : 0;
    }
    const SIZE frame = FrameSize(dpi);
    density.FrameWidth = frame.cx - spec_.ClientWidth;
    density.FrameHeight = frame.cy - spec_.ClientHeight;
    if (!hwnd_) {
        self->spec_ = kept;
        self->style_ = style;
        self->exStyle_ = exStyle;
    }
    return density;
}

void TWin32Backend::Rescale(const TWindowSpec& spec)
{
    spec_.ClientWidth = spec.ClientWidth;
    spec_.ClientHeight = spec.ClientHeight;
    spec_.PixelScale = spec.PixelScale;
    if (!hwnd_)
        return;
    const UINT dpi = CurrentDpi();
    LoadIcons(dpi);
    const SIZE frame = FrameSize(dpi);
    RECT window;
    GetWindowRect(hwnd_, &window);
    const POINT at = suggested_.value_or(POINT{window.left, window.top});
    suggested_.reset();
    SetWindowPos(hwnd_, nullptr, at.x, at.y, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The old raster is smaller than the new client area until the platform presents the new one.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TWin32Backend::LoadIcons(UINT dpi)
{
    if (spec_.IconResource.empty())
        return;
    // The big icon at the size it was drawn (the title bar and the task
    // switcher scale it down themselves) unless the density asks for a larger
    // one, the small one at the density's size.
    const std::wstring name = Widen(spec_.IconResource);
    HICON big = static_cast<HICON>(LoadImageW(instance_, name.c_str(), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ICONINFO info{};
    BITMAP drawn{};
    if (big && GetIconInfo(big, &info)) {
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof drawn, &drawn);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
    }
    const int askedW = MetricForDpi(SM_CXICON, dpi), askedH = MetricForDpi(SM_CYICON, dpi);
    if (big && (askedW > drawn.bmWidth || askedH > drawn.bmHeight)) {
        DestroyIcon(big);
        big = static_cast<HICON>(LoadImageW(instance_, name.c_str(), IMAGE_ICON, askedW, askedH, LR_DEFAULTCOLOR));
    }
    HICON small = static_cast<HICON>(LoadImageW(instance_, name.c_str(), IMAGE_ICON, MetricForDpi(SM_CXSMICON, dpi),
                                                MetricForDpi(SM_CYSMICON, dpi), LR_DEFAULTCOLOR));
    if (hwnd_) {
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
    // Icons loaded without LR_SHARED belong to us; the class may still refer
    // to earlier ones, so all are kept until the window goes.
    for (HICON icon : {big, small})
        if (icon)
            oldIcons_.push_back(icon);
    bigIcon_ = big;
    smallIcon_ = small;
}

SIZE TWin32Backend::FrameSize(UINT dpi) const
{
    RECT frame{0, 0, spec_.ClientWidth, spec_.ClientHeight};
    // The frame at another density needs Windows 10; older systems have one density for all screens.
    using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<TAdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (dpi && adjustForDpi)
        adjustForDpi(&frame, style_, FALSE, exStyle_, dpi);
    else
        AdjustWindowRectEx(&frame, style_, FALSE, exStyle_);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void TWin32Backend::RevealWindow(const IClientPicture& client)
{
    client.ComposeInto(raster_);
    if (!hwnd_)
        return;
    if (spec_.CenterOnDesktop && !positioned_) {
        // The desktop is all screens together, as the toolkit's desktop centring means it.
        RECT window;
        GetWindowRect(hwnd_, &window);
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        const int left = std::max(0, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
        const int top = std::max(0, (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
        SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    positioned_ = true;
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
}

void TWin32Backend::Present(const IClientPicture& client)
{
    client.ComposeInto(raster_);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

std::int64_t TWin32Backend::NowUs()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Split so that the product cannot overflow after a long uptime.
    const std::int64_t whole = counter.QuadPart / frequency_.QuadPart;
    const std::int64_t rest = counter.QuadPart % frequency_.QuadPart;
    return whole * 1000000 + rest * 1000000 / frequency_.QuadPart;
}

void TWin32Backend::PumpMessages()
{
    MSG msg;
    while (events_.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            events_.push_back({TEventKind::Close});
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEvent TWin32Backend::WaitEvent(std::optional<std::int64_t> deadlineUs)
{
    for (;;) {
        PumpMessages();
        if (!events_.empty()) {
            const TEvent event = events_.front();
            events_.pop_front();
            return event;
        }
        DWORD timeout = INFINITE;
        if (deadlineUs) {
            const std::int64_t left = *deadlineUs - NowUs();
            if (left <= 0)
                return TEvent{};
            // Whole milliseconds, rounded up: never woken before the deadline.
            timeout = DWORD(std::min<std::int64_t>((left + 999) / 1000, 0x7FFFFFFF));
        }
        // Sleeps until a message arrives (one already waiting counts too) or the time is up.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void TWin32Backend::RunLoop(ILoop& loop)
{
    while (!loop.Ended())
        loop.Step(WaitEvent(loop.NextDeadlineUs()));
}

void TWin32Backend::SetMouseCapture(bool on)
{
    if (!hwnd_)
        return;
    if (on)
        SetCapture(hwnd_);
    else if (GetCapture() == hwnd_)
        ReleaseCapture();
}

void TWin32Backend::ShowErrorBox(std::string_view titleUtf8, std::string_view textUtf8)
{
    const std::wstring title = Widen(titleUtf8);
    const std::wstring text = Widen(textUtf8);
    MessageBoxW(hwnd_, text.c_str(), title.c_str(), MB_ICONERROR | MB_OK);
}

void TWin32Backend::DisposeWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_); // WM_DESTROY forgets the handle
    hwnd_ = nullptr;
    if (classRegistered_) {
        UnregisterClassW(kClassName, instance_);
        classRegistered_ = false;
    }
    // Icons loaded without LR_SHARED belong to us.
    for (HICON icon : oldIcons_)
        DestroyIcon(icon);
    oldIcons_.clear();
    bigIcon_ = smallIcon_ = nullptr;
}

LRESULT CALLBACK TWin32Backend::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* created = static_cast<TWin32Backend*>(create->lpCreateParams);
        created->hwnd_ = hwnd; // CreateWindowExW sends messages before it returns
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<TWin32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self->hwnd_ != hwnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT TWin32Backend::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the raster paints every pixel
    case WM_LBUTTONDOWN:
        Mouse(TEventKind::MouseDown, TMouseButton::Left, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        Mouse(TEventKind::MouseDown, TMouseButton::Left, lParam, true);
        return 0;
    case WM_LBUTTONUP:
        Mouse(TEventKind::MouseUp, TMouseButton::Left, lParam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        Mouse(TEventKind::MouseDown, TMouseButton::Right, lParam, message == WM_RBUTTONDBLCLK);
        return 0;
    case WM_RBUTTONUP:
        Mouse(TEventKind::MouseUp, TMouseButton::Right, lParam);
        break; // on to DefWindowProc, which raises WM_CONTEXTMENU
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        Mouse(TEventKind::MouseDown, TMouseButton::Middle, lParam, message == WM_MBUTTONDBLCLK);
        return 0;
    case WM_MBUTTONUP:
        Mouse(TEventKind::MouseUp, TMouseButton::Middle, lParam);
        return 0;
    case WM_DPICHANGED: {
        // Moved to a screen of another density: at once the window goes where
        // Windows suggests, its frame that of the new density around the
        // client area as it is; the platform then chooses the factor for the
        // new density and resizes the client area (Rescale) from the suggested position.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        const SIZE frame = FrameSize(HIWORD(wParam));
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, frame.cx, frame.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        suggested_ = POINT{suggested->left, suggested->top};
        events_.push_back({TEventKind::DensityChanged});
        return 0;
    }
    case WM_CLOSE:
        // The application ends its loop and then destroys the window itself.
        events_.push_back({TEventKind::Close});
        return 0;
    case WM_DESTROY:
        events_.push_back({TEventKind::Close});
        hwnd_ = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void TWin32Backend::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (!raster_.Empty()) {
        // The raster's rows are 0x00RRGGBB, as a 32-bit BI_RGB DIB lays them
        // out; a negative height makes it top-down, the stride its row width.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = raster_.Stride();
        info.bmiHeader.biHeight = -raster_.Height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, 0, 0, raster_.Width(), raster_.Height(), 0, 0, raster_.Width(), raster_.Height(),
                      raster_.Row(0), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd_, &ps);
}

void TWin32Backend::Mouse(TEventKind kind, TMouseButton button, LPARAM lParam, bool doubleClick)
{
    // Signed: while the mouse is captured it may lie left of or above the client area.
    events_.push_back({kind, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), button, doubleClick});
}

} // namespace

std::unique_ptr<IBackend> CreateBackend()
{
    return std::make_unique<TWin32Backend>();
}
