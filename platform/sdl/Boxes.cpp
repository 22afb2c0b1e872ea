// The SDL backend's message boxes: zenity, or SDL's own box.
#include "platform/sdl/Boxes.h"

#include "platform/sdl/X11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// While a box is up the program's thread waits for it, as the system's
// modal box holds a Windows program's thread: the game stands still, and
// what reaches the window is dropped once the box has closed. Beside it, the
// box's watch serves what cannot wait: what the window system uncovers of the
// game's window is painted again from its last frame (TX11Repainter), and a
// request to end (SIGTERM at a logout, SIGINT) ends the box's process at
// once, so that the program's thread goes on to end the game.
//
// The watch's thread hears of both through one pipe, in notes of a fixed
// size (a pipe writes them whole): the signal's handler and the box's
// process write into it, and neither may do more than write.
struct TNote {
    char Kind; // 'e': ending asked for; 'p': the box's process, Pid; 'q': the box has closed
    pid_t Pid;
};

constexpr int kEndingSignals[] = {SIGTERM, SIGINT};

// What the signal's handler and the box's own copy of the program see: the
// pipe's end to write to, the signal that asked for the end, and the
// signals' actions before the box (SDL's, which turn them into its quit event).
int gNotes = -1;
std::atomic<int> gEndingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set by a signal's handler");
struct sigaction gActionsBefore[std::size(kEndingSignals)];
bool gHandled[std::size(kEndingSignals)] = {};
// Set while SDL's own box is made: SDL shows it from a copy of the program
// (fork) that the program's thread makes, and no other thread's copy is the box.
std::atomic<bool> gForkIsBox{false};
pthread_t gBoxThread;

void Note(const TNote& note)
{
    // Nothing to do when the pipe is full: the watch has notes to read already.
    if (gNotes >= 0 && write(gNotes, &note, sizeof note) < 0)
        return;
}

void NoteEnding(int signal)
{
    const int saved = errno;
    gEndingSignal = signal;
    Note(TNote{'e', 0});
    errno = saved;
}

// In the copy of the program that SDL's box runs in: the signals act as they
// did before the box, the copy says who it is and ends with the program.
void InCopyOfProgram()
{
    if (!gForkIsBox.load() || !pthread_equal(pthread_self(), gBoxThread))
        return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (gHandled[i])
            sigaction(kEndingSignals[i], &gActionsBefore[i], nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Note(TNote{'p', getpid()});
    close(gNotes);
    gNotes = -1;
}

class TBoxWatch {
public:
    // `parent`: the game's window, painted again while the box is up; none before it shows.
    explicit TBoxWatch(SDL_Window* parent)
    {
        std::fill(std::begin(gHandled), std::end(gHandled), false);
        gBoxThread = pthread_self();
        if (pipe2(notes_, O_CLOEXEC | O_NONBLOCK) != 0) {
            notes_[0] = notes_[1] = -1;
            return;
        }
        static std::once_flag forks;
        std::call_once(forks, [] { pthread_atfork(nullptr, nullptr, InCopyOfProgram); });
        gEndingSignal = 0;
        gNotes = notes_[1];
        repainter_ = TX11Repainter::For(parent);
        try {
            thread_ = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            return; // no watch: the box is waited for as it is
        }
        // Caught without SA_RESTART, so that a wait for the box's end is interrupted.
        struct sigaction noting = {};
        noting.sa_handler = NoteEnding;
        sigemptyset(&noting.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], nullptr, &gActionsBefore[i]);
            // An ignored signal stays ignored.
            gHandled[i] = gActionsBefore[i].sa_handler != SIG_IGN;
            if (gHandled[i])
                sigaction(kEndingSignals[i], &noting, nullptr);
        }
    }

    ~TBoxWatch()
    {
        if (notes_[1] < 0)
            return;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            if (gHandled[i])
                sigaction(kEndingSignals[i], &gActionsBefore[i], nullptr);
        if (thread_.joinable()) {
            Note(TNote{'q', 0});
            thread_.join();
        }
        gNotes = -1;
        close(notes_[0]);
        close(notes_[1]);
        // The end asked for during the box, handed on as it would have come
        // without it: SDL's quit event, which ends the game.
        if (const int signal = gEndingSignal.exchange(0))
            raise(signal);
    }

    TBoxWatch(const TBoxWatch&) = delete;
    TBoxWatch& operator=(const TBoxWatch&) = delete;

    // The box's process, ended when the end is asked for.
    void Watch(pid_t box) { Note(TNote{'p', box}); }
    // Whether the end was asked for while the box was up.
    bool Ending() const { return gEndingSignal != 0; }

private:
    void Serve()
    {
        // Each box process by its pidfd (Linux 5.3), which names that process
        // however long ago it ended (its id may be taken again once it is
        // reaped); called by number, as glibc 2.36's header for them is not C++'s.
        std::vector<int> boxes;
        bool ending = false, closed = false;
        int connection = repainter_ ? repainter_->Descriptor() : -1;
        while (!closed) {
            pollfd watched[2] = {{notes_[0], POLLIN, 0}, {connection, POLLIN, 0}};
            if (poll(watched, connection >= 0 ? 2 : 1, -1) < 0)
                continue; // a signal: its note is in the pipe
            if (watched[1].revents & (POLLERR | POLLHUP | POLLNVAL))
                connection = -1; // the X server has gone: the program's thread hears of it
            else if (watched[1].revents & POLLIN)
                repainter_->Serve();
            TNote note;
            while (read(notes_[0], &note, sizeof note) == ssize_t(sizeof note)) {
                if (note.Kind == 'q')
                    closed = true;
                else if (note.Kind == 'e')
                    ending = true;
                else if (note.Kind == 'p')
                    if (const int box = int(syscall(SYS_pidfd_open, note.Pid, 0)); box >= 0)
                        boxes.push_back(box);
            }
            if (ending) {
                // A box holds nothing to keep: ended at once, its window with
                // it. SDL, its box ended, tries its next kind of box, each in a
                // process of its own: those are ended as they come.
                for (const int box : boxes) {
                    syscall(SYS_pidfd_send_signal, box, SIGKILL, nullptr, 0);
                    close(box);
                }
                boxes.clear();
            }
        }
        for (const int box : boxes)
            close(box);
    }

    int notes_[2] = {-1, -1};
    std::unique_ptr<TX11Repainter> repainter_;
    std::thread thread_;
};

enum class TShown { Yes, NotStarted };

// Runs zenity with the title and text as its arguments, with no shell in
// between, and waits for it to end. It is given no width: its label wraps at
// about sixty characters of the desktop's face, at the desktop's density, and
// a width given to it is taken as the text's width, unwrapped up to the
// screen's. Its own messages (GTK's warnings) go nowhere: the game's standard error is for the game's words.
TShown ShowWithZenity(TMessageKind kind, const std::string& title, const std::string& text, SDL_Window* parent,
                      TBoxWatch& watch)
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
    watch.Watch(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return TShown::Yes; // it ran; its end went elsewhere
    // Ended with the game: shown, and no other box in its place.
    if (watch.Ending())
        return TShown::Yes;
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
    TBoxWatch watch(parent);
    if (ShowWithZenity(kind, title, text, parent, watch) == TShown::Yes || watch.Ending())
        return;
    int columns = kSdlBoxLongestLine;
    if (screen.UsableWidth > 0)
        columns = std::min(columns, (screen.UsableWidth - 2 * kScreenMargin - kSdlBoxFrame) / kSdlBoxGlyphWidth);
    const std::string lines = BrokenIntoLines(text, columns);
    const Uint32 icon = kind == TMessageKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // Given no parent: SDL centres a box on its parent by the parent's
    // position twice over, which puts it partly off a small screen; without
    // one it is centred on the screen.
    gForkIsBox = true;
    const int shown = SDL_ShowSimpleMessageBox(icon, title.c_str(), lines.c_str(), nullptr);
    gForkIsBox = false;
    // A box ended with the game was shown.
    if (shown != 0 && !watch.Ending())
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
