/* A look at the game's windows from inside Wine, for the tests: what X cannot tell.
 *
 *   probe window <caption>   the window's styles, sizes, place and opacity
 *   probe close <caption>    asks that window to close, as its close box does
 *   probe box <caption>      the text, icon and buttons of a message box with that caption
 *   probe ok <caption>       presses OK in that message box
 *   probe key <caption> <virtual-key code> [repeat]
 *                            posts that window a key press (or its automatic repeat)
 *   probe cursor <caption>   the handle of the pointer's shape on the screen
 *   probe element <caption>  asks that window for its UI Automation element (WM_GETOBJECT), as UI Automation does
 *   probe uia <caption>      that window's name and help text as a UI Automation client reads them
 *   probe show <cursor>      a small window of its own at the screen's top left corner, titled "probe cursor",
 *                            with the system's pointer "hand" or "arrow" over it, until it is closed (or 60 s)
 *
 * Prints one "key=value" line per fact; exits 2 when no such window exists.
 */
#include <windows.h>
#include <ole2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static HWND Find(const char* caption, const char* className)
{
    wchar_t wide[256];
    MultiByteToWideChar(CP_UTF8, 0, caption, -1, wide, 256);
    wchar_t wideClass[64];
    if (className)
        MultiByteToWideChar(CP_UTF8, 0, className, -1, wideClass, 64);
    return FindWindowW(className ? wideClass : NULL, wide);
}

static void PrintUtf8(const char* key, const wchar_t* text)
{
    char utf8[4096];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    /* One line: line breaks of a message box text become spaces. */
    for (char* p = utf8; *p; ++p)
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    printf("%s=%s\n", key, utf8);
}

/* The text with its line breaks kept: a backslash as two, a line feed as \n, a carriage return as \r. */
static void PrintEscaped(const char* key, const wchar_t* text)
{
    char utf8[4096], escaped[8192];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    size_t n = 0;
    for (const char* p = utf8; *p && n + 3 < sizeof escaped; ++p) {
        if (*p == '\\' || *p == '\n' || *p == '\r') {
            escaped[n++] = '\\';
            escaped[n++] = *p == '\n' ? 'n' : *p == '\r' ? 'r' : '\\';
        } else {
            escaped[n++] = *p;
        }
    }
    escaped[n] = '\0';
    printf("%s=%s\n", key, escaped);
}

static LRESULT CALLBACK ShowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER || message == WM_CLOSE) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

/* A window whose class gives it the system's pointer of that name, for the tests to see as the screen shows it. */
static int Show(const char* name)
{
    const int hand = strcmp(name, "hand") == 0;
    if (!hand && strcmp(name, "arrow") != 0) {
        fprintf(stderr, "probe: no pointer named %s\n", name);
        return 1;
    }
    WNDCLASSW wc = {0};
    wc.lpfnWndProc = ShowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(hand ? 32649 : 32512)); /* IDC_HAND, IDC_ARROW */
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = L"ProbeCursor";
    if (!RegisterClassW(&wc))
        return 1;
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, L"ProbeCursor", L"probe cursor", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64,
                                NULL, NULL, wc.hInstance, NULL);
    if (!hwnd)
        return 1;
    SetTimer(hwnd, 1, 60000, NULL);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

static int Window(HWND hwnd)
{
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    const ULONG_PTR classStyle = GetClassLongPtrW(hwnd, GCL_STYLE);
    printf("caption_bar=%d\n", (style & WS_CAPTION) == WS_CAPTION);
    printf("system_menu=%d\n", (style & WS_SYSMENU) != 0);
    printf("thick_frame=%d\n", (style & WS_THICKFRAME) != 0);
    printf("minimize_box=%d\n", (style & WS_MINIMIZEBOX) != 0);
    printf("maximize_box=%d\n", (style & WS_MAXIMIZEBOX) != 0);
    printf("visible=%d\n", (style & WS_VISIBLE) != 0);
    printf("layered=%d\n", (exStyle & WS_EX_LAYERED) != 0);
    printf("double_clicks=%d\n", (classStyle & CS_DBLCLKS) != 0);

    BYTE alpha = 0;
    DWORD flags = 0;
    COLORREF key = 0;
    if (GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags))
        printf("alpha=%u\nalpha_flag=%d\ncolor_key_flag=%d\n", alpha, (flags & LWA_ALPHA) != 0,
               (flags & LWA_COLORKEY) != 0);

    RECT client, window;
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    POINT origin = {0, 0};
    ClientToScreen(hwnd, &origin);
    printf("client_size=%ldx%ld\n", client.right - client.left, client.bottom - client.top);
    printf("window_rect=%ld,%ld,%ld,%ld\n", window.left, window.top, window.right, window.bottom);
    printf("client_origin=%ld,%ld\n", origin.x, origin.y);
    printf("desktop_origin=%d,%d\n", GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN));
    printf("desktop_size=%dx%d\n", GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));

    wchar_t text[256];
    GetWindowTextW(hwnd, text, 256);
    PrintUtf8("caption", text);
    return 0;
}

static int Box(HWND hwnd)
{
    wchar_t text[2048];
    /* The message box's text is the static control 0xFFFF; its icon a static
       control too, 0x14 on Windows and 0x440 in Wine's dialog template. */
    GetDlgItemTextW(hwnd, 0xFFFF, text, 2048);
    PrintUtf8("text", text);
    PrintEscaped("text_escaped", text);
    HWND iconControl = GetDlgItem(hwnd, 0x14);
    if (!iconControl)
        iconControl = GetDlgItem(hwnd, 0x440);
    HICON icon = iconControl ? (HICON)SendMessageW(iconControl, STM_GETICON, 0, 0) : NULL;
    printf("icon=%d\n", icon != NULL);
    if (iconControl) {
        /* Where the icon lies inside the box's window, for a look at its colours. */
        RECT box, at;
        GetWindowRect(hwnd, &box);
        GetWindowRect(iconControl, &at);
        printf("icon_rect=%ld,%ld,%ld,%ld\n", at.left - box.left, at.top - box.top, at.right - box.left,
               at.bottom - box.top);
    }
    printf("ok_button=%d\n", GetDlgItem(hwnd, IDOK) != NULL);
    printf("cancel_button=%d\n", GetDlgItem(hwnd, IDCANCEL) != NULL && IsWindowVisible(GetDlgItem(hwnd, IDCANCEL)));
    HWND owner = GetWindow(hwnd, GW_OWNER);
    GetWindowTextW(owner, text, 256);
    PrintUtf8("owner", owner ? text : L"");
    return 0;
}

static int Key(HWND hwnd, const char* code, int repeat)
{
    const UINT vk = (UINT)strtoul(code, NULL, 0);
    /* As the keyboard sends it: one press, the key's scan code, and bit 30
       set when the key was down before (an automatic repeat). */
    const LPARAM lParam = 1 | ((LPARAM)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16) | (repeat ? (LPARAM)1 << 30 : 0);
    PostMessageW(hwnd, WM_KEYDOWN, vk, lParam);
    return 0;
}

/* UI Automation's root object id (uiautomationcoreapi.h). */
#define ROOT_OBJECT_ID (-25)

static int Element(HWND hwnd)
{
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutW(hwnd, WM_GETOBJECT, 0, (LPARAM)ROOT_OBJECT_ID, SMTO_ABORTIFHUNG, 5000,
                                             &answer);
    printf("answered=%d\n", sent != 0);
    return 0;
}

/* The client calls of uiautomationcore.dll, looked up: mingw-w64 has no import library for it. */
typedef HRESULT(WINAPI* NodeFromHandle)(HWND, void**);
typedef HRESULT(WINAPI* GetPropertyValue)(void*, int, VARIANT*);
typedef BOOL(WINAPI* NodeRelease)(void*);

static void PrintProperty(GetPropertyValue get, void* node, const char* key, int id)
{
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = get(node, id, &value);
    if (FAILED(result))
        printf("%s_error=0x%08lx\n", key, (unsigned long)result);
    else if (value.vt == VT_BSTR)
        PrintUtf8(key, value.bstrVal ? value.bstrVal : L"");
    else
        printf("%s_type=%d\n", key, (int)value.vt);
    VariantClear(&value);
}

static int Uia(HWND hwnd)
{
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    /* The system's, by its path: never a stand-in of the tests lying beside the probe. */
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH - 24);
    HMODULE core = NULL;
    if (length && length < MAX_PATH - 24) {
        wcscat(path, L"\\uiautomationcore.dll");
        core = LoadLibraryW(path);
    }
    /* Through a function pointer of no arguments, which any function pointer converts to and from. */
    typedef void (*Any)(void);
    NodeFromHandle fromHandle = core ? (NodeFromHandle)(Any)GetProcAddress(core, "UiaNodeFromHandle") : NULL;
    GetPropertyValue get = core ? (GetPropertyValue)(Any)GetProcAddress(core, "UiaGetPropertyValue") : NULL;
    NodeRelease release = core ? (NodeRelease)(Any)GetProcAddress(core, "UiaNodeRelease") : NULL;
    printf("client=%d\n", fromHandle && get && release);
    if (!fromHandle || !get || !release)
        return 0;
    void* node = NULL;
    const HRESULT result = fromHandle(hwnd, &node);
    printf("node=%d\n", SUCCEEDED(result) && node);
    if (SUCCEEDED(result) && node) {
        PrintProperty(get, node, "name", 30005);      /* UIA_NamePropertyId */
        PrintProperty(get, node, "help_text", 30013); /* UIA_HelpTextPropertyId */
        release(node);
    }
    CoUninitialize();
    return 0;
}

static int Cursor(void)
{
    /* The handle of the pointer's shape as Windows has it now. Wine keeps a
       cursor's pictures in the process that loaded it, so another process can
       neither look at them nor match the handle with a LoadCursor of its own:
       the handle only tells one shape from another. */
    CURSORINFO info;
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) {
        printf("cursor=unknown\n");
        return 1;
    }
    printf("cursor=%p\n", (void*)info.hCursor);
    printf("cursor_shown=%d\n", (info.flags & CURSOR_SHOWING) != 0);
    return 0;
}

int main(int argc, char** argv)
{
    const int isKey = argc >= 2 && strcmp(argv[1], "key") == 0;
    if (isKey ? argc != 4 && argc != 5 : argc != 3) {
        fprintf(stderr, "usage: probe window|close|box|ok|move|cursor|element|uia <caption>, probe show hand|arrow, probe key <caption> <code> [repeat]\n");
        return 1;
    }
    const char* what = argv[1];
    if (strcmp(what, "show") == 0)
        return Show(argv[2]);
    const int isBox = strcmp(what, "box") == 0 || strcmp(what, "ok") == 0 || strcmp(what, "move") == 0;
    HWND hwnd = Find(argv[2], isBox ? "#32770" : NULL);
    if (!hwnd) {
        printf("found=0\n");
        return 2;
    }
    printf("found=1\n");
    if (strcmp(what, "window") == 0)
        return Window(hwnd);
    if (strcmp(what, "close") == 0) {
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (strcmp(what, "box") == 0)
        return Box(hwnd);
    if (isKey)
        return Key(hwnd, argv[3], argc == 5 && strcmp(argv[4], "repeat") == 0);
    if (strcmp(what, "cursor") == 0)
        return Cursor();
    if (strcmp(what, "element") == 0)
        return Element(hwnd);
    if (strcmp(what, "uia") == 0)
        return Uia(hwnd);
    if (strcmp(what, "move") == 0) {
        // The box to the screen's top left corner, as a player drags it off what it covers.
        return SetWindowPos(hwnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
    }
    if (strcmp(what, "ok") == 0) {
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, IDOK));
        return 0;
    }
    fprintf(stderr, "probe: unknown question %s\n", what);
    return 1;
}
