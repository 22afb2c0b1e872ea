// Whole games played through clicks at client coordinates on the headless window.
#include "TestSupport.h"
#include "Zones.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

namespace {

using Point = TClientPoint;

TZarnoBreh* Lavy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh());
}

TZarnoBreh* Pravy()
{
    return checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh());
}

} // namespace

class Game : public GameTest {
protected:
    // Client points inside each zone, clear of every overlap.
    const Point kPravyVlk = ZonePoint("PravyVlkImg"), kPravyKoza = ZonePoint("PravyKozaImg"),
                kPravyKap = ZonePoint("PravyKapImg"), kPravyChod = ZonePoint("PravyChodImg"),
                kImage2 = ZonePoint("Image2"), kLavyVlk = ZonePoint("LavyVlkImg"), kLavyKoza = ZonePoint("LavyKozaImg"),
                kLavyKap = ZonePoint("LavyKapImg"), kLavyChod = ZonePoint("LavyChodImg"),
                kLavyVon = ZonePoint("LavyVonImg"), kZnovu = ZonePoint("ZnovuImage");
    const TZones& zones_ = TZones::Window();

    void Click(Point p) { ClickAt(p.X, p.Y); }
    // The canvas shows exactly the state, outside the message band; the band
    // holds red text exactly when a message is due.
    void ExpectPicture(const TSceneState& state, bool message, const std::string& step)
    {
        EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene(state), kMessageTop, kMessageBottom), "") << step;
        const int red = RedPixels(GameCanvas(), kMessageTop, kMessageBottom);
        if (message)
            EXPECT_GT(red, 100) << step;
        else
            EXPECT_EQ(FirstDifference(GameCanvas(), ComposeScene(state)), "") << step;
        // What the window shows is the canvas at (-1, -1) with the restart picture above it.
        EXPECT_EQ(FirstDifference(Screen().Screen(), ClientFor(GameCanvas())), "") << step;
    }
};

TEST_F(Game, TheFirstPictureIsTheStandardLayoutBeforeTheWindowIsVisible)
{
    TSceneState start;
    ExpectPicture(start, false, "first picture");
    EXPECT_TRUE(Screen().Visible());
    EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(ComposeScene(start))), "")
        << "the first game is drawn before the window first becomes visible";
    EXPECT_EQ(Screen().PresentCount(), 0);
    EXPECT_FALSE(CurrentScene->IsGameOver());
    EXPECT_EQ(Pravy()->GetLodka(), CurrentScene->GetLodka());
    EXPECT_EQ(Lavy()->GetLodka(), nullptr);
}

TEST_F(Game, AWholeWinningGameInSevenCrossings)
{
    // Up to its success message; the clicks after it are tried below.
    std::vector<TGameStep> steps = GameSteps("winning game by clicks");
    while (steps.back().Still)
        steps.pop_back();
    for (const TGameStep& s : steps) {
        ClickZone(s.Click);
        if (s.BoatMoves)
            WaitCrossing();
        const bool last = &s == &steps.back();
        ExpectPicture(s.After, last, s.What);
        EXPECT_EQ(CurrentScene->IsGameOver(), last) << s.What;
    }
    // The game is over: no command changes anything now.
    const TPixels won = GameCanvas();
    for (Point p : {kLavyVlk, kLavyKoza, kLavyKap, kLavyChod, kLavyVon, kPravyChod, kImage2}) {
        Click(p);
        WaitCrossing();
    }
    EXPECT_TRUE(won.SameContent(GameCanvas()));
    EXPECT_TRUE(Lavy()->AllPresent());
}

TEST_F(Game, LeavingTwoPiecesAloneEndsTheGameWithTheirMessage)
{
    struct Case {
        Point Load;
        TSceneState AfterFirstTick; // the bank just left still shows all it held
        TSceneState AfterSecondTick;
        TSceneState AtTheEnd;
        int Outcome;
    } cases[] = {
        {kPravyVlk,
         {{false, true, true}, {}, TDock::None, 367, 224, "vlk.bmp"},
         {{false, true, false}, {}, TDock::None, 375, 223, "vlk.bmp"},
         {{false, true, false}, {true, false, false}, TDock::Left, 0, 0, ""},
         -1},
        {kPravyKap,
         {{true, true, false}, {}, TDock::None, 367, 224, "kapusta.bmp"},
         {{true, false, false}, {}, TDock::None, 375, 223, "kapusta.bmp"},
         {{true, false, false}, {false, false, true}, TDock::Left, 0, 0, ""},
         -2},
    };
    for (const Case& c : cases) {
        Click(kZnovu);
        Click(c.Load);
        Click(kPravyChod);
        Screen().Advance(50);
        TSceneState first = c.AfterFirstTick;
        first.BoatX = 360 - 7; // 352.666... rounds to 353
        first.BoatY = 224;
        ExpectPicture(first, false, "first tick");
        Screen().Advance(50);
        TSceneState second = c.AfterSecondTick;
        second.BoatX = 345; // 345.333...
        second.BoatY = 223;
        ExpectPicture(second, true, "second tick: eaten");
        EXPECT_FALSE(CurrentScene->IsGameOver());
        // An unload command during the crossing repaints at once, without the message, until the next tick.
        Click(kImage2);
        ExpectPicture(second, false, "repainted by the unload command");
        Screen().Advance(50);
        EXPECT_GT(RedPixels(GameCanvas(), kMessageTop, kMessageBottom), 100);
        WaitCrossing();
        ExpectPicture(c.AtTheEnd, true, "arrived");
        EXPECT_TRUE(CurrentScene->IsGameOver()) << c.Outcome;
    }
}

TEST_F(Game, EachMoveIsAnnouncedWithTheStateAfterIt)
{
    // What a screen reader hears after each command and each arrival, and the state described with it.
    const std::string start = "Lo\u010fka je pri pravom brehu. Na \u013eavom brehu: nikto. "
                              "Na pravom brehu: vlk, koza, kapusta.";
    Click(kZnovu);
    EXPECT_EQ(Screen().Said().back(), "Nov\u00e1 hra. " + start);
    EXPECT_EQ(Screen().DescribedState(), start);
    struct Move {
        Point At;
        const char* Said;
        const char* State;
    };
    const Move moves[] = {
        {kPravyKoza, "Koza je v lo\u010fke.",
         "Lo\u010fka je pri pravom brehu. V lo\u010fke: koza. Na \u013eavom brehu: nikto. Na pravom brehu: vlk, kapusta."},
        {kImage2, "Koza je na pravom brehu.", start.c_str()},
        {kPravyKoza, "Koza je v lo\u010fke.", nullptr},
        {kPravyChod, "Lo\u010fka sa plav\u00ed na \u013eav\u00fd breh.",
         "Lo\u010fka sa plav\u00ed na \u013eav\u00fd breh. V lo\u010fke: koza. Na \u013eavom brehu: nikto. "
         "Na pravom brehu: vlk, kapusta."},
    };
    for (const Move& m : moves) {
        Screen().ClearSaid();
        Click(m.At);
        ASSERT_EQ(Screen().Said(), std::vector<std::string>{m.Said});
        if (m.State) {
            EXPECT_EQ(Screen().DescribedState(), m.State) << m.Said;
        }
    }
    Screen().ClearSaid();
    WaitCrossing();
    const std::string arrived = "Lo\u010fka je pri \u013eavom brehu. Na \u013eavom brehu: koza. "
                                "Na pravom brehu: vlk, kapusta.";
    EXPECT_EQ(Screen().Said(), std::vector<std::string>{arrived}) << "the arrival";
    EXPECT_EQ(Screen().DescribedState(), arrived);
    Screen().ClearSaid();
    Click(kLavyVon);
    EXPECT_EQ(Screen().Said(), std::vector<std::string>{}) << "unloading an empty boat says nothing";

    // The end messages as the picture shows them, at the arrival.
    for (const char* eating : {"the goat eats the cabbage", "the wolf eats the goat"}) {
        Click(kZnovu);
        for (const TGameStep& s : GameSteps(eating)) {
            ClickZone(s.Click);
            if (s.BoatMoves)
                WaitCrossing();
        }
        EXPECT_EQ(Screen().Said().back(), GameSaid(eating)) << eating;
        EXPECT_TRUE(Screen().DescribedState().ends_with(" Hra sa skon\u010dila.")) << Screen().DescribedState();
    }
    Click(kZnovu);
    for (const TGameStep& s : GameSteps("winning game by clicks"))
        if (!s.Still) {
            ClickZone(s.Click);
            WaitCrossing();
        }
    EXPECT_EQ(Screen().Said().back(), GameSaid("winning game by clicks"));
}

TEST_F(Game, TheShortGameAloudSaysTheWordsEveryBackendCarries)
{
    // The words of tests/data/games.json, which the backends' own tests expect their screen readers to get.
    const std::string game = "a short game aloud";
    const nlohmann::json& words = TestData("games.json").at(game);
    EXPECT_EQ(Screen().Said(), words.at("said at the start").get<std::vector<std::string>>());
    EXPECT_EQ(Screen().DescribedState(), words.at("described at the start").get<std::string>());
    for (const TGameStep& s : GameSteps(game)) {
        Screen().ClearSaid();
        Screen().Chord(s.Key, s.Shift, s.Repeat);
        WaitCrossing();
        EXPECT_EQ(Screen().Said(), s.Said) << s.What;
        EXPECT_EQ(Screen().DescribedState(), s.Described) << s.What;
    }
}

TEST_F(Game, AFingerMayMissAZoneByItsReachTheMouseMayNot)
{
    // The restart picture spans client columns 564..629, rows 442..474; the
    // point 6 pixels left of it lies in no zone.
    struct Case {
        int Reach;
        bool Restarts;
    };
    for (const Case c : {Case{0, false}, Case{5, false}, Case{6, true}, Case{8, true}}) {
        Click(kPravyKoza);
        ASSERT_NE(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad(), nullptr);
        Screen().Tap(558, 458, c.Reach);
        EXPECT_EQ(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad() == nullptr, c.Restarts)
            << "reach " << c.Reach;
        Click(kZnovu);
    }
    // Within a zone a finger's press is that zone's, however near another one is.
    Screen().Tap(kPravyKoza.X, kPravyKoza.Y, 8);
    EXPECT_NE(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad(), nullptr);
    // Off every zone it goes to the nearest: at the start, (471, 249) lies
    // 6.08 pixels from the cabbage's zone (its corner at 470, 243) and 7
    // from the ferryman's (column 464), both within a reach of 7 and 8.
    for (const int reach : {7, 8}) {
        Click(kZnovu);
        Screen().Tap(471, 249, reach);
        EXPECT_NE(dynamic_cast<TKapusta*>(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad()), nullptr)
            << "reach " << reach << ": the cabbage is not in the boat";
        EXPECT_EQ(CurrentScene->GetCasovac(), nullptr) << "reach " << reach << ": the boat crosses";
    }
}

TEST_F(Game, CrossingWithAnEmptyBoatLeavingAllThreeEatsNothing)
{
    Click(kPravyChod);
    WaitCrossing();
    TSceneState state;
    state.Dock = TDock::Left;
    ExpectPicture(state, false, "all three left behind together");
    EXPECT_FALSE(CurrentScene->IsGameOver());
}

TEST_F(Game, TheOverlappingZonesGiveTheClickToTheLaterOne)
{
    // Every client point, and a band around the client area, reaches the component the definition
    // puts on top there: of the images that hold the point, the one created last.
    int overlaps = 0;
    for (int y = -2; y < zones_.ClientHeight + 2; ++y)
        for (int x = -2; x < zones_.ClientWidth + 2; ++x) {
            const TZone* expected = zones_.At(x, y);
            TControl* control = Form1->ControlAtPos(x, y);
            if (!expected) {
                ASSERT_EQ(control, nullptr) << x << "," << y;
                continue;
            }
            ASSERT_NE(control, nullptr) << x << "," << y;
            ASSERT_EQ(control->Name, expected->Name) << x << "," << y;
            int holding = 0;
            for (const TZone& z : zones_.All())
                holding += !z.OnClick.empty() && z.Contains(x, y);
            overlaps += holding > 1;
        }
    EXPECT_GT(overlaps, 0) << "the definition's zones overlap, and the later one gets the click";
    // Where the cargo place overlaps the cabbage's zone, the cargo place wins: the goat loaded
    // there goes ashore again, the cabbage stays.
    const Point both = zones_.Overlap("Image2", "PravyKapImg");
    ASSERT_EQ(zones_.At(both.X, both.Y)->Name, "Image2");
    Click(kPravyKoza);
    Click(both);
    EXPECT_EQ(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad(), nullptr);
    ExpectPicture(TSceneState{}, false, "unloaded at the right bank");
}

TEST_F(Game, TheFerrymansHatLiesInTheCabbageZone)
{
    // The ferryman's hat stands out above his zone, into the cabbage's.
    const TZone& ferryman = zones_["PravyChodImg"];
    const Point hat{ferryman.Left + ferryman.Width / 2, ferryman.Top - 6};
    ASSERT_EQ(zones_.At(hat.X, hat.Y)->Name, "PravyKapImg");
    Click(hat);
    EXPECT_FALSE(CurrentScene->IsCrossing());
    TSceneState loaded{{true, true, false}, {}, TDock::Right, 0, 0, "kapusta.bmp"};
    ExpectPicture(loaded, false, "the cabbage is loaded");
    // With the cabbage no longer on the bank the hat does nothing, and it never starts a crossing.
    Click(hat);
    EXPECT_FALSE(CurrentScene->IsCrossing());
    ExpectPicture(loaded, false, "still only the cabbage in the boat");
}

TEST_F(Game, ADragFromOneZoneToAnotherClicksNeither)
{
    Screen().Press(kPravyKoza.X, kPravyKoza.Y);
    Screen().Release(kPravyVlk.X, kPravyVlk.Y);
    Screen().Press(kPravyChod.X, kPravyChod.Y);
    Screen().Release(kPravyKap.X, kPravyKap.Y);
    EXPECT_FALSE(CurrentScene->IsCrossing());
    ExpectPicture(TSceneState{}, false, "nothing happened");
}

TEST_F(Game, ADoubleClickOnAFerrymanStartsOneCrossing)
{
    Screen().DoubleClick(kPravyChod.X, kPravyChod.Y);
    EXPECT_TRUE(CurrentScene->IsCrossing());
    Screen().Advance(30 * 50);
    EXPECT_FALSE(CurrentScene->IsCrossing());
    EXPECT_EQ(Lavy()->GetLodka(), CurrentScene->GetLodka());
    Screen().Advance(5000);
    EXPECT_EQ(Lavy()->GetLodka(), CurrentScene->GetLodka());
    EXPECT_FALSE(Application->NextDeadlineUs().has_value()) << "nothing is left ticking";
}

TEST_F(Game, CommandsDuringACrossing)
{
    TNaklad* goat = Pravy()->GetKoza();
    Click(kPravyKoza);
    Click(kPravyChod);
    Screen().Advance(10 * 50);
    const int x = CurrentScene->GetLodka()->GetX();
    // The load commands and the crossing commands do nothing while the boat is docked at neither bank.
    for (Point p : {kPravyVlk, kPravyKap, kLavyVlk, kLavyChod, kPravyChod}) {
        Click(p);
        EXPECT_EQ(CurrentScene->GetLodka()->GetX(), x);
    }
    EXPECT_EQ(Pravy()->GetVlk() != nullptr, true);
    EXPECT_EQ(checked_cast<TZarnoLodka>(CurrentScene->GetLodka())->GetNaklad(), goat);
    Screen().Advance(20 * 50);
    ExpectPicture({{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""}, false,
                  "the first crossing arrives undisturbed");
}

TEST_F(Game, TheCrossingCommandOfTheOtherBankSendsTheBoatAwayAndBack)
{
    // The boat is at the right bank; the left ferryman's command crosses from the left bank.
    Click(kPravyKoza);
    Click(kLavyChod);
    Screen().Advance(50);
    EXPECT_EQ(CurrentScene->GetLodka()->GetX(), 367);
    EXPECT_EQ(CurrentScene->GetLodka()->GetY(), 226);
    Screen().Advance(29 * 50);
    // Back on the bank it came from, which the route names as its destination; the goat goes ashore there.
    ExpectPicture(TSceneState{}, false, "back at the right bank, unloaded");
    EXPECT_FALSE(CurrentScene->IsGameOver());
}

TEST_F(Game, TheRestartPictureStartsANewGameEvenOnItsWhiteCorners)
{
    const TZone& znovu = zones_["ZnovuImage"];
    for (Point corner : {Point{znovu.Left, znovu.Top}, Point{znovu.Right(), znovu.Top}, Point{znovu.Left, znovu.Bottom()},
                         Point{znovu.Right(), znovu.Bottom()}}) {
        Click(kPravyKoza);
        Click(kPravyChod);
        WaitCrossing();
        ASSERT_EQ(Lavy()->GetLodka(), CurrentScene->GetLodka());
        Click(corner);
        EXPECT_EQ(Pravy()->GetLodka(), CurrentScene->GetLodka());
        ExpectPicture(TSceneState{}, false, "a new game");
    }
}

TEST_F(Game, ANewGameDuringACrossingStopsItAndShowsAtOnce)
{
    Click(kPravyKoza);
    Click(kPravyChod);
    Screen().Advance(12 * 50);
    Click(kZnovu);
    ExpectPicture(TSceneState{}, false, "the new game, at once");
    Screen().Advance(3000);
    ExpectPicture(TSceneState{}, false, "nothing of the old crossing comes back");
    EXPECT_FALSE(Application->NextDeadlineUs().has_value());
    // After a lost game as well.
    Click(kPravyVlk);
    Click(kPravyChod);
    WaitCrossing();
    ASSERT_TRUE(CurrentScene->IsGameOver());
    Click(kZnovu);
    EXPECT_FALSE(CurrentScene->IsGameOver());
    ExpectPicture(TSceneState{}, false, "a new game after the lost one");
}

TEST_F(Game, ClosingTheWindowDuringACrossingEndsCleanly)
{
    Click(kPravyChod);
    Screen().Advance(100);
    Screen().Close();
    EXPECT_TRUE(Application->Terminated());
    // The scene, its running animator and the pieces are released with the window (the sanitizer build checks).
}
