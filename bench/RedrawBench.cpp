// Repainting the scene against the physical floor (one copy of the frame) and against SDL's own blitter.
//
// Every figure here is read as a ratio to BM_Floor_FrameCopy of the same run;
// run.sh takes the medians of the repetitions and prints the ratios.
#include "bench/BenchGame.h"
#include "tests/TestData.h"

#include "platform/raster/Graphics.h"
#include "model/Breh.h"
#include "model/Lodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * sizeof(std::uint32_t);

struct AlignedFree {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t[], AlignedFree>;

AlignedBuffer AlignedFrame(std::uint8_t fill)
{
    AlignedBuffer buffer(static_cast<std::uint8_t*>(::operator new[](kFrameBytes, std::align_val_t(64))));
    std::memset(buffer.get(), fill, kFrameBytes);
    return buffer;
}

// The physical floor: the whole 32-bit frame copied once between 64-byte aligned buffers.
void BM_Floor_FrameCopy(benchmark::State& state)
{
    AlignedBuffer from = AlignedFrame(0x5A);
    AlignedBuffer to = AlignedFrame(0);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), kFrameBytes);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrameBytes));
}

// The same floor for the frame at a factor (the argument): s x s times the bytes.
void BM_Floor_FrameCopyAt(benchmark::State& state)
{
    const std::size_t bytes = kFrameBytes * std::size_t(state.range(0) * state.range(0));
    AlignedBuffer from(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t(64))));
    AlignedBuffer to(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t(64))));
    std::memset(from.get(), 0x5A, bytes);
    std::memset(to.get(), 0, bytes);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), bytes);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// The first picture of a game painted whole: the background, the boat docked
// at the right bank, the wolf, the goat and the cabbage, and the boat again.
// (A repaint of an unchanged scene now paints nothing, so the whole canvas is
// painted again from its drawings, as a density change paints it.)
void BM_Redraw_Standard(benchmark::State& state)
{
    TBenchGame game;
    TZarno& scene = game.Scene();
    for (auto _ : state) {
        scene.Redraw();
        game.RepaintWhole();
        benchmark::ClobberMemory();
    }
}

// A frame of the crossing that leaves the goat with the cabbage, after its
// second tick: the tick's repaint, then the message line over it.
void BM_Redraw_CrossingWithMessage(benchmark::State& state)
{
    TBenchGame game;
    try {
        game.ToGoatEatsCabbage();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    TZarno& scene = game.Scene();
    for (auto _ : state) {
        scene.Redraw();
        DrawEatenMessage(scene);
        game.RepaintWhole();
        benchmark::ClobberMemory();
    }
    if (game.MessagePixels() == 0)
        state.SkipWithError("the message was not drawn");
}

// A frame of that crossing at a factor (the argument) as the window gets it:
// the boat steps on, the scene repaints with the message, the canvas paints
// what changed, and the frame's damage is composed into the client area's
// buffer. Read against BM_Floor_FrameCopyAt of the same factor.
void BM_CrossingFrameAt(benchmark::State& state)
{
    const int scale = int(state.range(0));
    TBenchGame game(scale);
    try {
        game.ToGoatEatsCabbage();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    TPixels client(633 * scale, 478 * scale);
    std::int64_t composed = 0;
    for (auto _ : state) {
        composed += game.CrossingFrame(client);
        benchmark::ClobberMemory();
    }
    if (game.MessagePixels() == 0)
        state.SkipWithError("the message was not drawn");
    state.counters["composed_share"] =
        double(composed) / double(state.iterations()) / (double(client.Width()) * client.Height());
}

// The same frame at a factor (the argument) in a game started after the
// boat was sent past the canvas's left edge: the canvas keeps no more than
// it kept before, so the frame costs what BM_CrossingFrameAt does.
void BM_CrossingFrameAfterTheEdgeAt(benchmark::State& state)
{
    const int scale = int(state.range(0));
    TBenchGame game(scale);
    try {
        game.PastTheLeftEdgeAndANewGame();
        game.ToGoatEatsCabbage();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    TPixels client(633 * scale, 478 * scale);
    for (auto _ : state) {
        game.CrossingFrame(client);
        benchmark::ClobberMemory();
    }
    state.counters["kept"] = double(game.Canvas().KeptDrawings());
}

// A repaint and its present at a factor (the argument): the first picture
// drawn on the canvas, then the whole client area composed row by row as a
// backend presents it (the headless backend keeps it as the screen).
void BM_RedrawPresent(benchmark::State& state)
{
    const int scale = int(state.range(0));
    TBenchGame game(scale);
    TZarno& scene = game.Scene();
    TPixels client;
    for (auto _ : state) {
        scene.Redraw();
        game.RepaintWhole();
        Form1->PaintClient(client);
        benchmark::ClobberMemory();
    }
    if (client.Width() != 633 * scale)
        state.SkipWithError("the client area is not at the factor");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * client.Width() * client.Height() * 4);
}

// Its two halves on their own: the repaint of the canvas, and the client area's composition.
void BM_RedrawAt(benchmark::State& state)
{
    TBenchGame game(int(state.range(0)));
    TZarno& scene = game.Scene();
    for (auto _ : state) {
        scene.Redraw();
        game.RepaintWhole();
        benchmark::ClobberMemory();
    }
}

void BM_PresentAt(benchmark::State& state)
{
    TBenchGame game(int(state.range(0)));
    TPixels client;
    for (auto _ : state) {
        Form1->PaintClient(client);
        benchmark::ClobberMemory();
    }
}

// The two parts of that frame on their own, to see where the time goes.
void BM_Part_Background(benchmark::State& state)
{
    TBenchGame game;
    TBitmap background;
    background.LoadFromResourceName("pozadie");
    TCanvas& canvas = game.Canvas();
    for (auto _ : state) {
        canvas.Draw(1, 1, background);
        game.RepaintWhole();
        benchmark::ClobberMemory();
    }
}

// The banks and the boat of the first picture drawn over a canvas that stays in the cache.
void BM_Part_Sprites(benchmark::State& state)
{
    TBenchGame game;
    TZarno& scene = game.Scene();
    for (auto _ : state) {
        scene.GetPravyBreh()->Draw(scene);
        scene.GetLavyBreh()->Draw(scene);
        scene.GetLodka()->Draw(scene);
        game.Canvas().Update();
        benchmark::ClobberMemory();
    }
}

void BM_Part_Message(benchmark::State& state)
{
    TBenchGame game;
    TZarno& scene = game.Scene();
    for (auto _ : state) {
        DrawEatenMessage(scene);
        game.Canvas().Update();
        benchmark::ClobberMemory();
    }
}

// The same standard scene composed with SDL's blitter in its fastest form:
// 32-bit surfaces made once from the same decoded pictures, the sprites with
// the white colour key and RLE acceleration, blitted in the game's order.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

Surface SurfaceOf(const TPixels& pixels)
{
    Surface surface(SDL_CreateRGBSurfaceWithFormat(0, pixels.Width(), pixels.Height(), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError());
    for (int y = 0; y < pixels.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch);
        for (int x = 0; x < pixels.Width(); ++x)
            row[x] = 0xFF000000u | pixels.At(x, y);
    }
    // Plain copies: no blending on any surface.
    SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE);
    return surface;
}

Surface SpriteOf(const char* name)
{
    Surface surface = SurfaceOf(LoadPicture(name)->Pixels());
    if (SDL_SetColorKey(surface.get(), SDL_TRUE, SDL_MapRGB(surface->format, 255, 255, 255)) != 0 ||
        SDL_SetSurfaceRLE(surface.get(), 1) != 0)
        throw std::runtime_error(std::string("colour key: ") + SDL_GetError());
    return surface;
}

struct SdlScene {
    Surface Frame;
    Surface Pozadie;
    Surface Lodka;
    Surface Vlk;
    Surface Koza;
    Surface Kapusta;
    const TTestLayout Layout = TestLayout();

    SdlScene()
        : Frame(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888)),
          Pozadie(SurfaceOf(LoadPicture("pozadie")->Pixels())), Lodka(SpriteOf("lodka")), Vlk(SpriteOf("vlk")),
          Koza(SpriteOf("koza")), Kapusta(SpriteOf("kapusta"))
    {
        if (!Frame)
            throw std::runtime_error(std::string("frame: ") + SDL_GetError());
        SDL_FillRect(Frame.get(), nullptr, 0xFFFFFFFFu);
    }

    void Blit(SDL_Surface* from, int x, int y)
    {
        SDL_Rect at{x, y, 0, 0};
        SDL_BlitSurface(from, nullptr, Frame.get(), &at);
    }

    // The order of the game's repaint of the first picture, at the places of the tests' layout.
    void Compose()
    {
        const TTestLayout& l = Layout;
        const int x = l.Right.Boat.X + l.Right.Pieces.X, y = l.Right.Boat.Y + l.Right.Pieces.Y;
        Blit(Pozadie.get(), l.Background.X, l.Background.Y);
        Blit(Lodka.get(), l.Right.Boat.X, l.Right.Boat.Y);
        Blit(Vlk.get(), x + l.Vlk.X, y + l.Vlk.Y);
        Blit(Koza.get(), x + l.Koza.X, y + l.Koza.Y);
        Blit(Kapusta.get(), x + l.Kapusta.X, y + l.Kapusta.Y);
        Blit(Lodka.get(), l.Right.Boat.X, l.Right.Boat.Y);
    }

    bool SameAs(const TPixels& canvas) const
    {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(Frame->pixels) +
                                                               std::ptrdiff_t(y) * Frame->pitch);
            for (int x = 0; x < kWidth; ++x)
                if ((row[x] & 0x00FFFFFFu) != canvas.At(x, y))
                    return false;
        }
        return true;
    }
};

void BM_Sdl_Standard(benchmark::State& state)
{
    TBenchGame game;
    std::unique_ptr<SdlScene> sdl;
    try {
        sdl = std::make_unique<SdlScene>();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    // Both must paint the very same picture, or the comparison means nothing.
    sdl->Compose();
    game.Scene().Redraw();
    if (!sdl->SameAs(game.Canvas().Target())) {
        state.SkipWithError("SDL's composition differs from the game's repaint");
        return;
    }
    for (auto _ : state) {
        sdl->Compose();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_Floor_FrameCopy);
BENCHMARK(BM_Redraw_Standard);
BENCHMARK(BM_Redraw_CrossingWithMessage);
BENCHMARK(BM_Sdl_Standard);
BENCHMARK(BM_Floor_FrameCopyAt)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_CrossingFrameAt)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_CrossingFrameAfterTheEdgeAt)->Arg(1)->Arg(3);
BENCHMARK(BM_RedrawPresent)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_RedrawAt)->Arg(1)->Arg(2);
BENCHMARK(BM_PresentAt)->Arg(1)->Arg(2);
BENCHMARK(BM_Part_Background);
BENCHMARK(BM_Part_Sprites);
BENCHMARK(BM_Part_Message);

int main(int argc, char** argv)
{
    if (SDL_Init(0) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
