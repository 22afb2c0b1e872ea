// The main window's handlers: a new game, loading, unloading and crossing.
#include "window/Unit1.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"

#include <utility>

TForm1* Form1 = nullptr;
TZarno* CurrentScene = nullptr;

namespace {

template <class T>
T* Component(TForm& form, const char* name)
{
    TComponent* c = form.FindComponent(name);
    if (!c)
        throw EReadError(std::string("Window definition TFORM1: the component ") + name + " is missing");
    return checked_cast<T>(c);
}

TZarnoBreh* Lavy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh());
}

TZarnoBreh* Pravy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh());
}

// A game is on: a scene exists (its creation may have failed) and is not over.
bool Playing()
{
    return CurrentScene && !CurrentScene->IsGameOver();
}

} // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    LoadDefinition("TFORM1");
    Image1 = Component<TImage>(*this, "Image1");
    LavyVlkImg = Component<TImage>(*this, "LavyVlkImg");
    LavyKozaImg = Component<TImage>(*this, "LavyKozaImg");
    LavyKapImg = Component<TImage>(*this, "LavyKapImg");
    PravyKozaImg = Component<TImage>(*this, "PravyKozaImg");
    PravyVlkImg = Component<TImage>(*this, "PravyVlkImg");
    PravyKapImg = Component<TImage>(*this, "PravyKapImg");
    PravyChodImg = Component<TImage>(*this, "PravyChodImg");
    LavyChodImg = Component<TImage>(*this, "LavyChodImg");
    LavyVonImg = Component<TImage>(*this, "LavyVonImg");
    Image2 = Component<TImage>(*this, "Image2");
    ZnovuImage = Component<TImage>(*this, "ZnovuImage");
    Timer1 = Component<TTimer>(*this, "Timer1");
}

TForm1::~TForm1()
{
    delete CurrentScene;
    CurrentScene = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

TNotifyEvent TForm1::MethodAddress(std::string_view name)
{
    static const std::pair<const char*, void (TForm1::*)(TObject*)> handlers[] = {
        {"Button1Click", &TForm1::Button1Click},   {"Button2Click", &TForm1::Button2Click},
        {"Button3Click", &TForm1::Button3Click},   {"Button4Click", &TForm1::Button4Click},
        {"Button5Click", &TForm1::Button5Click},   {"Button6Click", &TForm1::Button6Click},
        {"Button7Click", &TForm1::Button7Click},   {"Button8Click", &TForm1::Button8Click},
        {"Button9Click", &TForm1::Button9Click},   {"Button10Click", &TForm1::Button10Click},
        {"Button11Click", &TForm1::Button11Click},
    };
    for (const auto& [handlerName, method] : handlers)
        if (name == handlerName)
            return MakeNotifyEvent(this, method);
    return {};
}

void TForm1::Button1Click(TObject*)
{
    // The previous game goes, with any crossing still running on it, so the
    // new game shows at once and nothing of the old one is left behind.
    delete CurrentScene;
    CurrentScene = nullptr;

    std::vector<std::unique_ptr<TNaklad>> pieces;
    pieces.push_back(std::make_unique<TVlk>());
    pieces.push_back(std::make_unique<TKoza>());
    pieces.push_back(std::make_unique<TKapusta>());
    auto pravy = std::make_unique<TZarnoBreh>(360, 225, pieces[0].get(), pieces[1].get(), pieces[2].get(), nullptr,
                                              -10, -100);
    auto lodka = std::make_unique<TZarnoLodka>(90, 90);
    auto lavy = std::make_unique<TZarnoBreh>(140, 195, nullptr, nullptr, nullptr, nullptr, -30, 100);
    auto scene = std::make_unique<TZarno>(std::move(lavy), std::move(pravy), std::move(lodka));
    scene->AdoptPieces(std::move(pieces));
    CurrentScene = scene.release();
    CurrentScene->DockLodka(CurrentScene->GetPravyBreh());
}

void TForm1::Button2Click(TObject*)
{
    if (Playing() && !CurrentScene->IsCrossing())
        CurrentScene->StartCrossing(CurrentScene->GetPravyBreh(), CurrentScene->GetLavyBreh());
}

void TForm1::Button3Click(TObject*)
{
    if (Playing() && !CurrentScene->IsCrossing())
        CurrentScene->StartCrossing(CurrentScene->GetLavyBreh(), CurrentScene->GetPravyBreh());
}

namespace {

void LoadAt(TZarnoBreh* (*bank)(), void (TZarnoBreh::*load)())
{
    if (!Playing() || !bank()->GetLodka())
        return;
    (bank()->*load)();
    CurrentScene->Redraw();
}

void UnloadAt(TZarnoBreh* (*bank)())
{
    if (!Playing())
        return;
    bank()->Unload();
    CurrentScene->Redraw();
}

} // namespace

void TForm1::Button4Click(TObject*)
{
    LoadAt(Lavy, &TZarnoBreh::LoadVlk);
}

void TForm1::Button6Click(TObject*)
{
    LoadAt(Lavy, &TZarnoBreh::LoadKoza);
}

void TForm1::Button5Click(TObject*)
{
    LoadAt(Lavy, &TZarnoBreh::LoadKapusta);
}

void TForm1::Button7Click(TObject*)
{
    LoadAt(Pravy, &TZarnoBreh::LoadVlk);
}

void TForm1::Button9Click(TObject*)
{
    LoadAt(Pravy, &TZarnoBreh::LoadKoza);
}

void TForm1::Button8Click(TObject*)
{
    LoadAt(Pravy, &TZarnoBreh::LoadKapusta);
}

void TForm1::Button10Click(TObject*)
{
    UnloadAt(Lavy);
}

void TForm1::Button11Click(TObject*)
{
    UnloadAt(Pravy);
}
