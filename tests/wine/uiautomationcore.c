/* A stand-in for the system's uiautomationcore.dll, for the tests: it hears
 * what the game tells UI Automation and writes it down.
 *
 * It exports the calls the game looks up. Each writes one line, in UTF-8 and
 * fields split by tabs, to the file named by the environment variable
 * ZARNO_UIA_LOG (the stand-in's, not the game's, which reads none):
 *
 *   said <kind> <processing> <activity> <text>   UiaRaiseNotificationEvent
 *   element <options> <name> <help text>         UiaReturnRawElementProvider with a provider: its
 *                                                options and what it answers for its name and help text
 *   gone                                         UiaReturnRawElementProvider(hwnd, 0, 0, NULL)
 *   disconnect <references left>                 UiaDisconnectProvider, after letting go of the
 *                                                references it kept: the game's own are left
 *
 * Like UI Automation, it keeps a reference to each provider it was given until that is disconnected.
 */
#define COBJMACROS
#include <windows.h>
#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#define EXPORT __declspec(dllexport)

static IRawElementProviderSimple* kept[16];
static int keptCount;

static void Append(const wchar_t* line)
{
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"ZARNO_UIA_LOG", path, MAX_PATH))
        return;
    char utf8[8192];
    const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8 - 1, NULL, NULL);
    if (n <= 0)
        return;
    utf8[n - 1] = '\n';
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, utf8, (DWORD)n, &written, NULL);
    CloseHandle(file);
}

/* The provider's answer for a string property, or "<none>" / "<error>". */
static void Property(IRawElementProviderSimple* provider, PROPERTYID id, wchar_t* out, size_t size)
{
    VARIANT value;
    VariantInit(&value);
    if (FAILED(IRawElementProviderSimple_GetPropertyValue(provider, id, &value)))
        swprintf(out, size, L"<error>");
    else if (value.vt != VT_BSTR)
        swprintf(out, size, L"<none>");
    else
        swprintf(out, size, L"%ls", value.bstrVal ? value.bstrVal : L"");
    VariantClear(&value);
}

EXPORT LRESULT WINAPI UiaReturnRawElementProvider(HWND hwnd, WPARAM wParam, LPARAM lParam,
                                                  IRawElementProviderSimple* provider)
{
    (void)hwnd;
    (void)wParam;
    (void)lParam;
    if (!provider) {
        Append(L"gone");
        return 0;
    }
    IRawElementProviderSimple_AddRef(provider);
    if (keptCount < 16)
        kept[keptCount++] = provider;
    enum ProviderOptions options = 0;
    IRawElementProviderSimple_get_ProviderOptions(provider, &options);
    wchar_t name[1024], help[4096], line[6144];
    Property(provider, UIA_NamePropertyId, name, 1024);
    Property(provider, UIA_HelpTextPropertyId, help, 4096);
    swprintf(line, 6144, L"element\t%d\t%ls\t%ls", (int)options, name, help);
    Append(line);
    return 0;
}

EXPORT HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** provider)
{
    (void)hwnd;
    if (provider)
        *provider = NULL;
    return E_NOTIMPL;
}

EXPORT HRESULT WINAPI UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, int kind, int processing,
                                                BSTR displayString, BSTR activityId)
{
    if (!provider)
        return E_INVALIDARG;
    wchar_t line[6144];
    swprintf(line, 6144, L"said\t%d\t%d\t%ls\t%ls", kind, processing, activityId ? activityId : L"",
             displayString ? displayString : L"");
    Append(line);
    return S_OK;
}

EXPORT HRESULT WINAPI UiaDisconnectProvider(IRawElementProviderSimple* provider)
{
    if (!provider)
        return E_INVALIDARG;
    /* The references left once ours are given back: one more, let go at once. */
    IRawElementProviderSimple_AddRef(provider);
    for (int i = 0; i < keptCount;)
        if (kept[i] == provider) {
            IRawElementProviderSimple_Release(provider);
            kept[i] = kept[--keptCount];
        } else
            ++i;
    const ULONG left = IRawElementProviderSimple_Release(provider);
    wchar_t line[64];
    swprintf(line, 64, L"disconnect\t%lu", left);
    Append(line);
    return S_OK;
}

EXPORT BOOL WINAPI UiaClientsAreListening(void)
{
    return TRUE;
}
