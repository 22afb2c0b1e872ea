// The animation of one crossing, with the eating rule, the arrival, the success test and the messages.
#pragma once

#include "scene/Casovac.h"

class TPlatno;
class TZarnoBreh;

class TZarnoCasovac : public TCasovac {
    friend class TCasovac;

public:
    // Gives the scene's boat the route and undocks it from both banks.
    void Setup(TPlatno* Surface, TZarnoBreh* FromBreh, TZarnoBreh* ToBreh, int Steps);

    int GetTickCount() const { return TickCount; }
    int GetSteps() const { return Steps; }
    int GetOutcome() const { return Outcome; }
    TPlatno* GetSurface() const { return Surface; }

    // Ends the crossing where it is, without finishing it, and releases the
    // animator. A tick or an arrival that raises an error does this itself
    // before the error goes on, so nothing refers to the animator afterwards.
    void Abandon();

    // The messages, as Windows-1250 text.
    static constexpr const char* kKozaZozralaKapustu = "!!! KOZA ZO\x8ERALA KAPUSTU !!!";
    static constexpr const char* kVlkZozralKozu = "!!! VLK ZO\x8ERAL KOZU !!!";
    static constexpr const char* kNakladPrevezeny = "N\xC1KLAD SA PODARILO PREVIEZ\x8D";

protected:
    TZarnoCasovac() = default;

    void Reset() override;
    bool Continues() override;
    void Tick() override;
    void Finish() override;

private:
    void DrawMessage(const char* Text);
    void DrawOutcome();
    // The message of the outcome: what was eaten, or none.
    const char* OutcomeMessage() const;

    TPlatno* Surface = nullptr;
    int TickCount = 0;
    int Steps = 0;
    int Outcome = 0;
};
