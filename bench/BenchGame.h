// The game as the benchmarks run it: the headless program brought to a known frame.
#pragma once

#include "platform/Forms.h"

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

    // The number of pure red pixels in the message band of the canvas.
    int MessagePixels() const;

private:
    std::unique_ptr<TApplication> application_;
};

// Draws the message line exactly as the crossing animator does after each repaint.
void DrawEatenMessage(TZarno& scene);
