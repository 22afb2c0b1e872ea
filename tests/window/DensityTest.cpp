// The window on dense screens: the factor, the picture drawn for it, the input mapped back, a change of density.
#include "TestSupport.h"
#include "Zones.h"

#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

#include <iterator>
#include <limits>
#include <span>
#include <string>

namespace {

using Point = TClientPoint;

// A point inside the named zone, clear of every other zone, as the window definition lays them out.
Point In(const char* zone)
{
    return ZonePoint(zone);
}

TScreenDensity Dpi(double dpi, int workWidth = 0, int workHeight = 0, int frameWidth = 0, int frameHeight = 0)
{
    return {dpi, workWidth, workHeight, frameWidth, frameHeight};
}

} // namespace

TEST(DensityFactor, TheNearestWholeNumberHalfDownThatFits)
{
    struct Case {
        TScreenDensity Density;
        int Factor;
    } cases[] = {
        {Dpi(96), 1},   {Dpi(120), 1},  {Dpi(144), 1},  {Dpi(145), 2},  {Dpi(168), 2}, {Dpi(192), 2},
        {Dpi(240), 2},  {Dpi(241), 3},  {Dpi(288), 3},  {Dpi(384), 4},  {Dpi(72), 1},  {Dpi(0), 1},
        {Dpi(-50), 1},
        // The density with its fraction, as the window system gives it: just above a half rounds up.
        {Dpi(144.4), 2}, {Dpi(144.0001), 2}, {Dpi(240.3), 3}, {Dpi(143.9), 1},
        {Dpi(std::numeric_limits<double>::quiet_NaN()), 1},
        // The framed window must fit the work area: 3 x 633 + 16 = 1915, 3 x 478 + 39 = 1473.
        {Dpi(288, 1915, 1473, 16, 39), 3},
        {Dpi(288, 1914, 1473, 16, 39), 2},
        {Dpi(288, 1915, 1472, 16, 39), 2},
        {Dpi(288, 1280, 1024), 2},
        // Where even 2 does not fit, 1 is kept however small the screen.
        {Dpi(192, 800, 600), 1},
        {Dpi(96, 320, 200), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DensityFactor(c.Density, 633, 478), c.Factor)
            << c.Density.DotsPerInch << " dpi, work area " << c.Density.WorkWidth << " x " << c.Density.WorkHeight;
}

// The winning game by clicks, zone by zone: its last click sends the ferryman with the goat across and wins.
const char* const kWinningGame[] = {"PravyKozaImg", "PravyChodImg", "LavyChodImg", "PravyVlkImg",
                                    "PravyChodImg", "LavyKozaImg",  "LavyChodImg", "PravyKapImg",
                                    "PravyChodImg", "LavyChodImg",  "PravyKozaImg", "PravyChodImg"};
// All of it but its last click: the goat loaded on the right bank.
const std::span<const char* const> kBeforeTheWin(kWinningGame, std::size(kWinningGame) - 1);

// The game started on a screen of the density the test names.
class DenseGame : public DenseProgramTest {
protected:
    void Start(TScreenDensity density)
    {
        DenseProgramTest::Start(density);
        ASSERT_TRUE(Screen().MessageBoxes().empty()) << Screen().MessageBoxes()[0].Text;
    }
    // Clicks each zone in turn at `factor`, each followed to the end of the crossing it may start.
    void Play(std::span<const char* const> zones, int factor)
    {
        for (const char* zone : zones) {
            ClickAt(In(zone), factor);
            WaitCrossing();
        }
    }
    TZarnoLodka* Boat() { return checked_cast<TZarnoLodka>(CurrentScene->GetLodka()); }
    TZarnoBreh* Lavy() { return checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh()); }
};

TEST_F(DenseGame, AtTwoTheWindowIsTwiceAsLargeAndDrawnFromThePicturesForTwo)
{
    Start(Dpi(192, 1920, 1080, 10, 30));
    EXPECT_EQ(Screen().Spec().PixelScale, 2);
    EXPECT_EQ(Screen().Spec().ClientWidth, 1266);
    EXPECT_EQ(Screen().Spec().ClientHeight, 956);
    // Above the platform nothing changed: the image and the canvas are 640 x 480.
    EXPECT_EQ(Form1->Image1->Width, 640);
    EXPECT_EQ(Form1->Image1->Picture().Width(), 640);
    EXPECT_EQ(CurrentScene->GetHeight(), 480);
    EXPECT_EQ(CurrentScene->GetCanvas()->Width(), 640);
    const TPixels expected = ClientFor(ComposeScene(TSceneState{}, 2), 2);
    EXPECT_EQ(FirstDifference(Screen().FirstFrame(), expected), "");
    // Not the 1x picture enlarged: the painted one has detail between the doubled pixels.
    EXPECT_NE(FirstDifference(expected, ClientFor(ComposeCanvas({}, 1), 1)), "");
}

TEST_F(DenseGame, AtTwoThePicturesForOneAreNeverDecodedAtOneTheyAre)
{
    const char* const names[] = {"pozadie", "lodka", "vlk", "koza", "kapusta"};
    for (const int factor : {2, 1}) {
        // Fresh pictures, as a program starting on that screen has them.
        ClearPictureCache();
        Start(Dpi(96 * factor));
        ClickAt(In("PravyKozaImg"), factor);
        ClickAt(In("PravyChodImg"), factor);
        WaitCrossing();
        ExpectScreen({{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}, factor,
                     "the goat across at " + std::to_string(factor));
        for (const char* name : names)
            EXPECT_EQ(LoadPicture(name)->Decoded(), factor == 1) << name << " at " << factor;
        TearDown();
    }
    ClearPictureCache();
}

TEST_F(DenseGame, AtTwoAWinningGameClickedAtDoubledPointsEndsWithTheMessage)
{
    Start(Dpi(192));
    Play(kWinningGame, 2);
    ASSERT_TRUE(Lavy()->AllPresent());
    ASSERT_TRUE(CurrentScene->IsGameOver());
    const TPixels expected = ClientFor(ComposeScene({{}, {true, true, true}, TDock::Left, 0, 0, ""}, 2), 2);
    // Everything but the message band equals the pictures for two; the message is red letters set at 48 pixels.
    EXPECT_EQ(FirstDifference(Screen().Screen(), expected, 2 * (kMessageTop - 1), 2 * (kMessageBottom - 1) + 1), "");
    const int red = RedPixels(Screen().Screen(), 2 * (kMessageTop - 1), 2 * (kMessageBottom - 1) + 1);
    EXPECT_GT(red, 400);
    EXPECT_EQ(RedPixels(Screen().Screen(), 0, 2 * (kMessageTop - 1) - 1), 0);
}

TEST_F(DenseGame, AtTwoEveryZoneOverlapHatCornerAndDoubleClickBehavesAsAtOne)
{
    // Each case: a client point clicked after the goat was loaded at the right bank, and what it does there.
    struct Case {
        Point At;
        bool Unloads;  // the goat goes back ashore
        bool Restarts; // a new game
    };
    const TZones& zones = TZones::Window();
    const TZone& znovu = zones["ZnovuImage"];
    const Point unload = zones.Overlap("Image2", "PravyKapImg"), goat = In("PravyKozaImg"), chod = In("PravyChodImg");
    const Case cases[] = {
        {zones.Overlap("Image2", "PravyKapImg"), true, false},  // the cargo place lies over the cabbage's zone
        {zones.Overlap("Image2", "PravyChodImg"), true, false}, // and over the ferryman's left column
        {In("PravyKapImg"), false, false}, // the cabbage's zone: the boat is full, nothing happens
        {{znovu.Left, znovu.Top}, false, true}, // the restart picture's four white corners
        {{znovu.Right(), znovu.Top}, false, true},
        {{znovu.Left, znovu.Bottom()}, false, true},
        {{znovu.Right(), znovu.Bottom()}, false, true},
        {{znovu.Left - 1, znovu.Top - 1}, false, false}, // just outside it: grass
        {{znovu.Right() + 1, znovu.Bottom() + 1}, false, false},
    };
    Start(Dpi(192));
    // The pointer's shape follows the client pixel under it: the hand over the goat, the arrow over grass.
    Screen().MoveTo(2 * goat.X + 1, 2 * goat.Y + 1);
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Hand);
    Screen().MoveTo(2 * 600 + 1, 2 * 100 + 1);
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Arrow);
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.At.X) + ", " + std::to_string(c.At.Y);
        ClickAt(In("PravyKozaImg"), 2);
        ASSERT_EQ(Boat()->GetNaklad() != nullptr, true) << what;
        Screen().Advance(600);
        ClickAt(c.At, 2);
        const bool loaded = Boat()->GetNaklad() != nullptr;
        EXPECT_EQ(!loaded, c.Unloads || c.Restarts) << what;
        if (c.Restarts)
            ExpectScreen(TSceneState{}, 2, what);
        // Back to the start for the next case.
        Screen().Advance(600);
        if (loaded)
            ClickAt(unload, 2);
        Screen().Advance(600);
        ExpectScreen(TSceneState{}, 2, what + ": back at the start");
    }
    // The hat of the ferryman lies in the cabbage's zone: it loads the cabbage and does not cross.
    ClickAt({430, 238}, 2);
    ExpectScreen({{true, true, false}, {}, TDock::Right, 0, 0, "kapusta.bmp"}, 2, "the hat loads the cabbage");
    ClickAt(unload, 2);
    // A press in one zone and a release in another click neither.
    Screen().Press(2 * 470, 2 * 180);
    Screen().Release(2 * 380, 2 * 170);
    ExpectScreen(TSceneState{}, 2, "a drag from the goat to the wolf");
    // The two screen pixels of a client pixel's edge belong to it: x 2 * 430 + 1 is client 430, the wolf's zone.
    Screen().Click(2 * 430 + 1, 2 * 180);
    ExpectScreen({{false, true, true}, {}, TDock::Right, 0, 0, "vlk.bmp"}, 2, "client 430 loads the wolf");
    ClickAt(unload, 2);
    // A double click on the ferryman crosses once.
    Screen().DoubleClick(2 * chod.X, 2 * chod.Y);
    WaitCrossing();
    ExpectScreen({{true, true, true}, {}, TDock::Left, 0, 0, ""}, 2, "one crossing");
    Screen().Advance(3000);
    ExpectScreen({{true, true, true}, {}, TDock::Left, 0, 0, ""}, 2, "and no second one");
}

TEST_F(DenseGame, AFactorWithoutItsPicturesUsesTheLargestFactorOfItThatHasThem)
{
    // 4: the pictures for 2, each pixel repeated twice; 5: the 1x pictures, five times.
    for (int factor : {4, 5}) {
        Start(Dpi(96 * factor));
        EXPECT_EQ(Screen().Spec().PixelScale, factor);
        EXPECT_EQ(Screen().Spec().ClientWidth, 633 * factor);
        const TSceneState goat{{true, false, true}, {}, TDock::Right, 0, 0, "koza.bmp"};
        ClickAt(In("PravyKozaImg"), factor);
        ExpectScreen(goat, factor, "goat into the boat at " + std::to_string(factor));
        TearDown();
    }
}

TEST_F(DenseGame, ADensityChangeRedrawsTheSameGameAtTheNewFactor)
{
    // The game started at 1 and moved to a screen of 192 dpi shows what a game
    // started there shows, the won game's message included; moved back, it is
    // again exactly the 1x picture.
    Start(Dpi(96));
    Play(kBeforeTheWin, 1);
    const TSceneState before{{false, false, false}, {true, false, true}, TDock::Right, 0, 0, "koza.bmp"};
    ExpectScreen(before, 1, "before the move");
    Screen().ChangeDensity(Dpi(192, 2560, 1440));
    EXPECT_EQ(Screen().RescaleCount(), 1);
    EXPECT_EQ(Screen().Spec().PixelScale, 2);
    EXPECT_EQ(Screen().Spec().ClientWidth, 1266);
    EXPECT_EQ(Screen().Spec().ClientHeight, 956);
    ExpectScreen(before, 2, "after the move to 192 dpi");
    // The game goes on where it was, clicked at the new factor, and is won.
    ClickAt(In("PravyChodImg"), 2);
    WaitCrossing();
    ASSERT_TRUE(CurrentScene->IsGameOver());
    const TPixels moved = Screen().Screen();
    Screen().ChangeDensity(Dpi(96));
    EXPECT_EQ(Screen().Spec().ClientWidth, 633);
    const TPixels atOne = Screen().Screen();
    // The canvas keeps for drawing again only what was drawn since the last background, however long the game.
    EXPECT_LE(CurrentScene->GetCanvas()->KeptDrawings(), 10u);
    TearDown();

    Start(Dpi(192));
    Play(kWinningGame, 2);
    EXPECT_EQ(FirstDifference(moved, Screen().Screen()), "") << "moved to 192 dpi against started there";
    TearDown();

    Start(Dpi(96));
    Play(kWinningGame, 1);
    EXPECT_EQ(FirstDifference(atOne, Screen().Screen()), "") << "moved back to 96 dpi against never moved";
}

TEST_F(DenseGame, ADensityChangeWithTheSameFactorOnlyFollowsTheFrame)
{
    Start(Dpi(96));
    const TPixels before = Screen().Screen();
    const int presents = Screen().PresentCount();
    Screen().ChangeDensity(Dpi(120)); // 125 %: still 1
    EXPECT_EQ(Screen().RescaleCount(), 1);
    EXPECT_EQ(Screen().Spec().PixelScale, 1);
    EXPECT_EQ(FirstDifference(Screen().Screen(), before), "");
    EXPECT_LE(Screen().PresentCount(), presents + 1);
}

TEST_F(DenseGame, AChangeTheWindowCannotFollowKeepsTheOldFactorAndTheGameGoesOn)
{
    Start(Dpi(96));
    ClickAt(In("PravyKozaImg"), 1);
    const TSceneState goat{{true, false, true}, {}, TDock::Right, 0, 0, "koza.bmp"};
    Screen().FailNextRescale("Cannot resize the window");
    Screen().ChangeDensity(Dpi(192));
    ASSERT_EQ(Screen().MessageBoxes().size(), 1u);
    EXPECT_EQ(Screen().MessageBoxes()[0].Text, "Cannot resize the window.");
    // Everything stays at 1: the window, the form, its images, what is shown and where clicks go.
    EXPECT_EQ(Screen().Spec().PixelScale, 1);
    EXPECT_EQ(Form1->PixelScale(), 1);
    EXPECT_EQ(Form1->Image1->Picture().PixelScale(), 1);
    ExpectScreen(goat, 1, "after the failed change");
    ClickAt(In("PravyChodImg"), 1);
    WaitCrossing();
    ExpectScreen({{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}, 1, "a crossing at 1");
    // The next change that the window can follow goes to 2.
    Screen().ChangeDensity(Dpi(192));
    EXPECT_EQ(Screen().Spec().PixelScale, 2);
    ExpectScreen({{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}, 2, "then at 2");
    EXPECT_EQ(Screen().MessageBoxes().size(), 1u);
}

TEST_F(DenseGame, AnErrorWhilePresentingIsReportedAndTheGameGoesOn)
{
    Start(Dpi(192));
    Screen().FailNextPresent("Cannot draw the window");
    ClickAt(In("PravyKozaImg"), 2);
    ASSERT_EQ(Screen().MessageBoxes().size(), 1u);
    EXPECT_EQ(Screen().MessageBoxes()[0].Text, "Cannot draw the window.");
    // The next change is shown, the one the failed present missed with it.
    ClickAt(In("PravyChodImg"), 2);
    WaitCrossing();
    ExpectScreen({{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}, 2, "after the crossing");
    EXPECT_EQ(Screen().MessageBoxes().size(), 1u);
}
