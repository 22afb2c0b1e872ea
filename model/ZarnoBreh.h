// A bank of this puzzle: one slot per piece, the docked boat, the loading and eating rules.
#pragma once

#include "model/Breh.h"

class TNaklad;
class TLodka;

class TZarnoBreh : public TBreh {
public:
    TZarnoBreh(int X, int Y, TNaklad* Vlk, TNaklad* Koza, TNaklad* Kapusta, TLodka* Lodka, int OffsetX,
               int OffsetY);

    void SetLodka(TLodka* Boat) { Lodka = Boat; }
    TLodka* GetLodka() const { return Lodka; }

    // Move the piece of that slot into the docked boat, if it takes it.
    void LoadVlk();
    void LoadKoza();
    void LoadKapusta();
    // Take the docked boat's piece ashore, into the slot of its kind.
    void Unload();

    // The docked boat, then the wolf, the goat and the cabbage.
    void Draw(TPlatno& Surface) override;

    // The eating rule on a bank the ferryman has left: 0 nothing eaten,
    // -1 the goat ate the cabbage, -2 the wolf ate the goat.
    int CheckEaten();
    bool AllPresent() const;

    TNaklad* GetVlk() const { return Vlk; }
    TNaklad* GetKoza() const { return Koza; }
    TNaklad* GetKapusta() const { return Kapusta; }

private:
    void Load(TNaklad*& Slot);

    TNaklad* Vlk = nullptr;
    TNaklad* Koza = nullptr;
    TNaklad* Kapusta = nullptr;
    TLodka* Lodka = nullptr;
    int OffsetX = 0;
    int OffsetY = 0;
};
