// The game's window as a UI Automation element, so that a screen reader
// (Narrator, NVDA, JAWS) follows the game.
//
// The window answers WM_GETOBJECT for the UI Automation root with a provider
// whose name is the window's caption and whose help text is the state of the
// game at this moment; what a move just did goes out as a UI Automation
// notification, each new one replacing the one not yet spoken. The state is
// the help text, not the full description: every UI Automation screen reader
// reads the help text as the element's description (NVDA where there is no
// full description), on every Windows that has UI Automation, while the full
// description came with Windows 10 1703, and NVDA before 2019 reads the two
// one after the other, so that both would say the state twice. Everything of
// UI Automation is looked up at run time in the system's
// uiautomationcore.dll, the first time it is needed: where the library or
// one of its calls is missing (the notification came with Windows 10 1709),
// that part does nothing and the game runs as it would without it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

class TAutomationProvider;

class TWindowAutomation {
public:
    TWindowAutomation() = default;
    TWindowAutomation(const TWindowAutomation&) = delete;
    TWindowAutomation& operator=(const TWindowAutomation&) = delete;
    ~TWindowAutomation();

    // The window the element stands for, and its name; before anything else.
    void Attach(HWND hwnd, std::wstring name);
    // WM_GETOBJECT: the answer for the UI Automation root, or none for any other object (DefWindowProc answers it).
    std::optional<LRESULT> Answer(WPARAM wParam, LPARAM lParam);
    // What just happened (empty: nothing to say) and the whole state now.
    void Announce(std::wstring said, std::wstring state);
    // WM_DESTROY: tells UI Automation that the element is gone and lets go of it.
    void Detach();

private:
    // The provider, made on first need; null where UI Automation is missing.
    TAutomationProvider* Provider();

    HWND hwnd_ = nullptr;
    std::wstring name_;
    std::wstring state_;
    TAutomationProvider* provider_ = nullptr; // one reference of ours
};
