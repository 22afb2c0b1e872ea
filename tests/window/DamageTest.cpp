// What each frame says changed, against the pixels that did change.
#include "TestSupport.h"
#include "Zones.h"

#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "scene/ZarnoCasovac.h"
#include "window/Unit1.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

TPixels Composed()
{
    TPixels client;
    Form1->PaintClient(client);
    return client;
}

TRegion RegionOf(const std::vector<TRect>& rects)
{
    TRegion region;
    for (const TRect& r : rects)
        region.Add(r);
    return region;
}

// The client pixels (screen pixels at `scale`) of the boat and its cargo at the
// boat's drawing position on the canvas, which lies at (-1, -1) in the client area.
TRect BoatArea(int x, int y, int scale)
{
    static const TPixels lodka = ResourcePicture("lodka.bmp");
    static const TPixels koza = ResourcePicture("koza.bmp"); // the largest piece
    const TTestLayout::TAt cargo = TestLayout().Cargo;
    const TRect canvas{std::min(x, x + cargo.X), std::min(y, y + cargo.Y),
                       std::max(x + lodka.Width(), x + cargo.X + koza.Width()),
                       std::max(y + lodka.Height(), y + cargo.Y + koza.Height())};
    return canvas.Scaled(scale, -1, -1);
}

TRect Around(const TRect& a, const TRect& b)
{
    if (a.Empty())
        return b;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TRect Grown(const TRect& r, int by)
{
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

// How far a frame's damage may reach beyond the rectangles a step changes, in
// client pixels: a letter's overhang past its cell, and the canvas's own
// rounding of a line's reach to whole canvas pixels.
constexpr int kMargin = 4;

// The message line's cell as the animator writes it (the layout's message
// left, height - 36; 24 high), in client pixels at `scale`.
TRect MessageCell(int scale, const char* text)
{
    TCanvas* canvas = CurrentScene->GetCanvas();
    const TFont font = canvas->Font;
    canvas->Font.Height = 24;
    const int w = canvas->TextWidth(text);
    const int h = canvas->TextHeight(text);
    canvas->Font = font;
    const int top = CurrentScene->GetHeight() - 36;
    const int left = TestLayout().MessageLeft;
    return TRect{left, top, left + w, top + h}.Scaled(scale, -1, -1);
}

} // namespace

// A table of the game's steps: for each, every pixel that changed on the
// window lies in the damage of the frame presented, the window (which
// composes only the damage) shows exactly the whole composition, and a step
// that moves only the boat damages no more than the boat's old and new places
// and the message's cell, with kMargin around them.
class Damage : public DenseProgramTest {
protected:
    struct TStep {
        std::string Name;
        std::function<void()> Act;
        // Where the damage may lie, worked out before the step; none: anywhere.
        std::function<std::vector<TRect>()> Bound;
    };

    void Check(const std::vector<TStep>& steps, int scale)
    {
        TPixels before = Composed();
        ASSERT_EQ(FirstDifference(Screen().Screen(), before), "") << "the first picture";
        const TTestLayout& layout = TestLayout();
        EXPECT_EQ(Screen().LastDamage(),
                  (std::vector<TRect>{{0, 0, layout.ClientWidth * scale, layout.ClientHeight * scale}}))
            << "the first picture is damaged whole";
        for (const TStep& step : steps) {
            const std::vector<TRect> bound = step.Bound ? step.Bound() : std::vector<TRect>{};
            const int presents = Screen().PresentCount();
            step.Act();
            const TPixels after = Composed();
            const TRegion damage = RegionOf(Screen().LastDamage());
            if (Screen().PresentCount() == presents) {
                EXPECT_EQ(FirstDifference(after, before), "") << step.Name << ": changed without a present";
                continue;
            }
            int changed = 0;
            if (after.Width() == before.Width() && after.Height() == before.Height()) {
                for (int y = 0; y < after.Height(); ++y)
                    for (int x = 0; x < after.Width(); ++x)
                        if (after.At(x, y) != before.At(x, y)) {
                            ++changed;
                            ASSERT_TRUE(damage.Contains(x, y)) << step.Name << ": " << x << "," << y << " changed";
                        }
            }
            EXPECT_EQ(FirstDifference(Screen().Screen(), after), "") << step.Name;
            if (step.Bound) {
                TRegion allowed;
                for (const TRect& r : bound)
                    allowed.Add(Grown(r, kMargin * scale));
                for (const TRect& r : damage.Rects()) {
                    const bool inside = std::any_of(allowed.Rects().begin(), allowed.Rects().end(),
                                                    [&](const TRect& a) { return a.Clipped(r) == r; });
                    EXPECT_TRUE(inside) << step.Name << ": damage " << r.Left << "," << r.Top << " to " << r.Right
                                        << "," << r.Bottom << " reaches beyond the boat and the message";
                }
                EXPECT_GT(changed, 0) << step.Name << ": a tick that changes nothing";
            }
            before = after;
        }
    }

    // The boat's place now and one step on, around each other, as a tick damages them.
    static std::vector<TRect> BoatStep(int scale)
    {
        TLodka* boat = CurrentScene->GetLodka();
        const double x = boat->GetRealX() + boat->GetDX(), y = boat->GetRealY() + boat->GetDY();
        // Whichever way the next place rounds.
        const TRect next = Around(BoatArea(int(std::floor(x)), int(std::floor(y)), scale),
                                  BoatArea(int(std::ceil(x)), int(std::ceil(y)), scale));
        return {Around(BoatArea(boat->GetX(), boat->GetY(), scale), next)};
    }

    TStep Click(const char* zone)
    {
        return {std::string("a click on ") + zone, [this, zone] { ClickZone(zone); }, {}};
    }

    TStep Tick(int n, int scale, const char* message)
    {
        return {"tick " + std::to_string(n) + (message ? " with the message" : ""), [this] { Screen().Advance(50); },
                [scale, message, n] {
                    std::vector<TRect> bound = BoatStep(scale);
                    // The eating rule on the second tick: the cabbage the goat ate
                    // goes from the right bank, and the message comes.
                    if (message && n == 2) {
                        const TSprite cabbage = BankSprites({false, false, true}, TestLayout().Right).at(0);
                        const TPixels picture = ResourcePicture(cabbage.File);
                        bound.push_back(TRect{cabbage.X, cabbage.Y, cabbage.X + picture.Width(),
                                              cabbage.Y + picture.Height()}
                                            .Scaled(scale, -1, -1));
                        bound.push_back(MessageCell(scale, message));
                    }
                    return bound;
                }};
    }

    void Start(double dpi) { DenseProgramTest::Start({dpi, 0, 0, 0, 0}); }
};

TEST_F(Damage, EveryStepOfAGameAtOneAndTwo)
{
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("factor " + std::to_string(scale));
        Start(96 * scale);
        std::vector<TStep> steps = {Click("PravyVlkImg"), Click("PravyChodImg")};
        // The boat leaves with the wolf, the goat staying with the cabbage: the
        // eating rule on the second tick, its message on every tick after.
        for (int n = 1; n <= 29; ++n)
            steps.push_back(Tick(n, scale, TZarnoCasovac::kKozaZozralaKapustu));
        steps.push_back({"the arrival", [this] { Screen().Advance(50); }, {}});
        steps.push_back(Click("ZnovuImage"));
        // A crossing without a message, and a restart in the middle of it.
        steps.push_back(Click("PravyKozaImg"));
        steps.push_back(Click("PravyChodImg"));
        for (int n = 1; n <= 5; ++n)
            steps.push_back(Tick(n, scale, nullptr));
        steps.push_back({"a new game by its key during the crossing", [this] { Screen().Key(Vk::F2); }, {}});
        steps.push_back(Click("PravyKozaImg"));
        steps.push_back({"an unload", [this] { Screen().Key('0'); }, {}});
        steps.push_back({"the help box and its return", [this] { Screen().Key(Vk::F1); }, {}});
        steps.push_back({"the same density told again (a whole repaint)",
                         [scale] { Headless().ChangeDensity({96.0 * scale, 0, 0, 0, 0}); }, {}});
        // The goat over, then the right bank's ferryman clicked with the boat
        // at the left bank: the boat goes away past the canvas's left edge
        // and back. Played again after a new game, the canvas keeps the
        // drawings it kept at each step of the same play before (and what
        // the boat left beyond the background's edge, as one picture), not
        // ever more.
        const auto goatOver = [&] {
            const std::size_t first = steps.size();
            steps.push_back(Click("PravyKozaImg"));
            steps.push_back(Click("PravyChodImg"));
            for (int n = 1; n <= 29; ++n)
                steps.push_back(Tick(n, scale, nullptr));
            steps.push_back({"the arrival", [this] { Screen().Advance(50); }, {}});
            return first;
        };
        const std::size_t before = goatOver();
        steps.push_back(Click("PravyChodImg"));
        for (int n = 1; n <= 29; ++n)
            steps.push_back(Tick(n, scale, nullptr));
        steps.push_back({"the return", [this] { Screen().Advance(50); }, {}});
        steps.push_back(Click("ZnovuImage"));
        const std::size_t after = goatOver();
        std::vector<std::size_t> kept(steps.size());
        for (std::size_t k = 0; k < steps.size(); ++k)
            steps[k].Act = [act = steps[k].Act, &kept, k] {
                act();
                kept[k] = CurrentScene->GetCanvas()->KeptDrawings();
            };
        Check(steps, scale);
        for (std::size_t k = 0; k < steps.size() - after; ++k)
            EXPECT_LE(kept[after + k], kept[before + k] + 1)
                << steps[after + k].Name << " after the boat went past the edge: drawings kept";
        TearDown();
    }
}

TEST_F(Damage, ADensityChangeDamagesEverythingAndTheCrossingGoesOn)
{
    Start(96);
    std::vector<TStep> steps = {Click("PravyKozaImg"), Click("PravyChodImg"), Tick(1, 1, nullptr),
                                {"to a screen of twice the density", [] { Headless().ChangeDensity({192, 0, 0, 0, 0}); },
                                 {}}};
    Check(steps, 1);
    EXPECT_EQ(Screen().LastDamage(), (std::vector<TRect>{{0, 0, 1266, 956}}));
    std::vector<TStep> after;
    for (int n = 2; n <= 6; ++n)
        after.push_back(Tick(n, 2, nullptr));
    after.push_back({"back to one", [] { Headless().ChangeDensity({96, 0, 0, 0, 0}); }, {}});
    Check(after, 2);
    EXPECT_EQ(Screen().LastDamage(), (std::vector<TRect>{{0, 0, 633, 478}}));
}

TEST_F(Damage, AnErrorBoxLeavesThePictureWhole)
{
    Start(96);
    // A crossing command whose handler fails: the error box, then the game goes on.
    std::vector<TStep> steps = {
        Click("PravyVlkImg"),
        {"a failing handler and its error box",
         [] {
             Application->Guard([] { throw Exception("Broken on purpose"); });
             Headless().Key(Vk::F1);
         },
         {}},
        Click("PravyChodImg"), Tick(1, 1, nullptr), Tick(2, 1, TZarnoCasovac::kKozaZozralaKapustu)};
    Check(steps, 1);
    EXPECT_FALSE(Screen().MessageBoxes().empty());
}
