// Repaints the scene N times with callgrind collecting only around the
// repaints, so that the instructions of one repaint can be read off exactly.
//
//   valgrind --tool=callgrind --collect-atstart=no zarno_redraw_count standard 100
//
// Modes: standard (the first picture), crossing (a crossing frame with the
// message line, as the animator draws it), message (the message line alone).
#include "bench/BenchGame.h"

#include "scene/Zarno.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "standard";
    const int count = argc > 2 ? std::atoi(argv[2]) : 100;
    const bool crossing = std::strcmp(mode, "crossing") == 0;
    const bool message = std::strcmp(mode, "message") == 0;
    if (!crossing && !message && std::strcmp(mode, "standard") != 0) {
        std::fprintf(stderr, "usage: %s standard|crossing|message [count]\n", argv[0]);
        return 2;
    }
    try {
        TBenchGame game;
        if (crossing)
            game.ToGoatEatsCabbage();
        TZarno& scene = game.Scene();
        // One repaint outside the count, so that nothing is measured cold.
        scene.Redraw();
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < count; ++i) {
            if (!message)
                scene.Redraw();
            if (crossing || message)
                DrawEatenMessage(scene);
        }
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("%s: %d repaints\n", mode, count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
