// A bare SDL window as the baseline of the game's window figures: the same
// client size and the same software framebuffer, one picture presented, then
// nothing but waiting in SDL_WaitEvent until the window is closed.
//
// Usage: zarno_bare_window            shows the window and waits
//        zarno_bare_window present N  also times N presents and prints them as JSON
//        zarno_bare_window present N S  the same for a client area S times as wide and high
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The client size, the game's unless a factor is given.
int clientWidth = 633;
int clientHeight = 478;
// The colour the bare window shows, so that a screenshot can tell when it is there.
constexpr std::uint32_t kColour = 0x336699;

void CopyInto(SDL_Surface* surface, const std::vector<std::uint32_t>& raster)
{
    SDL_LockSurface(surface);
    for (int y = 0; y < clientHeight; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch,
                    raster.data() + std::size_t(y) * clientWidth, clientWidth * sizeof(std::uint32_t));
    SDL_UnlockSurface(surface);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bool timing = argc > 2 && std::strcmp(argv[1], "present") == 0;
    const int presents = timing ? std::max(1, std::atoi(argv[2])) : 0;
    const int scale = timing && argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    clientWidth *= scale;
    clientHeight *= scale;
    // The software framebuffer, as the game's backend uses it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("ZARNO bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                          clientHeight, SDL_WINDOW_HIDDEN);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "no 32-bit window surface: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    const std::vector<std::uint32_t> raster(std::size_t(clientWidth) * clientHeight,
                                            SDL_MapRGB(surface->format, (kColour >> 16) & 0xFF, (kColour >> 8) & 0xFF,
                                                       kColour & 0xFF));
    CopyInto(surface, raster);
    SDL_ShowWindow(window);
    SDL_UpdateWindowSurface(window);

    if (timing) {
        std::vector<double> times;
        for (int i = 0; i < presents; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            CopyInto(surface, raster);
            SDL_UpdateWindowSurface(window);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("{\"presents\": %d, \"present_median_ms\": %.4f}\n", presents, Median(times));
        std::fflush(stdout);
    }

    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
