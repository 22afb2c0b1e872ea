// Bringing the headless game to the frames the benchmarks repaint.
#include "bench/BenchGame.h"

#include "model/Lodka.h"
#include "model/ZarnoBreh.h"
#include "platform/headless/Headless.h"
#include "scene/Zarno.h"
#include "scene/ZarnoCasovac.h"
#include "tests/TestData.h"
#include "tests/Zones.h"
#include "window/Unit1.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Turns a failed expectation into a std::runtime_error, so a benchmark that catches it reports an
// error instead of timing the wrong picture.
void Require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error("benchmark set-up: " + what);
}

} // namespace

TBenchGame::TBenchGame(int scale) : application_(std::make_unique<TApplication>())
{
    // The density is set before Initialize and put back right after it, so the override spans that
    // call alone. Scale 2 gives 192; the check after Run confirms that the window took the factor.
    SetHeadlessDensity({96.0 * scale, 0, 0, 0, 0});
    Application->Initialize();
    SetHeadlessDensity({});
    Application->CreateForm(Form1);
    Application->Run();
    Require(Form1->PixelScale() == scale, "the window is not at the factor asked for");
    // Scene() and Canvas() dereference these pointers unchecked, so construction must not succeed
    // without them.
    Require(CurrentScene != nullptr && CurrentScene->GetCanvas() != nullptr, "no scene after the show event");
}

TBenchGame::~TBenchGame() = default;

TZarno& TBenchGame::Scene() const
{
    return *CurrentScene;
}

TCanvas& TBenchGame::Canvas() const
{
    return *CurrentScene->GetCanvas();
}

void TBenchGame::ToGoatEatsCabbage()
{
    // Zone points are in unscaled units and clicks in screen pixels, hence the factor: a point at
    // x 100 is clicked at 300 on scale 3.
    for (const char* zone : {"PravyVlkImg", "PravyChodImg"}) {
        const TClientPoint p = ZonePoint(zone);
        const int scale = Form1->PixelScale();
        Headless().Click(p.X * scale, p.Y * scale);
    }
    // Two ticks of 50 ms; the third would come at 150 ms.
    Headless().Advance(120);
    auto* animator = dynamic_cast<TZarnoCasovac*>(CurrentScene->GetCasovac());
    Require(animator != nullptr, "no crossing running");
    // The counter runs one ahead: it reads 3 when two ticks have passed.
    Require(animator->GetTickCount() == 3, "the crossing is not after its second tick");
    Require(animator->GetOutcome() == -1, "the goat has not eaten the cabbage");
    auto* right = dynamic_cast<TZarnoBreh*>(CurrentScene->GetPravyBreh());
    Require(right && right->GetKoza() && !right->GetKapusta() && !right->GetVlk(), "the right bank is not the goat alone");
    Require(CurrentScene->GetLodka()->GetX() == 345 && CurrentScene->GetLodka()->GetY() == 223,
            "the boat is not two steps out");
    Require(MessagePixels() > 0, "no message on the canvas");
    TLodka* boat = CurrentScene->GetLodka();
    // The boat's next place is found by really stepping it, then it is put back. CrossingFrame
    // swings between these two places.
    fromX_ = boat->GetX(), fromY_ = boat->GetY();
    boat->Step();
    toX_ = boat->GetX(), toY_ = boat->GetY();
    boat->SetPosition(fromX_, fromY_);
    CurrentScene->Redraw();
    // The message must follow the redraw, which would otherwise paint over it.
    DrawEatenMessage(*CurrentScene);
    Form1->TakeDamage();
}

void TBenchGame::PastTheLeftEdgeAndANewGame()
{
    const auto click = [](const char* zone) {
        const TClientPoint p = ZonePoint(zone);
        const int scale = Form1->PixelScale();
        Headless().Click(p.X * scale, p.Y * scale);
    };
    click("PravyKozaImg");
    click("PravyChodImg");
    // 1600 ms is 32 ticks of 50 ms, enough for the crossing to end and its animator to be gone.
    Headless().Advance(1600);
    Require(CurrentScene->GetCasovac() == nullptr, "the goat's crossing did not end");
    int leftmost = CurrentScene->GetLodka()->GetX();
    click("PravyChodImg");
    // The position is sampled after every tick because the boat comes back, so its final place
    // alone would not show the excursion.
    for (int tick = 0; tick < 32; ++tick) {
        Headless().Advance(50);
        leftmost = std::min(leftmost, CurrentScene->GetLodka()->GetX());
    }
    Require(leftmost < 0, "the boat did not go past the left edge");
    click("ZnovuImage");
    auto* right = dynamic_cast<TZarnoBreh*>(CurrentScene->GetPravyBreh());
    Require(right && right->GetVlk() && right->GetKoza() && right->GetKapusta(), "no new game");
    Form1->TakeDamage();
}

void TBenchGame::RepaintWhole()
{
    TCanvas& canvas = Canvas();
    // Its own raster as the new one: everything it keeps is drawn over it again.
    canvas.Retarget(const_cast<TPixels&>(canvas.Target()), canvas.PixelScale());
}

std::int64_t TBenchGame::CrossingFrame(TPixels& client)
{
    // Even calls go to the "to" place, odd ones back. The first call therefore moves the boat,
    // which ToGoatEatsCabbage left at "from"; without that call both places are 0, 0.
    const bool there = (frames_++ & 1) == 0;
    CurrentScene->GetLodka()->SetPosition(there ? toX_ : fromX_, there ? toY_ : fromY_);
    CurrentScene->Redraw();
    DrawEatenMessage(*CurrentScene);
    const TFormPicture frame = Form1->NextFrame();
    std::int64_t composed = 0;
    // A rectangle 10 wide and 4 high at left 5, top 7 is written from row 7, column 5, and adds 40
    // to the sum.
    for (const TRect& r : frame.Damage()) {
        frame.ComposeRect(r, client.Row(r.Top) + r.Left, client.Stride());
        composed += std::int64_t(r.Width()) * r.Height();
    }
    return composed;
}

int TBenchGame::MessagePixels() const
{
    const TPixels& raster = Canvas().Target();
    const int scale = Canvas().PixelScale();
    int count = 0;
    // MessageBottom is inclusive, so 1 is added before scaling: a bottom of 10 at scale 3 ends
    // with row 32. Only exact clRed counts, not blended shades.
    for (int y = TestLayout().MessageTop * scale; y < (TestLayout().MessageBottom + 1) * scale; ++y)
        for (int x = 0; x < raster.Width(); ++x)
            count += raster.At(x, y) == clRed;
    return count;
}

void DrawEatenMessage(TZarno& scene)
{
    TCanvas* canvas = scene.GetCanvas();
    // A clear brush keeps the picture visible behind the letters. The brush and font settings stay
    // on the canvas afterwards.
    canvas->Brush.Style = TBrushStyle::bsClear;
    canvas->Font.Color = clRed;
    canvas->Font.Height = 24;
    canvas->TextOut(40, scene.GetHeight() - 36, TZarnoCasovac::kKozaZozralaKapustu);
}
