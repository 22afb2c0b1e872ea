// The reference of the compositor's cost for a crossing: a throw-away
// Wayland client on plain wl_shm, which presents the rectangles a crossing
// of the game changes, tick by tick, and nothing else. Two shared-memory
// buffers of the window's pixel size, wl_surface.set_buffer_scale at the
// factor, wl_surface.damage_buffer of each changed rectangle only, and a frame
// callback so that it never sends faster than the compositor shows (what
// falls due meanwhile goes with the next frame). The window floats at a fixed
// size (minimum = maximum) with the compositor's decorations, as the game's.
//
// Usage: zarno_shm_reference WIDTH HEIGHT SCALE SCRIPT
//   WIDTH x HEIGHT the buffer's pixels, SCALE its buffer scale; SCRIPT the
//   crossing's commits, one a line: its time in microseconds from the first,
//   then its rectangles as x,y,w,h in buffer pixels. Prints "ready" once its
//   first frame is shown; each line on standard input plays the crossing
//   once, and "done" is printed after its last frame was shown.
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct TRect {
    int X, Y, W, H;
};

struct TCommit {
    std::int64_t AtUs;
    std::vector<TRect> Rects;
};

struct TBuffer {
    wl_buffer* Buffer = nullptr;
    std::uint32_t* Pixels = nullptr;
    bool Busy = false;
    std::vector<TRect> Stale; // changed since it was last drawn into
};

struct TClient {
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* WmBase = nullptr;
    zxdg_decoration_manager_v1* Decorations = nullptr;
    wl_surface* Surface = nullptr;
    bool Configured = false;
    wl_callback* Frame = nullptr;
    bool Shown = false; // the first frame's callback has come
    TBuffer Buffers[2];
    int Front = -1;
    int Width = 0, Height = 0, Scale = 1;
    std::vector<TRect> Pending;
    std::uint32_t Colour = 0x204060;
};

std::int64_t NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Fill(TBuffer& buffer, const TClient& c, const TRect& r, std::uint32_t colour)
{
    for (int y = r.Y; y < r.Y + r.H; ++y)
        std::fill(buffer.Pixels + std::ptrdiff_t(y) * c.Width + r.X, buffer.Pixels + std::ptrdiff_t(y) * c.Width + r.X + r.W,
                  colour);
}

void Send(TClient& c);

const wl_callback_listener frameListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
        auto* c = static_cast<TClient*>(data);
        wl_callback_destroy(callback);
        c->Frame = nullptr;
        c->Shown = true;
        Send(*c);
    },
};

void Send(TClient& c)
{
    if (c.Pending.empty() || c.Frame)
        return;
    // The buffer the compositor is not showing, brought up to date with the newest, then the change drawn into it.
    int target = c.Front == 0 ? 1 : 0;
    if (c.Buffers[target].Busy && !c.Buffers[1 - target].Busy)
        target = 1 - target;
    TBuffer& buffer = c.Buffers[target];
    if (c.Front >= 0 && c.Front != target)
        for (const TRect& r : buffer.Stale)
            for (int y = r.Y; y < r.Y + r.H; ++y)
                std::memcpy(buffer.Pixels + std::ptrdiff_t(y) * c.Width + r.X,
                            c.Buffers[c.Front].Pixels + std::ptrdiff_t(y) * c.Width + r.X, std::size_t(r.W) * 4);
    buffer.Stale.clear();
    c.Colour = (c.Colour * 1103515245u + 12345u) & 0xffffff;
    for (const TRect& r : c.Pending) {
        Fill(buffer, c, r, c.Colour);
        c.Buffers[1 - target].Stale.push_back(r);
    }
    wl_surface_set_buffer_scale(c.Surface, c.Scale);
    wl_surface_attach(c.Surface, buffer.Buffer, 0, 0);
    for (const TRect& r : c.Pending)
        wl_surface_damage_buffer(c.Surface, r.X, r.Y, r.W, r.H);
    c.Frame = wl_surface_frame(c.Surface);
    wl_callback_add_listener(c.Frame, &frameListener, &c);
    wl_surface_commit(c.Surface);
    buffer.Busy = true;
    c.Front = target;
    c.Pending.clear();
}

std::vector<TCommit> ReadScript(const char* path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    std::vector<TCommit> commits;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TCommit commit{};
        if (!(fields >> commit.AtUs))
            continue;
        std::string rect;
        while (fields >> rect) {
            TRect r{};
            if (std::sscanf(rect.c_str(), "%d,%d,%d,%d", &r.X, &r.Y, &r.W, &r.H) == 4)
                commit.Rects.push_back(r);
        }
        commits.push_back(commit);
    }
    return commits;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT SCALE SCRIPT\n", argv[0]);
        return 2;
    }
    TClient c;
    c.Width = std::atoi(argv[1]);
    c.Height = std::atoi(argv[2]);
    c.Scale = std::max(1, std::atoi(argv[3]));
    const std::vector<TCommit> script = ReadScript(argv[4]);

    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no Wayland compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            auto* c = static_cast<TClient*>(data);
            const std::string what(interface);
            if (what == wl_compositor_interface.name)
                c->Compositor = static_cast<wl_compositor*>(
                    wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
            else if (what == wl_shm_interface.name)
                c->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            else if (what == xdg_wm_base_interface.name)
                c->WmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            else if (what == zxdg_decoration_manager_v1_interface.name)
                c->Decorations = static_cast<zxdg_decoration_manager_v1*>(
                    wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &registryListener, &c);
    wl_display_roundtrip(display);
    if (!c.Compositor || !c.Shm || !c.WmBase) {
        std::fprintf(stderr, "the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    static const xdg_wm_base_listener pong = {[](void*, xdg_wm_base* base, std::uint32_t serial) {
        xdg_wm_base_pong(base, serial);
    }};
    xdg_wm_base_add_listener(c.WmBase, &pong, nullptr);

    c.Surface = wl_compositor_create_surface(c.Compositor);
    xdg_surface* shell = xdg_wm_base_get_xdg_surface(c.WmBase, c.Surface);
    static const xdg_surface_listener configure = {[](void* data, xdg_surface* surface, std::uint32_t serial) {
        xdg_surface_ack_configure(surface, serial);
        static_cast<TClient*>(data)->Configured = true;
    }};
    xdg_surface_add_listener(shell, &configure, &c);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell);
    xdg_toplevel_set_title(toplevel, "shm reference");
    const int logicalWidth = c.Width / c.Scale, logicalHeight = c.Height / c.Scale;
    xdg_toplevel_set_min_size(toplevel, logicalWidth, logicalHeight);
    xdg_toplevel_set_max_size(toplevel, logicalWidth, logicalHeight);
    if (c.Decorations)
        zxdg_toplevel_decoration_v1_set_mode(zxdg_decoration_manager_v1_get_toplevel_decoration(c.Decorations, toplevel),
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    wl_surface_commit(c.Surface);
    while (!c.Configured && wl_display_dispatch(display) >= 0) {
    }

    // The two buffers in one pool.
    const std::size_t one = std::size_t(c.Width) * std::size_t(c.Height) * 4;
    const int fd = memfd_create("zarno-shm-reference", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(2 * one)) != 0) {
        std::perror("memfd");
        return 1;
    }
    void* data = mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    wl_shm_pool* pool = wl_shm_create_pool(c.Shm, fd, int(2 * one));
    close(fd);
    static const wl_buffer_listener release = {[](void* data, wl_buffer*) { static_cast<TBuffer*>(data)->Busy = false; }};
    for (int i = 0; i < 2; ++i) {
        c.Buffers[i].Buffer =
            wl_shm_pool_create_buffer(pool, int(i * one), c.Width, c.Height, c.Width * 4, WL_SHM_FORMAT_XRGB8888);
        c.Buffers[i].Pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(data) + i * one);
        wl_buffer_add_listener(c.Buffers[i].Buffer, &release, &c.Buffers[i]);
    }
    // The first frame: all of it.
    c.Pending.push_back(TRect{0, 0, c.Width, c.Height});
    Send(c);
    wl_display_flush(display);
    while (!c.Shown && wl_display_dispatch(display) >= 0) {
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Each line on standard input: the crossing once, at its own pace.
    std::size_t next = script.size();
    std::int64_t startUs = 0;
    bool stdinOpen = true;
    for (;;) {
        const bool playing = next < script.size();
        if (!playing && !stdinOpen)
            break;
        if (playing && NowUs() - startUs >= script[next].AtUs) {
            c.Pending.insert(c.Pending.end(), script[next].Rects.begin(), script[next].Rects.end());
            ++next;
            Send(c);
            continue;
        }
        if (!playing && startUs && c.Pending.empty() && !c.Frame) {
            std::printf("done\n");
            std::fflush(stdout);
            startUs = 0;
        }
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, short(stdinOpen && !playing ? POLLIN : 0), 0}};
        int timeout = -1;
        if (playing)
            timeout = int(std::max<std::int64_t>(0, (script[next].AtUs - (NowUs() - startUs) + 999) / 1000));
        else if (startUs)
            timeout = 1000; // the last frame's callback is on its way
        const int ready = poll(fds, 2, timeout);
        if (ready > 0 && (fds[0].revents & POLLIN))
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        if (wl_display_dispatch_pending(display) < 0)
            return 1;
        if (ready > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin)) {
                stdinOpen = false;
                continue;
            }
            next = 0;
            startUs = NowUs();
        }
    }
    wl_display_disconnect(display);
    return 0;
}
