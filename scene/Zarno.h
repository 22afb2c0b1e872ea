// The scene of one game: the surface, the two banks, the boat, the background and the game-over flag.
#pragma once

#include "scene/Platno.h"

#include <functional>
#include <memory>
#include <vector>

class TBreh;
class TLodka;
class TNaklad;
class TCasovac;
class TZarnoCasovac;

class TZarno : public TPlatno {
public:
    // Takes over the banks and the boat; draws nothing yet.
    TZarno(std::unique_ptr<TBreh> LavyBreh, std::unique_ptr<TBreh> PravyBreh, std::unique_ptr<TLodka> Lodka);
    // Stops a crossing still running on this scene, then releases the
    // background, the left bank, the right bank, the boat and the pieces.
    ~TZarno() override;

    TBreh* GetLavyBreh() const { return LavyBreh.get(); }
    TBreh* GetPravyBreh() const { return PravyBreh.get(); }
    TLodka* GetLodka() const { return Lodka.get(); }

    void SetGameOver(bool Value) { GameOver = Value; }
    bool IsGameOver() const { return GameOver; }

    // The background, the right bank, the left bank, then the boat.
    void Redraw();
    // Puts the boat on the bank's point, docks it there and repaints.
    void DockLodka(TBreh* Breh);
    // Starts the animated crossing of thirty 50 ms steps.
    void StartCrossing(TBreh* FromBreh, TBreh* ToBreh);

    // The pieces of this game, kept so that they are released with it.
    void AdoptPieces(std::vector<std::unique_ptr<TNaklad>> Pieces);
    const std::vector<std::unique_ptr<TNaklad>>& GetPieces() const { return Pieces; }

    // Whether a crossing animator is running on this scene.
    bool IsCrossing() const { return Casovac != nullptr; }
    TCasovac* GetCasovac() const { return Casovac; }
    // Told by an animator just before it releases itself.
    void CrossingReleased(TCasovac* Animator);
    // Called once a crossing has arrived and the boat is unloaded, with the
    // message the picture shows for the game's end (Windows-1250), or nullptr.
    std::function<void(const char* MessageCp1250)> OnArrival;

private:
    std::unique_ptr<TBreh> LavyBreh;
    std::unique_ptr<TBreh> PravyBreh;
    std::unique_ptr<TLodka> Lodka;
    TCasovac* Casovac = nullptr; // not owned: the animator releases itself
    std::unique_ptr<TBitmap> Pozadie;
    bool GameOver = false;
    std::vector<std::unique_ptr<TNaklad>> Pieces;
};
