// Repaints the scene N times with callgrind collecting only around the
// repaints, so that the instructions of one repaint can be read off exactly.
//
//   valgrind --tool=callgrind --collect-atstart=no zarno_redraw_count standard 100
//
// Modes: standard (the first picture painted whole), crossing (a crossing
// frame with the message line as the window gets it: the boat's step, the
// repaint, the canvas painting what changed, the damage composed), message
// (the message line alone).
#include "bench/BenchGame.h"

#include "scene/Zarno.h"
#include "window/Unit1.h"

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
        TPixels client(Form1->ClientWidth, Form1->ClientHeight);
        // One frame outside the count, so that nothing is measured cold.
        if (crossing)
            game.CrossingFrame(client);
        else
            scene.Redraw();
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < count; ++i) {
            if (crossing) {
                game.CrossingFrame(client);
            } else if (message) {
                DrawEatenMessage(scene);
                game.Canvas().Update();
            } else {
                scene.Redraw();
                game.RepaintWhole();
            }
        }
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("%s: %d repaints\n", mode, count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
