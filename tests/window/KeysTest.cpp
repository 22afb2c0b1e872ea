// The game played with the keys, the help on F1, and the pointer's shape over the zones.
#include "TestSupport.h"

#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

namespace {

struct Point {
    int X, Y;
};

// A point of the window, found from the zones the window definition gives:
// the middle of a zone, or of the area two zones share.
Point Middle(const TControl* zone)
{
    return {zone->Left + zone->Width / 2, zone->Top + zone->Height / 2};
}

Point Shared(const TControl* a, const TControl* b)
{
    const int left = std::max(a->Left, b->Left), right = std::min(a->Left + a->Width, b->Left + b->Width);
    const int top = std::max(a->Top, b->Top), bottom = std::min(a->Top + a->Height, b->Top + b->Height);
    EXPECT_LT(left, right) << a->Name << " and " << b->Name << " do not overlap";
    EXPECT_LT(top, bottom) << a->Name << " and " << b->Name << " do not overlap";
    return {(left + right - 1) / 2, (top + bottom - 1) / 2};
}

// One key press (or its repeat), and how long the game then runs on.
struct Press {
    int Key;
    bool Repeat = false;
    int ThenMs = 0;
};

constexpr int kNumpad1 = Vk::Numpad0 + 1, kNumpad2 = Vk::Numpad0 + 2, kNumpad3 = Vk::Numpad0 + 3;

const TBankState kNone{};

} // namespace

class Keys : public GameTest {
protected:
    void Play(const std::vector<Press>& presses)
    {
        for (const Press& p : presses) {
            Screen().Key(p.Key, p.Repeat);
            if (p.ThenMs)
                Screen().Advance(p.ThenMs);
        }
    }
    void NewGame() { Click(Middle(Form1->ZnovuImage)); }
    void Click(Point p) { ClickAt(p.X, p.Y); }
    void ExpectPicture(const TSceneState& state, bool message, const std::string& what)
    {
        EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene(state), kMessageTop, kMessageBottom), "") << what;
        if (message)
            EXPECT_GT(RedPixels(GameCanvas(), kMessageTop, kMessageBottom), 100) << what;
        else
            EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene(state)), "") << what;
        EXPECT_EQ(FirstDifference(Screen().Screen(), ClientFor(GameCanvas())), "") << what;
    }
};

TEST_F(Keys, EachKeyDoesWhatItsClickDoesAtTheBankWhereTheBoatIsDocked)
{
    struct Case {
        const char* What;
        std::vector<Press> Before; // from a new game
        std::vector<Press> Keys;   // each on its own from the state Before left
        // What the keys lead to; none: each of them changes nothing at all, not even the picture.
        std::optional<TSceneState> After;
        bool Message = false;
        bool Over = false;
        // A key that changes nothing is not even repainted, unless its click's handler repaints too.
        bool Repaints = false;
    };
    EXPECT_EQ(Form1->OnKeyDown.Name, "FormKeyDown") << "bound by name in the window definition";
    const TSceneState start;
    const std::vector<Case> cases = {
        {"1 loads the wolf", {}, {{'1'}, {kNumpad1}}, TSceneState{{false, true, true}, kNone, TDock::Right, 0, 0, "vlk.bmp"}},
        {"2 loads the goat", {}, {{'2'}, {kNumpad2}}, TSceneState{{true, false, true}, kNone, TDock::Right, 0, 0, "koza.bmp"}},
        {"3 loads the cabbage", {}, {{'3'}, {kNumpad3}}, TSceneState{{true, true, false}, kNone, TDock::Right, 0, 0, "kapusta.bmp"}},
        {"0, keypad 0 and Backspace unload", {{'2'}}, {{'0'}, {Vk::Numpad0}, {Vk::Back}}, start},
        {"a second piece for a full boat", {{'2'}}, {{'1'}, {'3'}}, std::nullopt, false, false, true},
        {"Space and Enter cross", {{'2'}}, {{Vk::Space, false, kCrossingMs}, {Vk::Return, false, kCrossingMs}},
         TSceneState{{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}},
        {"at the left bank: 2 loads the goat there", {{'2'}, {Vk::Space, false, kCrossingMs}}, {{'2'}, {kNumpad2}},
         TSceneState{{true, false, true}, kNone, TDock::Left, 0, 0, "koza.bmp"}},
        {"at the left bank: 0 unloads there", {{'2'}, {Vk::Space, false, kCrossingMs}, {'2'}}, {{'0'}, {Vk::Back}},
         TSceneState{{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}},
        {"at the left bank: Enter crosses back", {{'2'}, {Vk::Space, false, kCrossingMs}},
         {{Vk::Return, false, kCrossingMs}, {Vk::Space, false, kCrossingMs}},
         TSceneState{{true, false, true}, {false, true, false}, TDock::Right, 0, 0, ""}},
        {"a piece not on the docked bank", {{'2'}, {Vk::Space, false, kCrossingMs}}, {{'1'}, {'3'}, {'0'}}, std::nullopt,
         false, false, true},
        {"the goat eats the cabbage", {{'1'}}, {{Vk::Space, false, kCrossingMs}},
         TSceneState{{false, true, false}, {true, false, false}, TDock::Left, 0, 0, ""}, true, true},
        {"the wolf eats the goat", {{'3'}}, {{Vk::Return, false, kCrossingMs}},
         TSceneState{{true, false, false}, {false, false, true}, TDock::Left, 0, 0, ""}, true, true},
        {"an automatic repeat does nothing", {},
         {{'1', true}, {'2', true}, {kNumpad3, true}, {Vk::Space, true}, {Vk::F2, true}, {'N', true}}, std::nullopt},
        {"an automatic repeat of an unload does nothing", {{'2'}}, {{'0', true}, {Vk::Back, true}}, std::nullopt},
        {"other keys do nothing", {{'2'}}, {{'4'}, {'A'}, {Vk::F1 + 2}, {Vk::Numpad0 + 4}, {0x1B}}, std::nullopt},
        {"during a crossing only F2 and N act", {{'2'}, {Vk::Space, false, 400}},
         {{'1'}, {'2'}, {'3'}, {'0'}, {Vk::Numpad0}, {Vk::Back}, {Vk::Space}, {Vk::Return}}, std::nullopt},
        {"F2 and N during a crossing: a new game", {{'2'}, {Vk::Space, false, 400}}, {{Vk::F2}, {'N'}}, start},
        {"after the game is over only F2 and N act", {{'1'}, {Vk::Space, false, kCrossingMs}},
         {{'1'}, {'2'}, {'3'}, {'0'}, {Vk::Back}, {Vk::Space, false, kCrossingMs}, {Vk::Return, false, kCrossingMs}},
         std::nullopt},
        {"F2 and N after the game is over: a new game", {{'1'}, {Vk::Space, false, kCrossingMs}}, {{Vk::F2}, {'N'}}, start},
    };
    for (const Case& c : cases) {
        for (const Press& key : c.Keys) {
            NewGame();
            Play(c.Before);
            const std::string what = std::string(c.What) + ", key " + std::to_string(key.Key);
            const TPixels before = GameCanvas();
            const int presents = Screen().PresentCount();
            const bool wasOver = CurrentScene->IsGameOver();
            Play({key});
            if (c.After) {
                ExpectPicture(*c.After, c.Message, what);
                EXPECT_EQ(CurrentScene->IsGameOver(), c.Over) << what;
            } else {
                EXPECT_TRUE(before.SameContent(GameCanvas())) << what;
                if (!key.ThenMs && !c.Repaints) {
                    EXPECT_EQ(Screen().PresentCount(), presents) << what << ": repainted";
                }
                EXPECT_EQ(CurrentScene->IsGameOver(), wasOver) << what;
            }
        }
    }
    EXPECT_TRUE(Screen().MessageBoxes().empty());
}

TEST_F(Keys, AWholeWinningGameWithKeysOnlyEndsAsWithClicks)
{
    // The same game with clicks first, for the picture it ends with.
    for (const TGameStep& s : GameSteps("winning game by clicks"))
        if (!s.Still) {
            ClickZone(s.Click);
            Screen().Advance(kCrossingMs);
        }
    ASSERT_TRUE(CurrentScene->IsGameOver());
    const TPixels wonWithClicks = GameCanvas();

    Screen().Key('N');
    ExpectPicture(TSceneState{}, false, "a new game");
    // A step that should change nothing has the time of a crossing to show otherwise.
    bool won = false;
    for (const TGameStep& s : GameSteps("winning game by keys")) {
        Screen().Chord(s.Key, s.Shift, s.Repeat);
        if (s.BoatMoves || s.Still)
            Screen().Advance(kCrossingMs);
        ExpectPicture(s.After, s.Message, s.What);
        EXPECT_EQ(CurrentScene->IsGameOver(), s.Message) << s.What;
        if (s.Message && !won) {
            won = true;
            EXPECT_EQ(FirstDifference(GameCanvas(), wonWithClicks), "") << "the same success message as with clicks";
        }
    }
    EXPECT_TRUE(won);
    EXPECT_TRUE(Screen().MessageBoxes().empty());
}

TEST_F(Keys, F1ShowsTheHelpInTheInformationBoxAndTheGameGoesOn)
{
    const std::string help = ExpectedHelpText();
    Screen().Key('2');
    Screen().Key(Vk::Space);
    Screen().Advance(500);
    Screen().Key(Vk::F1); // during a crossing, too
    ASSERT_EQ(Screen().MessageBoxes().size(), 1u);
    const TRecordedMessageBox& box = Screen().MessageBoxes()[0];
    EXPECT_EQ(box.Title, "Zarno");
    EXPECT_EQ(box.Text, help);
    EXPECT_EQ(box.Kind, TMessageKind::Information);
    Screen().Key(Vk::F1, true);
    EXPECT_EQ(Screen().MessageBoxes().size(), 1u) << "a repeat of F1 shows no second box";
    // The crossing goes on after OK, and so does the game.
    Screen().Advance(kCrossingMs);
    Screen().Key('2');
    ExpectPicture({{true, false, true}, kNone, TDock::Left, 0, 0, "koza.bmp"}, false, "after the help");
}

TEST_F(Keys, APlayerOfTouchAloneIsToldOfTheTapsAndTheButtonsUnderThePicture)
{
    Screen().SetTouchOnly(true);
    Screen().Key(Vk::F1);
    ASSERT_EQ(Screen().MessageBoxes().size(), 1u);
    EXPECT_EQ(Screen().MessageBoxes()[0].Text, std::string(TestData("texts.json").at("help_touch")));
}

TEST_F(Keys, ThePointerIsTheHandOverAZoneWhoseClickWouldChangeTheGame)
{
    ASSERT_TRUE(Screen().PointerTracking());
    TForm1& f = *Form1;
    const Point zones[] = {
        Middle(f.PravyVlkImg),  Middle(f.PravyKozaImg), Middle(f.PravyKapImg), Middle(f.PravyChodImg),
        Middle(f.Image2),       Middle(f.LavyVlkImg),   Middle(f.LavyKozaImg), Middle(f.LavyKapImg),
        Middle(f.LavyChodImg),  Middle(f.LavyVonImg),   Middle(f.ZnovuImage),  {Middle(f.Image1).X, 20},
        // Where zones overlap the topmost decides: the right cargo place over the cabbage and over the
        // ferryman, the goat over the wolf on the left, the cabbage over the goat on the right.
        Shared(f.PravyKapImg, f.Image2), Shared(f.PravyChodImg, f.Image2), Shared(f.LavyVlkImg, f.LavyKozaImg),
        Shared(f.PravyKozaImg, f.PravyKapImg),
    };
    const TControl* const topmost[] = {f.PravyVlkImg, f.PravyKozaImg, f.PravyKapImg, f.PravyChodImg,
                                       f.Image2,      f.LavyVlkImg,   f.LavyKozaImg, f.LavyKapImg,
                                       f.LavyChodImg, f.LavyVonImg,   f.ZnovuImage,  f.Image1,
                                       f.Image2,      f.Image2,       f.LavyKozaImg, f.PravyKapImg};
    for (std::size_t i = 0; i < std::size(zones); ++i)
        ASSERT_EQ(f.ControlAtPos(zones[i].X, zones[i].Y), topmost[i]) << "zone " << i;
    for (const TControl* zone : topmost)
        EXPECT_EQ(zone->Cursor, zone == f.Image1 ? TCursor::crDefault : TCursor::crHandPoint) << zone->Name;

    struct State {
        const char* What;
        std::vector<Press> Keys; // from a new game
        const char* Shapes;      // for each point above: H the hand, . the arrow
    } states[] = {
        // The points in order: the right bank's wolf, goat, cabbage, ferryman and cargo place, the left
        // bank's likewise, the restart picture, the drawing image alone, then the four overlaps.
        {"the start", {}, "HHHH....H.H....H"},
        {"the goat in the boat", {{'2'}}, "...HH...H.H.HH.."},
        {"a crossing", {{'2'}, {Vk::Space, false, 500}}, "..........H....."},
        {"the goat across", {{'2'}, {Vk::Space, false, kCrossingMs}}, "...H..H.H.H...H."},
        {"the goat in the boat on the left", {{'2'}, {Vk::Space, false, kCrossingMs}, {'2'}}, "...H....HHH....."},
        {"the wolf and the goat across",
         {{'2'}, {Vk::Space, false, kCrossingMs}, {Vk::Space, false, kCrossingMs}, {'1'}, {Vk::Space, false, kCrossingMs}},
         "...H.HH.H.H...H."},
        {"the cabbage and the goat across",
         {{'2'}, {Vk::Space, false, kCrossingMs}, {Vk::Space, false, kCrossingMs}, {'3'}, {Vk::Space, false, kCrossingMs}},
         "...H..HHH.H...H."},
        {"the game is over", {{'1'}, {Vk::Space, false, kCrossingMs}}, "..........H....."},
    };
    for (const State& s : states) {
        NewGame();
        Play(s.Keys);
        const int presents = Screen().PresentCount();
        std::string seen;
        for (const Point& p : zones) {
            Screen().MoveTo(p.X, p.Y);
            seen += Screen().PointerShape() == TPointerShape::Hand ? 'H' : '.';
        }
        EXPECT_EQ(seen, s.Shapes) << s.What;
        EXPECT_EQ(Screen().PresentCount(), presents) << s.What << ": the pointer's motion repainted";
    }
}

TEST_F(Keys, ThePointerFollowsTheGameUnderAStillPointer)
{
    // Over the goat's place on the left bank: the arrow until the goat arrives there.
    Screen().MoveTo(Middle(Form1->LavyKozaImg).X, Middle(Form1->LavyKozaImg).Y);
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Arrow);
    Screen().Key('2');
    Screen().Key(Vk::Space);
    Screen().Advance(1000);
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Arrow) << "during the crossing";
    const int changes = Screen().PointerShapeChanges();
    Screen().Advance(600);
    ASSERT_EQ(Form1->LavyKozaImg, Form1->ControlAtPos(Middle(Form1->LavyKozaImg).X, Middle(Form1->LavyKozaImg).Y));
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Hand) << "the crossing ended under the pointer";
    EXPECT_EQ(Screen().PointerShapeChanges(), changes + 1) << "the backend hears of a change only";
    // A key under the still pointer: the goat goes into the boat and its place is dead.
    Screen().Key('2');
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Arrow);
    // A click tells where the pointer is as motion does.
    Click(Middle(Form1->ZnovuImage));
    EXPECT_EQ(Screen().PointerShape(), TPointerShape::Hand);
}
