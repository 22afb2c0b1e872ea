// Taking moves back and making them again: every picture on the way is the one of a game played straight there.
#include "TestSupport.h"
#include "Zones.h"

#include "scene/Zarno.h"
#include "window/Unit1.h"

namespace {

// One key press (with its modifier keys, or its repeat), and how long the game then runs on.
struct Press {
    int Key;
    TShiftState Shift = 0;
    bool Repeat = false;
    int ThenMs = 0;
};
using Presses = std::vector<Press>;

const Press kCross{Vk::Space, 0, false, kCrossingMs};
const Press kUndoU{'U'}, kUndoCtrl{'Z', ssCtrl};
const Press kRedoR{'R', 0, false, kCrossingMs}, kRedoCtrlY{'Y', ssCtrl, false, kCrossingMs},
    kRedoCtrlShiftZ{'Z', ssCtrl | ssShift, false, kCrossingMs};

// The winning game, straight.
const Presses kWin = {{'2'}, kCross, kCross, {'1'}, kCross, {'2'}, kCross, {'3'}, kCross, kCross, {'2'}, kCross};

Presses Concat(Presses a, const Presses& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Presses Head(const Presses& keys, std::size_t n)
{
    return Presses(keys.begin(), keys.begin() + std::ptrdiff_t(n));
}

} // namespace

class Undo : public GameTest {
protected:
    void Play(const Presses& keys)
    {
        for (const Press& p : keys) {
            Screen().Chord(p.Key, p.Shift, p.Repeat);
            if (p.ThenMs)
                Screen().Advance(p.ThenMs);
        }
    }
    void NewGame() { Screen().Key('N'); }

    // What a new game played straight with `keys` shows, and whether it is over then.
    std::pair<TPixels, bool> Straight(const Presses& keys)
    {
        NewGame();
        Play(keys);
        return {GameCanvas(), CurrentScene->IsGameOver()};
    }

    // The canvas (and the window showing it) is the straight game's, pixel for pixel.
    void ExpectAsStraight(const std::pair<TPixels, bool>& straight, const std::string& what)
    {
        EXPECT_EQ(FirstDifference(GameCanvas(), straight.first), "") << what;
        EXPECT_EQ(CurrentScene->IsGameOver(), straight.second) << what;
        EXPECT_EQ(FirstDifference(Screen().Screen(), ClientFor(GameCanvas())), "") << what;
    }
};

TEST_F(Undo, EveryStepShowsWhatAGamePlayedStraightToTheSamePlaceShows)
{
    struct Step {
        Presses Keys;     // pressed after the steps before
        Presses Straight; // a new game played straight to the same place
    };
    struct Case {
        const char* What;
        std::vector<Step> Steps;
    };
    const Press kLoadGoat{'2'}, kLoadWolf{'1'}, kUnload{'0'};
    const std::vector<Case> cases = {
        {"loads, unloads and crossings taken back one by one and made again",
         {
             {{kLoadGoat}, {kLoadGoat}},
             {{kCross}, {kLoadGoat, kCross}},
             {{kUndoU}, {kLoadGoat}},
             {{kUndoCtrl}, {}},
             {{kUndoU}, {}}, // nothing is left to take back
             {{kRedoR}, {kLoadGoat}},
             {{kRedoCtrlY}, {kLoadGoat, kCross}}, // the crossing made again, thirty ticks
             {{kRedoR}, {kLoadGoat, kCross}},     // nothing is left to make again
             {{kLoadGoat}, {kLoadGoat, kCross, kLoadGoat}},
             {{kUnload}, {kLoadGoat, kCross, kLoadGoat, kUnload}},
             {{kUndoCtrl}, {kLoadGoat, kCross, kLoadGoat}},
             {{kRedoCtrlShiftZ}, {kLoadGoat, kCross, kLoadGoat, kUnload}},
             {{kUndoU, kUndoU, kUndoU}, {kLoadGoat}},
             {{kRedoR, kRedoR}, {kLoadGoat, kCross, kLoadGoat}},
         }},
        {"an eating taken back, made again and then replaced by another move",
         {
             {{kLoadWolf, kCross}, {kLoadWolf, kCross}}, // the goat eats the cabbage: over
             {{kUndoCtrl}, {kLoadWolf}},                 // the cabbage back, the wolf in the boat, not over
             {{kRedoR}, {kLoadWolf, kCross}},            // eaten again
             {{kUndoU}, {kLoadWolf}},
             {{kUnload}, {kLoadWolf, kUnload}},          // a new move: nothing to make again now
             {{kRedoR}, {kLoadWolf, kUnload}},
             {{kUndoU}, {kLoadWolf}},
             {{kUndoU}, {}},
         }},
        {"the success taken back and made again",
         {
             {kWin, kWin},
             {{kUndoU}, Head(kWin, 11)},
             {{kUndoU}, Head(kWin, 10)},
             {{kRedoCtrlY, kRedoCtrlY}, kWin},
             {{kCross}, kWin}, // over: the keys of the game do nothing
             {{kUndoCtrl, kUndoCtrl, kUndoCtrl}, Head(kWin, 9)},
         }},
        {"a new game starts with nothing to take back or make again",
         {
             {{kLoadGoat, kCross, {'N'}}, {}},
             {{kUndoU}, {}},
             {{kRedoR}, {}},
             {{kLoadWolf, kUndoU, {Vk::F2}}, {}},
             {{kRedoR}, {}},
         }},
        {"during a crossing neither undo nor redo does anything",
         {
             {{kLoadGoat, {Vk::Space, 0, false, 400}}, {kLoadGoat, {Vk::Space, 0, false, 400}}},
             {{kUndoU, kUndoCtrl, {'Y', ssCtrl}, {'R'}}, {kLoadGoat, {Vk::Space, 0, false, 400}}},
             {{{'R', 0, false, 1200}}, {kLoadGoat, kCross}}, // and the crossing arrives as ever
             {{kUndoU}, {kLoadGoat}},
             {{kRedoR}, {kLoadGoat, kCross}},
         }},
        {"a key held down takes back or makes again once",
         {
             {{kLoadGoat, kCross, kLoadGoat}, {kLoadGoat, kCross, kLoadGoat}},
             {{{'U', 0, true}, {'Z', ssCtrl, true}}, {kLoadGoat, kCross, kLoadGoat}},
             {{kUndoU, {'U', 0, true}, {'U', 0, true}}, {kLoadGoat, kCross}},
             {{kRedoR, {'R', 0, true}, {'Y', ssCtrl, true}}, {kLoadGoat, kCross, kLoadGoat}},
         }},
        {"what changes nothing is no move",
         {
             {{kLoadGoat, kLoadWolf, {'3'}}, {kLoadGoat}}, // the boat is full
             {{kUndoU}, {}},
             {{kRedoR, kCross, kUnload, kUnload}, {kLoadGoat, kCross}}, // the boat is empty
             {{kUndoU}, {kLoadGoat}},
         }},
        {"keys with Ctrl or Alt are not the game's but its shortcuts",
         {
             {{kLoadGoat, {'1', ssCtrl}, {'0', ssCtrl}, {Vk::Space, ssCtrl, false, kCrossingMs}}, {kLoadGoat}},
             {{{'U', ssCtrl}, {'Z', ssAlt}, {'Z', ssCtrl | ssAlt}, {'N', ssCtrl}}, {kLoadGoat}},
             {{{'Z', ssCtrl | ssShift}, {'Y', ssCtrl}}, {kLoadGoat}}, // nothing to make again
             {{{'Z'}, {'Y'}}, {kLoadGoat}}, // plain Z and Y are no shortcuts
             {{{'U', ssShift}}, {}},
             {{{'R', ssShift}}, {kLoadGoat}},
         }},
    };
    for (const Case& c : cases) {
        Presses played;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            const Step& step = c.Steps[i];
            const std::string what = std::string(c.What) + ", step " + std::to_string(i + 1);
            const auto straight = Straight(step.Straight);
            NewGame();
            played = Concat(played, step.Keys);
            Play(played);
            ExpectAsStraight(straight, what);
        }
    }
    EXPECT_TRUE(Screen().MessageBoxes().empty());
}

TEST_F(Undo, ThePlayerWhoLeftTheGoatWithTheCabbageSeesThemAndTheBoatAsBeforeThatCrossing)
{
    // Clicks make moves as keys do.
    ClickZone("PravyVlkImg");
    ClickZone("PravyChodImg");
    WaitCrossing();
    ASSERT_TRUE(CurrentScene->IsGameOver());
    ASSERT_GT(RedPixels(GameCanvas(), kMessageTop, kMessageBottom), 100) << "the goat ate the cabbage";
    const int presents = Screen().PresentCount();
    Screen().Chord('Z', ssCtrl);
    const TSceneState before{{false, true, true}, {}, TDock::Right, 0, 0, "vlk.bmp"};
    EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene(before)), "") << "no message, the cabbage back on its bank";
    EXPECT_EQ(FirstDifference(Screen().Screen(), ClientFor(GameCanvas())), "");
    EXPECT_EQ(Screen().PresentCount(), presents + 1) << "shown at once, in one present";
    EXPECT_FALSE(CurrentScene->IsGameOver());
    // The game goes on from there, by clicks too: the wolf ashore, the goat across.
    ClickZone("Image2");
    ClickZone("PravyKozaImg");
    ClickZone("PravyChodImg");
    WaitCrossing();
    EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene({{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""})), "");
    EXPECT_FALSE(CurrentScene->IsGameOver());
    // The pointer follows the game taken back: the goat's place on the left is live, then not.
    const TClientPoint goat = ZonePoint("LavyKozaImg");
    Screen().MoveTo(goat.X, goat.Y);
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Hand);
    Screen().Key('U');
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Arrow);
    EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene({{true, false, true}, {}, TDock::Right, 0, 0, "koza.bmp"})), "");
}

TEST_F(Undo, AClickThatChangesNothingDuringACrossingIsNoMove)
{
    Screen().Key('2');
    Screen().Key(Vk::Space);
    Screen().Advance(400);
    ClickZone("Image2"); // the cargo place: it repaints, but the boat is docked nowhere
    ClickZone("LavyVonImg");
    Screen().Advance(1200);
    Screen().Key('U');
    EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene({{true, false, true}, {}, TDock::Right, 0, 0, "koza.bmp"})), "")
        << "the crossing taken back, not a click";
    Screen().Key('U');
    EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene({})), "");
}

TEST_F(Undo, AMoveTakenBackOrMadeAgainIsSaidWithTheStateItLeadsTo)
{
    const std::string start = "Lo\u010fka je pri pravom brehu. Na \u013eavom brehu: nikto. "
                              "Na pravom brehu: vlk, koza, kapusta.";
    const std::string loaded = "Lo\u010fka je pri pravom brehu. V lo\u010fke: koza. Na \u013eavom brehu: nikto. "
                               "Na pravom brehu: vlk, kapusta.";
    Screen().Key('2');
    Screen().ClearSaid();
    Screen().Chord('Z', ssCtrl);
    EXPECT_EQ(Screen().Said(), std::vector<std::string>{"\u0164ah sp\u00e4\u0165. " + start});
    EXPECT_EQ(Screen().DescribedState(), start);
    Screen().ClearSaid();
    Screen().Key('R');
    EXPECT_EQ(Screen().Said(), std::vector<std::string>{"\u0164ah znova. " + loaded});
    EXPECT_EQ(Screen().DescribedState(), loaded);
    // With nothing to take back or make again, nothing is said.
    Screen().ClearSaid();
    Screen().Key('R');
    Screen().Key('U');
    Screen().Key('U');
    EXPECT_EQ(Screen().Said(), std::vector<std::string>{"\u0164ah sp\u00e4\u0165. " + start});
}

TEST_F(Undo, AHostIsToldWhetherAMoveCanBeTakenBackOrMadeAgainOrHinted)
{
    using Live = std::vector<TCommandLive>;
    const auto live = [](bool undo, bool redo, bool hint) {
        return Live{{"undo", undo}, {"redo", redo}, {"hint", hint}};
    };
    EXPECT_EQ(Screen().CommandsLiveShown(), live(false, false, true)) << "a new game has nothing to take back";
    Screen().Key('2');
    EXPECT_EQ(Screen().CommandsLiveShown(), live(true, false, true));
    Screen().Key(Vk::Space);
    EXPECT_EQ(Screen().CommandsLiveShown(), live(false, false, false)) << "nothing while the boat crosses";
    Screen().Advance(kCrossingMs);
    EXPECT_EQ(Screen().CommandsLiveShown(), live(true, false, true)) << "the crossing arrived";
    Screen().Key('U');
    EXPECT_EQ(Screen().CommandsLiveShown(), live(true, true, true));
    Screen().Key('U');
    EXPECT_EQ(Screen().CommandsLiveShown(), live(false, true, true));
    Screen().Key('N');
    EXPECT_EQ(Screen().CommandsLiveShown(), live(false, false, true)) << "a new game forgets the moves";
    Screen().Key('1');
    Screen().Key(Vk::Space);
    Screen().Advance(kCrossingMs);
    EXPECT_EQ(Screen().CommandsLiveShown(), live(true, false, false)) << "the goat ate the cabbage: no hint";
}
