// The game's window as a UI Automation element (see Win32Automation.h).
#include "platform/win32/Win32Automation.h"

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <cwchar>
#include <utility>

namespace {

// UI Automation's calls and constants as Windows' UIAutomationCoreApi.h and
// UIAutomationCore.h define them, declared here under names of our own:
// mingw-w64's uiautomationcoreapi.h (Debian 12) is C only (a parameter named
// `new`) and lacks the notification with its two enumerations, the
// provider's disconnection and the question whether any client listens; its
// uiautomationcore.h gives the provider's interface, its
// uiautomationclient.h the property ids.
constexpr LONG kUiaRootObjectId = -25;                          // UiaRootObjectId
constexpr HRESULT kElementNotAvailable = HRESULT(0x80040201);   // UIA_E_ELEMENTNOTAVAILABLE
constexpr int kNotificationKindActionCompleted = 2;            // NotificationKind_ActionCompleted
constexpr int kNotificationProcessingMostRecent = 3;           // NotificationProcessing_MostRecent
using TReturnRawElementProvider = LRESULT(WINAPI*)(HWND hwnd, WPARAM wParam, LPARAM lParam,
                                                   IRawElementProviderSimple* provider);
using THostProviderFromHwnd = HRESULT(WINAPI*)(HWND hwnd, IRawElementProviderSimple** provider);
using TRaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple* provider, int kind, int processing,
                                                  BSTR displayString, BSTR activityId);
using TDisconnectProvider = HRESULT(WINAPI*)(IRawElementProviderSimple* provider);
using TClientsAreListening = BOOL(WINAPI*)();
// The strings UI Automation takes, from oleaut32.dll, which uiautomationcore.dll loads itself.
using TSysAllocStringLen = BSTR(WINAPI*)(const OLECHAR* text, UINT length);
using TSysFreeString = void(WINAPI*)(BSTR text);
// The multithreaded apartment kept for the program's life, from ole32.dll (Windows 8 and later).
using TIncrementMtaUsage = HRESULT(WINAPI*)(CO_MTA_USAGE_COOKIE* cookie);

// The notifications of moves share one activity: a new one replaces the one not yet spoken.
constexpr wchar_t kActivity[] = L"Zarno.Move";

// A library of the system's own folder, never one of the same name lying
// beside the program (a download folder may hold anything).
HMODULE SystemLibrary(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    std::wstring path(folder, length);
    path += L'\\';
    path += name;
    return LoadLibraryW(path.c_str());
}

template <class F>
F Call(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// UI Automation's calls as this system has them, each null where it is missing.
struct TUia {
    TReturnRawElementProvider ReturnRawElementProvider = nullptr;
    THostProviderFromHwnd HostProviderFromHwnd = nullptr;
    TRaiseNotificationEvent RaiseNotificationEvent = nullptr;
    TDisconnectProvider DisconnectProvider = nullptr;
    TClientsAreListening ClientsAreListening = nullptr;
    TSysAllocStringLen SysAllocStringLen = nullptr;
    TSysFreeString SysFreeString = nullptr;

    bool Usable() const { return ReturnRawElementProvider && SysAllocStringLen && SysFreeString; }
};

// Loaded the first time the window is asked for its element or has something to say, and kept
// to the end: UI Automation's own threads may still run in it while the program ends.
const TUia& Uia()
{
    static const TUia uia = [] {
        TUia found;
        const HMODULE core = SystemLibrary(L"uiautomationcore.dll");
        if (!core)
            return found;
        found.ReturnRawElementProvider = Call<TReturnRawElementProvider>(core, "UiaReturnRawElementProvider");
        found.HostProviderFromHwnd = Call<THostProviderFromHwnd>(core, "UiaHostProviderFromHwnd");
        found.RaiseNotificationEvent = Call<TRaiseNotificationEvent>(core, "UiaRaiseNotificationEvent");
        found.DisconnectProvider = Call<TDisconnectProvider>(core, "UiaDisconnectProvider");
        found.ClientsAreListening = Call<TClientsAreListening>(core, "UiaClientsAreListening");
        const HMODULE strings = SystemLibrary(L"oleaut32.dll");
        found.SysAllocStringLen = Call<TSysAllocStringLen>(strings, "SysAllocStringLen");
        found.SysFreeString = Call<TSysFreeString>(strings, "SysFreeString");
        // UI Automation serves the provider to other processes from the
        // multithreaded apartment, on threads of its own. Wine's uiautomationcore
        // runs it on one thread that leaves the apartment when the last client
        // lets go, and that client's release, still running on an RPC thread,
        // then ends the apartment from inside the call: its teardown waits for
        // that very call to finish, holding COM's lock of registered interfaces,
        // and the next WM_GETOBJECT waits on that lock for good, the window
        // with it. Held here, the apartment never ends while the program runs
        // (where nothing of the kind happens it costs one apartment that is
        // there already whenever a client reads the window).
        if (const auto increment = Call<TIncrementMtaUsage>(SystemLibrary(L"ole32.dll"), "CoIncrementMTAUsage")) {
            CO_MTA_USAGE_COOKIE cookie = nullptr;
            increment(&cookie); // never given back: the apartment goes with the process
        }
        return found;
    }();
    return uia;
}

// A BSTR of `text` that frees itself.
class TBstr {
public:
    explicit TBstr(std::wstring_view text) : text_(Uia().SysAllocStringLen(text.data(), UINT(text.size()))) {}
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    ~TBstr()
    {
        if (text_)
            Uia().SysFreeString(text_);
    }
    BSTR Get() const { return text_; }
    BSTR Release() { return std::exchange(text_, nullptr); }

private:
    BSTR text_;
};

} // namespace

// The provider: UI Automation calls it from threads of its own as well, so
// what it reads is guarded, and its count of references is atomic.
class TAutomationProvider final : public IRawElementProviderSimple {
public:
    TAutomationProvider(HWND hwnd, std::wstring name, std::wstring state)
        : hwnd_(hwnd), name_(std::move(name)), state_(std::move(state))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(IRawElementProviderSimple))) {
            *object = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE get_ProviderOptions(enum ProviderOptions* options) override
    {
        if (!options)
            return E_POINTER;
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override
    {
        if (!pattern)
            return E_POINTER;
        *pattern = nullptr; // no control patterns: the window is read, not operated, through it
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        value->vt = VT_EMPTY; // a property of the host's (the window's), or none
        std::wstring text;
        {
            TShared shared(lock_);
            if (!hwnd_)
                return kElementNotAvailable;
            if (property == UIA_NamePropertyId)
                text = name_;
            else if (property == UIA_HelpTextPropertyId)
                text = state_;
            else
                return S_OK;
        }
        TBstr bstr(text);
        if (!bstr.Get())
            return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        value->bstrVal = bstr.Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override
    {
        if (!host)
            return E_POINTER;
        *host = nullptr;
        HWND hwnd;
        {
            TShared shared(lock_);
            hwnd = hwnd_;
        }
        // The window's own element (its frame, place and kind), under ours.
        if (hwnd && Uia().HostProviderFromHwnd)
            return Uia().HostProviderFromHwnd(hwnd, host);
        return S_OK;
    }

    void SetState(const std::wstring& state)
    {
        AcquireSRWLockExclusive(&lock_);
        state_ = state;
        ReleaseSRWLockExclusive(&lock_);
    }
    // The window is gone: from now on every question is answered so.
    void Forget()
    {
        AcquireSRWLockExclusive(&lock_);
        hwnd_ = nullptr;
        ReleaseSRWLockExclusive(&lock_);
    }

private:
    ~TAutomationProvider() = default; // by Release only

    struct TShared {
        explicit TShared(SRWLOCK& lock) : lock(lock) { AcquireSRWLockShared(&lock); }
        ~TShared() { ReleaseSRWLockShared(&lock); }
        SRWLOCK& lock;
    };

    LONG references_ = 1;
    SRWLOCK lock_ = SRWLOCK_INIT;
    HWND hwnd_;
    const std::wstring name_;
    std::wstring state_;
};

TWindowAutomation::~TWindowAutomation()
{
    Detach();
}

void TWindowAutomation::Attach(HWND hwnd, std::wstring name)
{
    hwnd_ = hwnd;
    name_ = std::move(name);
}

TAutomationProvider* TWindowAutomation::Provider()
{
    if (!provider_ && hwnd_ && Uia().Usable())
        provider_ = new TAutomationProvider(hwnd_, name_, state_);
    return provider_;
}

std::optional<LRESULT> TWindowAutomation::Answer(WPARAM wParam, LPARAM lParam)
{
    // The object's id is a DWORD in the low half of lParam.
    if (LONG(lParam) != kUiaRootObjectId || !hwnd_)
        return std::nullopt;
    TAutomationProvider* provider = Provider();
    if (!provider)
        return std::nullopt;
    return Uia().ReturnRawElementProvider(hwnd_, wParam, lParam, provider);
}

void TWindowAutomation::Announce(std::wstring said, std::wstring state)
{
    state_ = std::move(state);
    if (provider_)
        provider_->SetState(state_);
    if (said.empty() || !hwnd_)
        return;
    const TUia& uia = Uia();
    if (!uia.RaiseNotificationEvent || (uia.ClientsAreListening && !uia.ClientsAreListening()))
        return;
    TAutomationProvider* provider = Provider();
    if (!provider)
        return;
    const TBstr text(said), activity(kActivity);
    if (text.Get() && activity.Get())
        uia.RaiseNotificationEvent(provider, kNotificationKindActionCompleted, kNotificationProcessingMostRecent,
                                   text.Get(), activity.Get());
}

void TWindowAutomation::Detach()
{
    if (provider_) {
        // The library is loaded: the provider was made from it.
        const TUia& uia = Uia();
        uia.ReturnRawElementProvider(hwnd_, 0, 0, nullptr);
        if (uia.DisconnectProvider)
            uia.DisconnectProvider(provider_);
        provider_->Forget();
        provider_->Release();
        provider_ = nullptr;
    }
    hwnd_ = nullptr;
}
