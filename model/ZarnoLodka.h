// The boat of this puzzle: one cargo slot and the sprite of the boat with its ferryman.
#pragma once

#include "model/Lodka.h"

#include <memory>

class TBitmap;
class TNaklad;

class TZarnoLodka : public TLodka {
public:
    TZarnoLodka(int X, int Y);
    ~TZarnoLodka() override;

    // Takes a piece (or nothing) into the empty cargo slot; false when the boat is full.
    bool Load(TNaklad* Piece);
    // The piece that was carried, or nullptr; the slot is empty afterwards.
    TNaklad* Unload();
    TNaklad* GetNaklad() const { return Naklad; }

    // The boat, then its cargo 8 pixels to the left and 12 above its corner.
    void Draw(TPlatno& Surface) override;

private:
    TNaklad* Naklad = nullptr;
    std::unique_ptr<TBitmap> Picture;
};
