// Shared test helpers: the running game on the headless backend and an independent picture composer.
#pragma once

#include "platform/app/Application.h"
#include "platform/headless/Headless.h"
#include "TestData.h"
#include "Zones.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Milliseconds of a whole crossing: thirty ticks of 50 ms, and some.
constexpr int kCrossingMs = 1600;
// The game's canvas as the window's image holds it.
const TPixels& GameCanvas();

// The program's entry as window/Main.cpp runs it, on the headless backend;
// the loop returns as soon as nothing is left to do.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    int ExitCode() const { return exitCode_; }

    THeadlessBackend& Screen() { return Headless(); }
    // A click at client coordinates, as the player makes it.
    void ClickAt(int x, int y) { Screen().Click(x, y); }
    // A click inside the named zone of the window definition, clear of the other zones.
    void ClickZone(std::string_view zone)
    {
        const TClientPoint p = ZonePoint(zone);
        ClickAt(p.X, p.Y);
    }
    // Lets a whole crossing run.
    void WaitCrossing() { Screen().Advance(kCrossingMs); }

    std::unique_ptr<TApplication> application_;
    int exitCode_ = -1;
};

// The game started as the player starts it, its window built and its first game shown.
class GameTest : public ProgramTest {
protected:
    void SetUp() override;
};

// A picture decoded straight from the committed BMP file in resources/.
TPixels ResourcePicture(const std::string& file);
// The same picture as painted for `scale` screen pixels per canvas pixel: the
// committed NAME@2x.png for 2 (NAME.bmp for 1), or where there is none the
// picture of the largest factor of `scale` that has one, each pixel repeated.
TPixels ResourcePictureAt(const std::string& file, int scale);
// The pictures (as "kapusta.bmp") whose painted versions a test's resource set
// lacks or breaks: ResourcePictureAt gives them as the picture for 1 with each
// pixel repeated, as the game draws them then.
std::set<std::string>& UnpaintedPictures();

// What the canvas should show, composed pixel by pixel without the game's
// canvas code: the background at (1, 1), then each sprite with the pixels of
// its lower-left colour left out, in the order given.
struct TSprite {
    std::string File;
    int X;
    int Y;
};
TPixels ComposeCanvas(const std::vector<TSprite>& sprites, int scale = 1);

// The state of one bank and of the boat, as the scene draws them.
struct TBankState {
    bool Vlk = false;
    bool Koza = false;
    bool Kapusta = false;
};
enum class TDock { Right, Left, None };
struct TSceneState {
    TBankState Right{true, true, true};
    TBankState Left{};
    TDock Dock = TDock::Right;
    int BoatX = TestLayout().Right.Boat.X; // the boat's drawing position when it is docked nowhere
    int BoatY = TestLayout().Right.Boat.Y;
    std::string Cargo; // "", "vlk.bmp", "koza.bmp" or "kapusta.bmp"
};
// The pieces standing on a bank, where the layout puts them: the wolf, the goat, the cabbage.
std::vector<TSprite> BankSprites(const TBankState& bank, const TTestLayout::TBank& at);
// The sprites of a repaint for the state: right bank (docked boat first), left bank, the boat with its cargo.
std::vector<TSprite> SceneSprites(const TSceneState& state);
TPixels ComposeScene(const TSceneState& state, int scale = 1);

// The client area the window shows for a canvas: canvas (x, y) at client (x - 1, y - 1), the restart picture on top.
// At a scale, both are `scale` times larger and every position `scale` times further.
TPixels ClientFor(const TPixels& canvas, int scale = 1);

// Where two rasters differ: empty when they are equal, else the first difference.
// Rows from `skipTop` to `skipBottom` (inclusive) are left out when given.
std::string FirstDifference(const TPixels& actual, const TPixels& expected, int skipTop = -1, int skipBottom = -1);

// The number of pure red pixels within rows y0..y1 of a raster.
int RedPixels(const TPixels& raster, int y0, int y1);

// The canvas band where the messages are written, in canvas rows.
inline const int kMessageTop = TestLayout().MessageTop;
inline const int kMessageBottom = TestLayout().MessageBottom;

// One step of a game of tests/data/games.json, from the state the steps before it left.
struct TGameStep {
    std::string What;
    std::string Click;     // the zone clicked, by its name in the window definition; "" for a key
    int Key = 0;           // the key's Windows key code; 0 for a click
    TShiftState Shift = 0; // the modifier keys held with it
    bool Repeat = false;   // the key's automatic repeat
    bool Still = false;    // it changes nothing: the picture stays as it was
    bool BoatMoves = false; // the boat is at the other bank after it: a crossing ran (or a new game began)
    TSceneState After;
    bool Message = false;  // a message is written after it
    std::vector<std::string> Said; // what a screen reader is told of it, a crossing's arrival too (where the game lists it)
    std::string Described;         // the state it is described by afterwards (where the game lists it)
};
// The steps of the game of that name, from the first picture.
std::vector<TGameStep> GameSteps(const std::string& game);
// What the game of that name says at its end.
std::string GameSaid(const std::string& game);
// The Windows key code of a key by its X name, as tests/data/keys.json gives it.
int KeyCode(const std::string& name);
// The help that F1 shows.
std::string ExpectedHelpText();

// The game started, by each test, on a screen of the density it names; the
// density is set back to 96 dots per inch afterwards.
class DenseProgramTest : public ProgramTest {
protected:
    void Start(TScreenDensity density)
    {
        SetHeadlessDensity(density);
        ProgramTest::SetUp();
        ASSERT_EQ(ExitCode(), 0);
    }
    void SetUp() override {}
    void TearDown() override
    {
        SetHeadlessDensity({});
        ProgramTest::TearDown();
    }
    // A click at a client point as the player makes it at `scale`: on the last
    // screen pixel of that client pixel, so that a division that rounds wrong
    // shows.
    void ClickAt(TClientPoint p, int scale) { Screen().Click(p.X * scale + scale - 1, p.Y * scale + scale - 1); }
    // The window shows exactly the scene in `state` composed at `scale`.
    void ExpectScreen(const TSceneState& state, int scale, const std::string& what)
    {
        EXPECT_EQ(FirstDifference(Screen().Screen(), ClientFor(ComposeScene(state, scale), scale)), "") << what;
    }
};
