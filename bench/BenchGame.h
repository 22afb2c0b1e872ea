// The game as the benchmarks run it: the headless program brought to a known frame.
#pragma once

#include "platform/app/Application.h"

#include <cstdint>
#include <memory>

class TZarno;

// The program's entry on the headless backend: the show event has started the
// first game and drawn it once, on a screen whose density gives `scale`.
class TBenchGame {
public:
    explicit TBenchGame(int scale = 1);
    ~TBenchGame();

    TZarno& Scene() const;
    TCanvas& Canvas() const;

    // Loads the wolf and crosses, leaving the goat with the cabbage, and stops
    // the clock after the crossing's second tick: the cabbage has been eaten
    // and the message is on the canvas. Throws when the game is not there.
    void ToGoatEatsCabbage();

    // Takes the goat over, sends the boat with the right bank's ferryman
    // from the left bank past the canvas's left edge and back, and starts a
    // new game: the canvas has drawn past its edge, and the game is at its
    // first picture again. Throws when the game is not there.
    void PastTheLeftEdgeAndANewGame();

    // The number of pure red pixels in the message band of the canvas.
    int MessagePixels() const;

    // Paints the canvas again whole from what it keeps, as a density change
    // does: the cost of a full repaint, which an unchanged frame no longer pays.
    void RepaintWhole();

    // One frame of the crossing after ToGoatEatsCabbage, as the window gets
    // it: the boat steps on (between its places after the second and the third
    // tick, in turn, so that it can go on for ever), the scene repaints with
    // the message, and the frame's damage is composed into `client` (the
    // client area's size) as a backend composes it into its framebuffer.
    // Returns the pixels composed.
    std::int64_t CrossingFrame(TPixels& client);

private:
    std::unique_ptr<TApplication> application_;
    int frames_ = 0;
    int fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;
};

// Draws the message line exactly as the crossing animator does after each repaint.
void DrawEatenMessage(TZarno& scene);
