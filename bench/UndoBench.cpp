// Taking a move back after twenty moves, against the frame copy and against replaying the twenty moves.
//
// The game takes a move back by setting up the position the move was made
// from, drawn once. BM_Replay19Moves is the other way it could go, a new game
// with the moves before made again through their commands, each crossing's
// thirty ticks run at once: what restoring saves.
#include "bench/BenchGame.h"

#include "model/ZarnoLodka.h"
#include "platform/headless/Headless.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Twenty moves that leave the game on: six crossings among them, the last move a load taken back ashore.
const std::vector<int> kTwentyMoves = {'2', Vk::Space, Vk::Space, '1', Vk::Space, '2', Vk::Space,
                                       '3', Vk::Space, Vk::Space, '2', '0',       '2', '0',
                                       '2', '0',       '2',       '0', '2',       '0'};

// A key as the window's handler takes it, with the crossing it starts run to its end at once.
void Command(int key, TShiftState shift = 0)
{
    Form1->FormKeyDown(Form1, key, shift, false);
    while (CurrentScene->IsCrossing())
        Form1->Timer1->OnTimer()(Form1->Timer1);
}

void Play20Moves()
{
    Command('N');
    for (int key : kTwentyMoves)
        Command(key);
    if (CurrentScene->IsGameOver())
        throw std::runtime_error("benchmark set-up: the twenty moves ended the game");
    // The last move took the goat ashore: taken back, it is in the boat again.
    Command('Z', ssCtrl);
    if (!dynamic_cast<TZarnoLodka&>(*CurrentScene->GetLodka()).GetNaklad())
        throw std::runtime_error("benchmark set-up: Ctrl+Z did not take the last move back");
    Command('Y', ssCtrl);
}

// The same frame as the floor of the repaint figures: one copy of the 640 x 480 32-bit frame.
void BM_Floor_FrameCopy(benchmark::State& state)
{
    std::vector<std::uint32_t> from(640 * 480, 0x5A5A5A5A), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Ctrl+Z after twenty moves, as its handler runs it: the position set up and the whole picture drawn on the canvas.
void BM_UndoAfter20Moves(benchmark::State& state)
{
    TBenchGame game;
    Play20Moves();
    for (auto _ : state) {
        Command('Z', ssCtrl);
        state.PauseTiming();
        Command('Y', ssCtrl);
        state.ResumeTiming();
    }
}

// The same key as the window gets it: a step of the loop, which also composes and presents the client area.
void BM_UndoAfter20MovesPresented(benchmark::State& state)
{
    TBenchGame game;
    Play20Moves();
    for (auto _ : state) {
        Headless().Chord('Z', ssCtrl);
        state.PauseTiming();
        Headless().Chord('Y', ssCtrl);
        state.ResumeTiming();
    }
}

// The other way: a new game and the nineteen moves before the last made again.
void BM_Replay19Moves(benchmark::State& state)
{
    TBenchGame game;
    for (auto _ : state) {
        Command('N');
        for (std::size_t i = 0; i + 1 < kTwentyMoves.size(); ++i)
            Command(kTwentyMoves[i]);
    }
}

} // namespace

BENCHMARK(BM_Floor_FrameCopy);
BENCHMARK(BM_UndoAfter20Moves);
BENCHMARK(BM_UndoAfter20MovesPresented);
BENCHMARK(BM_Replay19Moves)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
