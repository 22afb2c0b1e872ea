// The thirty ticks of a crossing and what happens on arrival.
#include "scene/ZarnoCasovac.h"

#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"

namespace {

TZarno* SceneOf(TPlatno* surface)
{
    if (!surface)
        throw EInvalidOperation("The crossing has not been set up");
    return checked_cast<TZarno>(surface);
}

} // namespace

void TZarnoCasovac::Setup(TPlatno* Surface, TZarnoBreh* FromBreh, TZarnoBreh* ToBreh, int Steps)
{
    this->Surface = Surface;
    SceneOf(Surface)->GetLodka()->SetRoute(FromBreh, ToBreh, Steps);
    FromBreh->SetLodka(nullptr);
    ToBreh->SetLodka(nullptr);
    this->Steps = Steps;
}

void TZarnoCasovac::Reset()
{
    TickCount = 1;
}

bool TZarnoCasovac::Continues()
{
    return TickCount <= Steps;
}


void TZarnoCasovac::Tick()
{
    try {
        TZarno* scene = SceneOf(Surface);
        TLodka* boat = scene->GetLodka();
        boat->Step();
        // The eating rule, once per crossing, on the bank the ferryman has just left.
        if (TickCount == 2)
            Outcome = checked_cast<TZarnoBreh>(boat->GetFromBreh())->CheckEaten();
        scene->Redraw();
        DrawOutcome();
        ++TickCount;
    } catch (...) {
        // The failed tick left the timer off, so this crossing never ticks
        // again: it is released now rather than left counting as a running
        // crossing, and the next crossing command starts a fresh one from
        // where the boat stands. The error goes on to the error report.
        Abandon();
        throw;
    }
}

void TZarnoCasovac::Finish()
{
    TZarno* scene = nullptr;
    const char* message = nullptr;
    try {
        scene = SceneOf(Surface);
        TBreh* to = scene->GetLodka()->GetToBreh();
        scene->DockLodka(to);
        checked_cast<TZarnoBreh>(to)->Unload();
        scene->Redraw();
        if (checked_cast<TZarnoBreh>(scene->GetLavyBreh())->AllPresent()) {
            DrawMessage(kNakladPrevezeny);
            scene->SetGameOver(true);
            message = kNakladPrevezeny;
        }
        if (Outcome < 0) {
            DrawOutcome();
            scene->SetGameOver(true);
            message = OutcomeMessage();
        }
    } catch (...) {
        // An arrival that fails ends the crossing all the same.
        Abandon();
        throw;
    }
    Abandon();
    // Told once the crossing is over, so that whoever hears of it sees the scene at rest.
    if (scene->OnArrival)
        scene->OnArrival(message);
}

void TZarnoCasovac::Abandon()
{
    if (TZarno* scene = dynamic_cast<TZarno*>(Surface))
        scene->CrossingReleased(this);
    delete this;
}

const char* TZarnoCasovac::OutcomeMessage() const
{
    return Outcome == -1 ? kKozaZozralaKapustu : Outcome == -2 ? kVlkZozralKozu : nullptr;
}

void TZarnoCasovac::DrawOutcome()
{
    if (const char* text = OutcomeMessage())
        DrawMessage(text);
}

void TZarnoCasovac::DrawMessage(const char* Text)
{
    TCanvas* canvas = Surface->GetCanvas();
    if (!canvas)
        return;
    canvas->Brush.Style = TBrushStyle::bsClear;
    canvas->Font.Color = clRed;
    canvas->Font.Height = 24;
    canvas->TextOut(40, Surface->GetHeight() - 36, Text);
}
