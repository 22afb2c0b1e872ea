// The SDL backend's message boxes: zenity, or SDL's own box.
#include "platform/sdl/Boxes.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The margin the box leaves on each side of a screen too narrow for it.
constexpr int kScreenMargin = 16;

// SDL's box sets its text in the X server's core font of 12 points, no
// character of which is wider than this many screen pixels, and adds this
// much around the text.
constexpr int kSdlBoxGlyphWidth = 9;
constexpr int kSdlBoxFrame = 48;
// Lines much longer than this read badly, however wide the screen.
constexpr int kSdlBoxLongestLine = 80;

// The X11 window of the game's window, as zenity takes it for the window its
// box belongs to (--attach); none under another window system.
std::string X11WindowOf(SDL_Window* window)
{
    if (!window)
        return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

enum class TShown { Yes, NotStarted };

// Runs zenity with the title and text as its arguments, with no shell in
// between, and waits for it to end. It is given no width: its label wraps at
// about sixty characters of the desktop's face, at the desktop's density, and
// a width given to it is taken as the text's width, unwrapped up to the
// screen's. Its own messages (GTK's warnings) go nowhere: the game's standard error is for the game's words.
TShown ShowWithZenity(TMessageKind kind, const std::string& title, const std::string& text, SDL_Window* parent)
{
    const std::string owner = X11WindowOf(parent);
    std::vector<const char*> args{"zenity", kind == TMessageKind::Error ? "--error" : "--info",
                                  "--title", title.c_str(), "--text", text.c_str(), "--no-markup"};
    if (!owner.empty()) {
        args.push_back("--attach");
        args.push_back(owner.c_str());
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t files;
    if (posix_spawn_file_actions_init(&files) != 0)
        return TShown::NotStarted;
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "zenity", &files, nullptr, const_cast<char* const*>(args.data()), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return TShown::NotStarted;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return TShown::Yes; // it ran; its end went elsewhere
    // OK (0) or the box closed otherwise (1); anything else is zenity failing
    // before it showed a box (its own error, 255, or a crash).
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? TShown::Yes : TShown::NotStarted;
}

} // namespace

std::string BrokenIntoLines(std::string_view text, int columns)
{
    columns = std::max(columns, 1);
    std::string out;
    int lineLength = 0; // code points on the line being written
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            out += '\n';
            lineLength = 0;
            ++at;
            continue;
        }
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = at;
        int length = 0;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') {
            // Only the first byte of each UTF-8 sequence counts.
            if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
                ++length;
            ++end;
        }
        if (lineLength > 0 && lineLength + 1 + length > columns) {
            out += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            out += ' ';
            ++lineLength;
        }
        out.append(text.substr(at, end - at));
        lineLength += length;
        at = end;
    }
    return out;
}

void ShowBox(TMessageKind kind, const std::string& title, const std::string& text, SDL_Window* parent,
             const TBoxScreen& screen)
{
    if (ShowWithZenity(kind, title, text, parent) == TShown::Yes)
        return;
    int columns = kSdlBoxLongestLine;
    if (screen.UsableWidth > 0)
        columns = std::min(columns, (screen.UsableWidth - 2 * kScreenMargin - kSdlBoxFrame) / kSdlBoxGlyphWidth);
    const std::string lines = BrokenIntoLines(text, columns);
    const Uint32 icon = kind == TMessageKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // Given no parent: SDL centres a box on its parent by the parent's
    // position twice over, which puts it partly off a small screen; without
    // one it is centred on the screen.
    if (SDL_ShowSimpleMessageBox(icon, title.c_str(), lines.c_str(), nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

void DropInputSentDuringBox()
{
    // Everything the window system has sent comes into SDL's queue first.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYDOWN);
    // The window system's own copies of them, which the screen reader would be offered.
    SDL_FlushEvents(SDL_SYSWMEVENT, SDL_SYSWMEVENT);
    SDL_FlushEvents(SDL_TEXTEDITING, SDL_TEXTINPUT);
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    SDL_FlushEvents(SDL_FINGERDOWN, SDL_FINGERMOTION);
}
