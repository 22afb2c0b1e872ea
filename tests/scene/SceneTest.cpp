// The drawing surface, the scene and the crossing animator, on the game's own window.
#include "TestSupport.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "scene/ZarnoCasovac.h"
#include "window/Unit1.h"

TEST(Surface, AMainWindowWithoutAnImageGivesNoCanvas)
{
    // Plain TEST, without the game fixture: the application made here is the one that the
    // `Application` calls below go to.
    TApplication application;
    TForm* form = nullptr;
    Application->CreateForm(form);
    // Gives the window a component that is no image, so the surface has something to pass over and
    // must still come back with a null canvas and height 0.
    new TTimer(form);
    TPlatno surface;
    EXPECT_EQ(surface.GetCanvas(), nullptr);
    EXPECT_EQ(surface.GetHeight(), 0);
}

TEST(Surface, WithoutAMainWindowGivesNoCanvas)
{
    TApplication application;
    TPlatno surface;
    EXPECT_EQ(surface.GetCanvas(), nullptr);
}

TEST_F(GameTest, TheSurfaceIsTheFirstImageOfTheMainWindow)
{
    TPlatno surface;
    // Compares pointers, not pixels: the surface must draw on the image's own canvas, not on a
    // copy.
    EXPECT_EQ(surface.GetCanvas(), Form1->Image1->Canvas());
    EXPECT_EQ(surface.GetHeight(), 480);
    EXPECT_EQ(Form1->Image1->Picture().Width(), 640);
}

namespace {

TZarnoBreh* Bank(TBreh* b)
{
    return checked_cast<TZarnoBreh>(b);
}

// A scene made by hand on the game's window, with the pieces wherever a test wants them.
struct HandScene {
    TVlk Vlk;
    TKoza Koza;
    TKapusta Kapusta;
    // Declared after the pieces so that it is destroyed before them: the banks inside the scene
    // are given plain pointers to Vlk, Koza and Kapusta.
    std::unique_ptr<TZarno> Scene;

    // Puts all three pieces on the left bank when allLeft is true, otherwise all on the right. The
    // boat starts at (90, 90), docked at neither bank, so a test calls DockLodka before it starts
    // a crossing.
    HandScene(bool allLeft)
    {
        const TTestLayout::TBank &l = TestLayout().Left, &r = TestLayout().Right;
        auto left = std::make_unique<TZarnoBreh>(l.Boat.X, l.Boat.Y, allLeft ? &Vlk : nullptr, allLeft ? &Koza : nullptr,
                                                 allLeft ? &Kapusta : nullptr, nullptr, l.Pieces.X, l.Pieces.Y);
        auto right = std::make_unique<TZarnoBreh>(r.Boat.X, r.Boat.Y, allLeft ? nullptr : &Vlk,
                                                  allLeft ? nullptr : &Koza, allLeft ? nullptr : &Kapusta, nullptr,
                                                  r.Pieces.X, r.Pieces.Y);
        Scene = std::make_unique<TZarno>(std::move(left), std::move(right), std::make_unique<TZarnoLodka>(90, 90));
    }
};

} // namespace

TEST_F(GameTest, ASceneDrawsNothingUntilTheBoatIsDockedAndThenTheWholePicture)
{
    HandScene hand(false);
    const TPixels before = Form1->Image1->Picture().Pixels();
    EXPECT_FALSE(hand.Scene->IsGameOver());
    EXPECT_EQ(hand.Scene->GetLodka()->GetFromBreh(), hand.Scene->GetLavyBreh());
    EXPECT_EQ(hand.Scene->GetLodka()->GetToBreh(), hand.Scene->GetPravyBreh());
    EXPECT_TRUE(before.SameContent(Form1->Image1->Picture().Pixels()));

    hand.Scene->DockLodka(hand.Scene->GetLavyBreh());
    EXPECT_EQ(hand.Scene->GetLodka()->GetX(), TestLayout().Left.Boat.X);
    EXPECT_EQ(hand.Scene->GetLodka()->GetY(), TestLayout().Left.Boat.Y);
    EXPECT_EQ(Bank(hand.Scene->GetLavyBreh())->GetLodka(), hand.Scene->GetLodka());
    EXPECT_EQ(Bank(hand.Scene->GetPravyBreh())->GetLodka(), nullptr);
    // Only Dock is set; the match relies on the default state having every piece on the right
    // bank, as HandScene(false) places them.
    TSceneState state;
    state.Dock = TDock::Left;
    EXPECT_EQ(FirstDifference(Form1->Image1->Picture().Pixels(), ComposeScene(state)), "");
}

TEST_F(GameTest, ANewAnimatorHasTickedNothingYet)
{
    std::unique_ptr<TZarnoCasovac> animator(TCasovac::Create<TZarnoCasovac>());
    // The count starts at 1, not 0, so 1 here means that no tick has run.
    EXPECT_EQ(animator->GetTickCount(), 1);
    EXPECT_EQ(animator->GetOutcome(), 0);
    EXPECT_EQ(animator->GetSurface(), nullptr);
    EXPECT_EQ(animator->GetTimer(), Form1->Timer1);
}

TEST_F(GameTest, ACrossingFromTheLeftEndsWithTheSuccessTestOnTheLeftBankToo)
{
    HandScene hand(true);
    hand.Scene->DockLodka(hand.Scene->GetLavyBreh());
    hand.Scene->StartCrossing(hand.Scene->GetLavyBreh(), hand.Scene->GetPravyBreh());
    EXPECT_TRUE(hand.Scene->IsCrossing());
    EXPECT_EQ(Form1->Timer1->Interval(), 50u);
    // A crossing takes 30 ticks of 50 ms, so 1500 ms reaches exactly the last one. The boat
    // carries nothing and docks on the right, yet the game is over because all three pieces still
    // stand on the left.
    Screen().Advance(30 * 50);
    EXPECT_FALSE(hand.Scene->IsCrossing()) << "the animator has released itself";
    EXPECT_TRUE(hand.Scene->IsGameOver());
    EXPECT_EQ(Bank(hand.Scene->GetPravyBreh())->GetLodka(), hand.Scene->GetLodka());
    EXPECT_GT(RedPixels(Form1->Image1->Picture().Pixels(), kMessageTop, kMessageBottom), 100);
}

TEST_F(GameTest, StartingACrossingDuringAnotherReleasesTheFirstAndTheSecondRunsAlone)
{
    HandScene hand(false);
    hand.Scene->DockLodka(hand.Scene->GetPravyBreh());
    hand.Scene->StartCrossing(hand.Scene->GetPravyBreh(), hand.Scene->GetLavyBreh());
    TCasovac* first = hand.Scene->GetCasovac();
    Screen().Advance(10 * 50);
    hand.Scene->StartCrossing(hand.Scene->GetPravyBreh(), hand.Scene->GetLavyBreh());
    // Only checked for null: comparing with `first` would prove nothing, as a new animator may be
    // given the address of the released one.
    EXPECT_NE(hand.Scene->GetCasovac(), nullptr);
    (void)first; // released: nothing may use it now, which the sanitizer build checks
    // The second crossing's route starts again from the right bank's point, the boat from where it is.
    EXPECT_EQ(hand.Scene->GetLodka()->GetDX(), -220.0 / 30);
    // Stops at 1450 ms, one tick short of the end. Had the first crossing's 10 ticks been counted,
    // or both animators been stepping, the crossing would be over by now.
    Screen().Advance(29 * 50);
    EXPECT_TRUE(hand.Scene->IsCrossing());
    Screen().Advance(50);
    EXPECT_FALSE(hand.Scene->IsCrossing());
    EXPECT_EQ(Bank(hand.Scene->GetLavyBreh())->GetLodka(), hand.Scene->GetLodka());
    // Ten ticks of -220/30 took the boat from 360 to about 286.7, and 30 more would carry it to
    // about 66.7. The expected 140 therefore comes from docking, which puts the boat on the bank's
    // own point.
    EXPECT_EQ(hand.Scene->GetLodka()->GetX(), 140);
}

TEST_F(GameTest, ReleasingASceneDuringACrossingStopsIt)
{
    // Held by pointer so that the test can destroy scene and pieces in the middle of a crossing.
    auto hand = std::make_unique<HandScene>(false);
    hand->Scene->DockLodka(hand->Scene->GetPravyBreh());
    hand->Scene->StartCrossing(hand->Scene->GetPravyBreh(), hand->Scene->GetLavyBreh());
    Screen().Advance(5 * 50);
    hand.reset();
    // The timer belongs to the window and outlives the scene, so releasing the scene has to switch
    // it off.
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Application->NextDeadlineUs().has_value());
    // Longer than the 25 ticks (1250 ms) that were left, so a tick still reaching the released
    // scene would have had time to show up.
    Screen().Advance(2000);
    EXPECT_TRUE(Screen().MessageBoxes().empty());
}

TEST(Surface, AWindowIsTheMainWindowOnlyOnceItHasBeenCreated)
{
    struct TEarlyForm : public TForm {
        explicit TEarlyForm(TComponent* Owner) : TForm(Owner)
        {
            auto* image = new TImage(this);
            image->Width = 8;
            image->Height = 8;
            TPlatno early; // still being created: not yet the main window
            EarlyCanvas = early.GetCanvas();
        }
        // A non-null marker, never dereferenced: finding null afterwards proves that the
        // constructor body stored the surface's answer.
        TCanvas* EarlyCanvas = reinterpret_cast<TCanvas*>(1);
    };
    TApplication application;
    TEarlyForm* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(form->EarlyCanvas, nullptr);
    TPlatno later;
    EXPECT_NE(later.GetCanvas(), nullptr);
    EXPECT_EQ(later.GetHeight(), 8);
}
