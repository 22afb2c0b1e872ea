// The native Windows backend: one window on the Windows API alone, behind the platform seam.
//
// What it does with each call of the seam, and what it does not: the table
// in platform/Backend.h. The manifest declares the program per-monitor
// DPI-aware (v2), so Windows shows the raster one to one.
#include "platform/Backend.h"

#include "platform/Placement.h"
#include "platform/System.h"
#include "platform/win32/Win32Automation.h"

#include <windows.h>
#include <windowsx.h>
#include <timeapi.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"ZarnoWindow";

// Sent to the window when the loop is to be stepped while the system runs its own message loop.
constexpr UINT kServeSystemLoop = WM_APP + 1;
// The last stretch before a deadline, slept without waiting for messages: a
// message wait can end a millisecond or two after its timeout (a whole period
// of the system timer on Windows, a rounding in Wine's server, more on a busy
// machine), a plain sleep given in 100 ns units ends within the period on
// Windows, and a fraction of a millisecond late in Wine.
constexpr std::int64_t kFinishUs = 3000;

// ntdll's sleep in 100 ns units (negative: relative); Sleep takes whole milliseconds.
using TDelayExecution = LONG(NTAPI*)(BOOLEAN alertable, LARGE_INTEGER* interval);

// The system's own loops do not all dispatch timer messages (the one that
// tracks a held title-bar button takes mouse messages only), but every one
// handles a message sent from another thread. So a timer of the system's
// thread pool sends the window one, and the window's thread does the work.
VOID CALLBACK SystemLoopTimerDue(PVOID window, BOOLEAN)
{
    SendNotifyMessageW(static_cast<HWND>(window), kServeSystemLoop, 0, 0);
}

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
    void RevealWindow(const IClientFrame& client) override;
    void Present(const IClientFrame& client) override;
    // Composes the damage of `client` into the raster, invalidating it when asked.
    void Take(const IClientFrame& client, bool invalidate);
    // Microseconds of the performance counter: the time of every step.
    std::int64_t NowUs() const;
    TScreenDensity Density(const TWindowSpec& spec) override;
    void Rescale(const TWindowSpec& spec) override;
    TLoopDriver LoopDriver() const override { return TLoopDriver::Backend; }
    void AttachLoop(ILoop& loop) override;
    // Waits for each message or deadline and steps the loop, until it ends.
    void RunLoop() override;
    void Announce(std::string_view saidUtf8, std::string_view stateUtf8) override
    {
        automation_.Announce(Widen(saidUtf8), Widen(stateUtf8));
    }
    void CommandsLive(const std::vector<TCommandLive>&) override {}
    void KeepRecord(const TRecordChange&) override {}
    std::string KeptRecord() override { return {}; }
    void KeepPicture(const std::vector<TShownPicture>&) override {}
    void SetPointerTracking(bool on) override { tracking_ = on; }
    void SetPointerShape(TPointerShape shape) override;
    void ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8) override;
    bool TouchOnly() override { return false; }
    void DisposeWindow() override;

private:
    // The next event, or TEventKind::None once the loop's next deadline (on the
    // NowUs() clock) has come; with no deadline it waits for a message only.
    TEvent WaitEvent();
    // Steps the loop, unless a step runs already: a handler that shows the
    // error box is inside the box's message loop, and whatever that loop
    // dispatches to us must not start a step within the step.
    void StepLoop(const TEvent& event);
    // Sleeps `us` microseconds as precisely as the system can, messages aside.
    void SleepPrecisely(std::int64_t us);
    // Keeps the system timer's period at 1 ms while `on` (a timer runs), and
    // gives it back when not.
    void HoldFinePeriod(bool on);
    // While the system runs a message loop of its own, our wait does not run:
    // a timer at the next deadline steps the loop from there instead.
    void EnterSystemLoop();
    void LeaveSystemLoop();
    // Steps what is queued and what is due, then sets the timer for the next deadline.
    void ServeSystemLoop();
    void ArmSystemLoopTimer(DWORD milliseconds);
    // Stops that timer; with `wait`, also waits for its callback if that is running.
    void DisarmSystemLoopTimer(bool wait = false);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    // The outer size of the window whose client area is the one its settings give, at the given density (0: the system's).
    SIZE FrameSize(UINT dpi) const { return OuterSize(spec_, dpi); }
    // The same for any settings and styles.
    static SIZE OuterSize(const TWindowSpec& spec, UINT dpi);
    // The window's styles for its settings.
    static DWORD StyleFor(const TWindowSpec& spec);
    static DWORD ExStyleFor(const TWindowSpec& spec) { return spec.AlphaBlend ? WS_EX_LAYERED : 0; }
    // The DPI of the window's monitor, or before there is a window of the primary one.
    UINT CurrentDpi() const;
    // Loads the icons at the sizes the system asks for at `dpi` and gives them to the window.
    void LoadIcons(UINT dpi);
    void Mouse(TEventKind kind, TMouseButton button, LPARAM lParam, bool doubleClick = false);
    void MouseMove(LPARAM lParam);
    void KeyDown(WPARAM wParam, LPARAM lParam);
    // Dispatches the waiting messages until one of them queued an event, or none is left.
    void PumpMessages();

    HINSTANCE instance_ = GetModuleHandleW(nullptr);
    HWND hwnd_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::vector<HICON> oldIcons_; // the class's pair, then the window's (the two above)
    bool classRegistered_ = false;
    bool positioned_ = false;
    // Where WM_DPICHANGED suggested the window goes, until the platform resizes it.
    std::optional<POINT> suggested_;
    bool tracking_ = false;
    HCURSOR cursor_ = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    TWindowSpec spec_;
    TPixels raster_;
    std::deque<TEvent> events_;
    LARGE_INTEGER frequency_{};
    TDelayExecution delayExecution_ = nullptr;
    ILoop* loop_ = nullptr; // once attached
    int systemLoops_ = 0;   // the system's own message loops we are inside of
    HANDLE systemLoopTimer_ = nullptr;
    bool finePeriod_ = false;
    TWindowAutomation automation_; // the window's element for a screen reader
};

TWin32Backend::TWin32Backend()
{
    QueryPerformanceFrequency(&frequency_);
    delayExecution_ = reinterpret_cast<TDelayExecution>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution")));
}

TWin32Backend::~TWin32Backend()
{
    DisposeWindow();
    HoldFinePeriod(false);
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

    // The frame at the density of the monitor it opens on.
    const SIZE frame = FrameSize(CurrentDpi());

    const std::wstring caption = Widen(spec.CaptionUtf8);
    hwnd_ = CreateWindowExW(ExStyleFor(spec), kClassName, caption.c_str(), StyleFor(spec), CW_USEDEFAULT, CW_USEDEFAULT, frame.cx,
                            frame.cy, nullptr, nullptr, instance_, this);
    if (!hwnd_)
        throw EOutOfResources("Cannot create the window (error " + std::to_string(GetLastError()) + ")");
    // The size limits are asked before the window knows its backend (WM_GETMINMAXINFO
    // comes ahead of WM_NCCREATE): the frame's size is set again under ours.
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (spec.AlphaBlend)
        SetLayeredWindowAttributes(hwnd_, 0, spec.AlphaBlendValue, LWA_ALPHA);
    automation_.Attach(hwnd_, caption);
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
    // The frame of a window of these settings at that density: the window's
    // own once it exists, before that one of the settings asked about.
    const TWindowSpec& framed = hwnd_ ? spec_ : spec;
    const SIZE frame = OuterSize(framed, dpi);
    density.FrameWidth = frame.cx - framed.ClientWidth;
    density.FrameHeight = frame.cy - framed.ClientHeight;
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
    // Icons loaded without LR_SHARED belong to us. The class keeps the first
    // pair until the window goes; the window's pair before this one, which it
    // no longer shows, is released.
    if (oldIcons_.size() >= 4) {
        for (std::size_t i = 2; i < oldIcons_.size(); ++i)
            if (oldIcons_[i])
                DestroyIcon(oldIcons_[i]);
        oldIcons_.resize(2);
    }
    oldIcons_.push_back(big);
    oldIcons_.push_back(small);
    bigIcon_ = big;
    smallIcon_ = small;
}

DWORD TWin32Backend::StyleFor(const TWindowSpec& spec)
{
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (spec.SystemMenu)
        style |= WS_SYSMENU;
    if (spec.MinimizeBox)
        style |= WS_MINIMIZEBOX;
    if (spec.MaximizeBox)
        style |= WS_MAXIMIZEBOX;
    if (spec.Sizeable)
        style |= WS_THICKFRAME;
    return style;
}

SIZE TWin32Backend::OuterSize(const TWindowSpec& spec, UINT dpi)
{
    const DWORD style = StyleFor(spec), exStyle = ExStyleFor(spec);
    RECT frame{0, 0, spec.ClientWidth, spec.ClientHeight};
    // The frame at another density needs Windows 10; older systems have one density for all screens.
    using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<TAdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (dpi && adjustForDpi)
        adjustForDpi(&frame, style, FALSE, exStyle, dpi);
    else
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void TWin32Backend::Take(const IClientFrame& client, bool invalidate)
{
    // The raster is what WM_PAINT copies to the window: the damage is composed
    // into it and only the damage is painted. A new size holds no old pixel,
    // so all of it is composed.
    const TRect whole{0, 0, client.Width(), client.Height()};
    std::span<const TRect> damage = client.Damage();
    if (raster_.Width() != client.Width() || raster_.Height() != client.Height()) {
        raster_ = TPixels(client.Width(), client.Height());
        damage = std::span(&whole, 1);
    }
    for (const TRect& r : damage) {
        client.ComposeRect(r, raster_.Row(r.Top) + r.Left, raster_.Stride());
        if (invalidate && hwnd_) {
            const RECT rect{r.Left, r.Top, r.Right, r.Bottom};
            InvalidateRect(hwnd_, &rect, FALSE);
        }
    }
}

void TWin32Backend::RevealWindow(const IClientFrame& client)
{
    Take(client, false);
    if (!hwnd_)
        return;
    if (spec_.CenterOnDesktop && !positioned_) {
        // The desktop is all screens together, as the toolkit's desktop centring means it.
        // Its corner is that of the virtual screen, left of or above the main
        // screen's when another screen stands there.
        RECT window;
        GetWindowRect(hwnd_, &window);
        const TScreenRect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        const TScreenPoint at = CentredOnDesktop(desktop, window.right - window.left, window.bottom - window.top);
        SetWindowPos(hwnd_, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    positioned_ = true;
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
}

void TWin32Backend::Present(const IClientFrame& client)
{
    Take(client, true);
    if (!hwnd_)
        return;
    // Painted now rather than when the queue runs dry: the system's loop that
    // tracks a held title-bar button takes mouse messages only.
    UpdateWindow(hwnd_);
}

std::int64_t TWin32Backend::NowUs() const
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

TEvent TWin32Backend::WaitEvent()
{
    for (;;) {
        PumpMessages();
        if (!events_.empty()) {
            const TEvent event = events_.front();
            events_.pop_front();
            return event;
        }
        // Asked again each time: a message just dispatched may have run the
        // system's own loop, which stepped the loop meanwhile.
        if (loop_->Ended())
            return TEvent{};
        const std::optional<std::int64_t> deadline = loop_->NextDeadlineUs();
        HoldFinePeriod(deadline.has_value());
        DWORD timeout = INFINITE;
        if (deadline) {
            const std::int64_t left = *deadline - NowUs();
            if (left <= 0)
                return TEvent{};
            if (left <= kFinishUs + 1000) {
                // The last stretch, precisely; the timer is due the moment it
                // ends, and what came meanwhile waits for the next pass.
                for (std::int64_t rest = left; rest > 0; rest = *deadline - NowUs())
                    SleepPrecisely(rest);
                return TEvent{};
            }
            // Whole milliseconds that end the last stretch before the deadline.
            timeout = DWORD(std::min<std::int64_t>((left - kFinishUs) / 1000, 0x7FFFFFFF));
        }
        // Sleeps until a message arrives (one already waiting counts too) or the time is up.
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void TWin32Backend::SleepPrecisely(std::int64_t us)
{
    if (us <= 0)
        return;
    if (delayExecution_) {
        LARGE_INTEGER interval;
        interval.QuadPart = -us * 10;
        delayExecution_(FALSE, &interval);
    } else {
        Sleep(DWORD((us + 999) / 1000));
    }
}

void TWin32Backend::HoldFinePeriod(bool on)
{
    // A wait's timeout is kept only to the period of the system timer, 15.6 ms
    // unless a program asks for less; a 50 ms interval would then last up to
    // 62.5 ms. The period is asked for only while a timer runs, so that an idle
    // game leaves the system's power saving alone.
    if (on == finePeriod_)
        return;
    if (on)
        finePeriod_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    else {
        timeEndPeriod(1);
        finePeriod_ = false;
    }
}

void TWin32Backend::StepLoop(const TEvent& event)
{
    // A step asked for while one runs is refused by the loop itself.
    if (loop_)
        loop_->Step(event, NowUs());
}

void TWin32Backend::AttachLoop(ILoop& loop)
{
    loop_ = &loop;
    StepLoop(TEvent{});
}

void TWin32Backend::RunLoop()
{
    if (!loop_)
        throw EInvalidOperation("The loop is not attached");
    struct TDone {
        TWin32Backend& self;
        ~TDone() { self.HoldFinePeriod(false); }
    } done{*this};
    while (!loop_->Ended())
        StepLoop(WaitEvent());
}

void TWin32Backend::EnterSystemLoop()
{
    if (systemLoops_++ == 0)
        ServeSystemLoop();
}

void TWin32Backend::LeaveSystemLoop()
{
    if (systemLoops_ > 0 && --systemLoops_ == 0)
        DisarmSystemLoopTimer();
}

void TWin32Backend::ArmSystemLoopTimer(DWORD milliseconds)
{
    DisarmSystemLoopTimer();
    if (!CreateTimerQueueTimer(&systemLoopTimer_, nullptr, &SystemLoopTimerDue, hwnd_, milliseconds, 0,
                               WT_EXECUTEINTIMERTHREAD | WT_EXECUTEONLYONCE))
        systemLoopTimer_ = nullptr;
}

void TWin32Backend::DisarmSystemLoopTimer(bool wait)
{
    if (!systemLoopTimer_)
        return;
    DeleteTimerQueueTimer(nullptr, systemLoopTimer_, wait ? INVALID_HANDLE_VALUE : nullptr);
    systemLoopTimer_ = nullptr;
}

void TWin32Backend::ServeSystemLoop()
{
    DisarmSystemLoopTimer();
    while (hwnd_) {
        if (systemLoops_ == 0 || !loop_ || loop_->Stepping() || loop_->Ended())
            return;
        if (!events_.empty()) {
            // What the system's loop dispatched to us comes first, in its order.
            const TEvent event = events_.front();
            events_.pop_front();
            StepLoop(event);
            continue;
        }
        const std::optional<std::int64_t> deadline = loop_->NextDeadlineUs();
        HoldFinePeriod(deadline.has_value());
        if (!deadline)
            return;
        const std::int64_t left = *deadline - NowUs();
        if (left > kFinishUs + 1000) {
            // The timer comes back here before the deadline; the last stretch is slept then.
            ArmSystemLoopTimer(DWORD((left - kFinishUs) / 1000));
            return;
        }
        for (std::int64_t rest = left; rest > 0; rest = *deadline - NowUs())
            SleepPrecisely(rest);
        StepLoop(TEvent{});
    }
}

void TWin32Backend::SetPointerShape(TPointerShape shape)
{
    cursor_ = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(shape == TPointerShape::Hand ? IDC_HAND : IDC_ARROW));
    // Windows asks for the shape again (WM_SETCURSOR) only when the pointer
    // moves; a pointer standing over the client area gets the new one now.
    POINT at;
    if (hwnd_ && GetCursorPos(&at) && WindowFromPoint(at) == hwnd_ &&
        SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) == HTCLIENT)
        SetCursor(cursor_);
}

void TWin32Backend::ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8)
{
    const std::wstring title = Widen(titleUtf8);
    const std::wstring text = Widen(textUtf8);
    // Owned by the main window once it is visible; before (an error at the show
    // event) a box of its own, with its own taskbar button, which keeps the
    // thread's other windows disabled while it is up.
    const HWND owner = hwnd_ && IsWindowVisible(hwnd_) ? hwnd_ : nullptr;
    const UINT icon = kind == TMessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxW(owner, text.c_str(), title.c_str(), icon | MB_OK | (owner ? 0 : MB_TASKMODAL));
}

void TWin32Backend::DisposeWindow()
{
    DisarmSystemLoopTimer(true);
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
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_SYSCOMMAND: {
        // DefWindowProc runs the system's own message loop for these while the
        // button is held or the menu is open: moving by the title bar, a
        // title-bar button pressed, the system menu.
        EnterSystemLoop();
        const HWND hwnd = hwnd_;
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        LeaveSystemLoop();
        return result;
    }
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
        EnterSystemLoop();
        return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
        LeaveSystemLoop();
        return 0;
    case kServeSystemLoop:
        ServeSystemLoop();
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(lParam);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(cursor_);
            return TRUE;
        }
        break; // the frame's own pointers
    case WM_GETMINMAXINFO: {
        // The window is its frame around the whole client area at the factor:
        // at a density whose smallest title bar is wider, or whose frame does
        // not fit the screen, the system neither widens it nor cuts it down.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE frame = FrameSize(CurrentDpi());
        limits->ptMinTrackSize = {frame.cx, frame.cy};
        limits->ptMaxTrackSize.x = std::max(limits->ptMaxTrackSize.x, frame.cx);
        limits->ptMaxTrackSize.y = std::max(limits->ptMaxTrackSize.y, frame.cy);
        return 0;
    }
    case WM_KEYDOWN:
        KeyDown(wParam, lParam);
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
        TEvent changed{TEventKind::DensityChanged};
        changed.Density = Density(spec_);
        events_.push_back(changed);
        return 0;
    }
    case WM_CLOSE:
        // The application ends its loop and then destroys the window itself.
        events_.push_back({TEventKind::Close});
        return 0;
    case WM_GETOBJECT:
        if (const std::optional<LRESULT> element = automation_.Answer(wParam, lParam))
            return *element;
        break;
    case WM_DESTROY:
        automation_.Detach();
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
    // Only the part that must be painted: the damage presented, or what was uncovered.
    const RECT& want = ps.rcPaint;
    const int left = std::max<int>(want.left, 0), top = std::max<int>(want.top, 0);
    const int right = std::min<int>(want.right, raster_.Width()), bottom = std::min<int>(want.bottom, raster_.Height());
    if (left < right && top < bottom) {
        // The raster's rows are 0x00RRGGBB, as a 32-bit BI_RGB DIB lays them
        // out; the DIB is the band of rows to paint, top-down (a negative
        // height), its width the stride.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = raster_.Stride();
        info.bmiHeader.biHeight = -(bottom - top);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, left, top, right - left, bottom - top, left, 0, right - left, bottom - top, raster_.Row(top),
                      &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd_, &ps);
}

void TWin32Backend::Mouse(TEventKind kind, TMouseButton button, LPARAM lParam, bool doubleClick)
{
    // The window keeps the mouse from a left press to its release.
    if (button == TMouseButton::Left && kind == TEventKind::MouseDown)
        SetCapture(hwnd_);
    else if (button == TMouseButton::Left && kind == TEventKind::MouseUp && GetCapture() == hwnd_)
        ReleaseCapture();
    // Signed: while the mouse is captured it may lie left of or above the client area.
    events_.push_back({kind, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), button, doubleClick});
}

void TWin32Backend::MouseMove(LPARAM lParam)
{
    if (!tracking_)
        return;
    // Only where the pointer has come to matters: a motion not yet handed on is replaced.
    const TEvent moved{TEventKind::MouseMove, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!events_.empty() && events_.back().Kind == TEventKind::MouseMove)
        events_.back() = moved;
    else
        events_.push_back(moved);
}

void TWin32Backend::KeyDown(WPARAM wParam, LPARAM lParam)
{
    int key = int(wParam);
    // With Num Lock off the keypad's digits come as Insert, End, Down and so
    // on, told from the keys of their own by the extended-key bit; they are
    // the keypad's digits all the same.
    if (!(lParam & (1 << 24))) {
        static const int kKeypad[] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP,
                                      VK_PRIOR};
        for (int digit = 0; digit < 10; ++digit)
            if (key == kKeypad[digit])
                key = Vk::Numpad0 + digit;
    }
    TEvent event{TEventKind::KeyDown};
    event.Key = key;
    event.Repeat = (lParam & (1 << 30)) != 0; // the key was down before this message
    // The modifier keys as they were when this message was sent (AltGr comes as Ctrl with Alt).
    auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    event.Shift = (held(VK_SHIFT) ? ssShift : 0) | (held(VK_CONTROL) ? ssCtrl : 0) | (held(VK_MENU) ? ssAlt : 0);
    events_.push_back(event);
}

} // namespace

std::unique_ptr<IBackend> CreateBackend()
{
    return std::make_unique<TWin32Backend>();
}
