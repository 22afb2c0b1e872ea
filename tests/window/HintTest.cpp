// The hint: from every position the game can reach it makes the first move of a shortest way to the success, as a
// move like the player's; and a game its host kept comes back as it stood.
#include "TestSupport.h"

#include "model/ZarnoBreh.h"
#include "scene/Zarno.h"
#include "window/Commands.h"
#include "window/Game.h"
#include "window/GameState.h"
#include "window/Program.h"
#include "window/Unit1.h"

#include <algorithm>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace {

// The puzzle's rules written out once more, apart from the game's code: where
// each piece is (on the right bank, on the left one, in the boat, eaten) and
// where the boat is.
enum Place { Right, Left, Boat };
struct State {
    Place Piece[3]{Right, Right, Right}; // the wolf, the goat, the cabbage
    bool BoatRight = true;
    bool operator<(const State& o) const
    {
        return std::tie(Piece[0], Piece[1], Piece[2], BoatRight) <
               std::tie(o.Piece[0], o.Piece[1], o.Piece[2], o.BoatRight);
    }
    bool operator==(const State& o) const { return !(*this < o) && !(o < *this); }
};

struct Next {
    State After;
    bool Eaten = false;
    bool Won = false;
};

// Every move from a state: each piece into the empty boat from the boat's
// bank, the boat's piece ashore, and the crossing, which leaves the goat with
// the cabbage or the wolf with the goat (but never all three) to eat, and
// puts its piece ashore on the other bank.
std::vector<Next> Moves(const State& s)
{
    const Place bank = s.BoatRight ? Right : Left;
    int inBoat = -1;
    for (int p = 0; p < 3; ++p)
        if (s.Piece[p] == Boat)
            inBoat = p;
    std::vector<Next> moves;
    for (int p = 0; p < 3 && inBoat < 0; ++p)
        if (s.Piece[p] == bank) {
            Next n{s};
            n.After.Piece[p] = Boat;
            moves.push_back(n);
        }
    if (inBoat >= 0) {
        Next n{s};
        n.After.Piece[inBoat] = bank;
        moves.push_back(n);
    }
    Next cross{s};
    cross.After.BoatRight = !s.BoatRight;
    const bool wolf = s.Piece[0] == bank, goat = s.Piece[1] == bank, cabbage = s.Piece[2] == bank;
    cross.Eaten = goat && wolf != cabbage;
    if (inBoat >= 0)
        cross.After.Piece[inBoat] = s.BoatRight ? Left : Right;
    cross.Won = !cross.Eaten && cross.After.Piece[0] == Left && cross.After.Piece[1] == Left &&
                cross.After.Piece[2] == Left;
    moves.push_back(cross);
    return moves;
}

// The fewest moves from the state to the success, by a breadth-first search; -1 for none.
int Distance(const State& from)
{
    std::map<State, int> seen{{from, 0}};
    std::queue<State> queue;
    queue.push(from);
    while (!queue.empty()) {
        const State s = queue.front();
        queue.pop();
        for (const Next& n : Moves(s)) {
            if (n.Won)
                return seen[s] + 1;
            if (!n.Eaten && seen.emplace(n.After, seen[s] + 1).second)
                queue.push(n.After);
        }
    }
    return -1;
}

// Every state reachable from the start without an eating, and not yet won.
std::vector<State> Reachable()
{
    std::map<State, bool> seen{{State{}, true}};
    std::vector<State> all{State{}};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const Next& n : Moves(all[i]))
            if (!n.Eaten && !n.Won && seen.emplace(n.After, true).second)
                all.push_back(n.After);
    return all;
}

TGamePosition PositionOf(const State& s)
{
    TGamePosition p;
    p.Pravy = {s.Piece[0] == Right, s.Piece[1] == Right, s.Piece[2] == Right};
    p.Lavy = {s.Piece[0] == Left, s.Piece[1] == Left, s.Piece[2] == Left};
    p.AtPravy = s.BoatRight;
    p.Cargo = TGamePosition::None;
    for (int i = 0; i < 3; ++i)
        if (s.Piece[i] == Boat)
            p.Cargo = TGamePosition::TPiece(i + 1);
    return p;
}

State StateOf(const TGamePosition& p)
{
    State s;
    const bool right[] = {p.Pravy.Vlk, p.Pravy.Koza, p.Pravy.Kapusta};
    const bool left[] = {p.Lavy.Vlk, p.Lavy.Koza, p.Lavy.Kapusta};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(p.Cargo == i + 1 ? !right[i] && !left[i] : right[i] != left[i]) << "piece " << i;
        s.Piece[i] = p.Cargo == i + 1 ? Boat : right[i] ? Right : Left;
    }
    s.BoatRight = p.AtPravy;
    return s;
}

std::string Describe(const State& s)
{
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "RLB"[s.Piece[i]];
    return text + (s.BoatRight ? " boat right" : " boat left");
}

bool Won()
{
    return CurrentScene->IsGameOver() && checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh())->AllPresent();
}

} // namespace

class Hint : public GameTest {
protected:
    // H, and the crossing it may start run to its end.
    void PressHint()
    {
        Screen().Key('H');
        Screen().Advance(kCrossingMs);
    }
    // Hints alone from a new game until the game is over: the pictures on the way.
    std::vector<TPixels> HintsFromTheStart()
    {
        Screen().Key('N');
        std::vector<TPixels> pictures;
        for (int i = 0; i < 30 && !CurrentScene->IsGameOver(); ++i) {
            PressHint();
            pictures.push_back(GameCanvas());
        }
        return pictures;
    }
};

TEST_F(Hint, FromEveryReachablePositionItMakesTheFirstMoveOfAShortestWay)
{
    const std::vector<State> all = Reachable();
    ASSERT_GT(all.size(), 10u);
    for (const State& s : all) {
        const int distance = Distance(s);
        ASSERT_GT(distance, 0) << Describe(s);
        Screen().Key('N');
        StartGame(PositionOf(s));
        PressHint();
        if (distance == 1) {
            EXPECT_TRUE(Won()) << Describe(s) << ": one move from the success";
            continue;
        }
        ASSERT_FALSE(CurrentScene->IsGameOver()) << Describe(s);
        const std::optional<TGamePosition> after = CurrentPosition();
        ASSERT_TRUE(after) << Describe(s);
        EXPECT_EQ(Distance(StateOf(*after)), distance - 1) << Describe(s) << " to " << Describe(StateOf(*after));
    }
    EXPECT_TRUE(Screen().MessageBoxes().empty());
}

TEST_F(Hint, HintsAloneWinInTheFewestMovesTheSameWayEveryTime)
{
    const std::vector<TPixels> first = HintsFromTheStart();
    EXPECT_TRUE(Won());
    EXPECT_EQ(int(first.size()), Distance(State{}));
    const std::vector<TPixels> again = HintsFromTheStart();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(FirstDifference(again[i], first[i]), "") << "hint " << i;
    // The same game as the one the tests play by clicks, picture for picture.
    const std::vector<TGameStep> steps = GameSteps("winning game by clicks");
    Screen().Key('N');
    for (std::size_t i = 0; i < first.size(); ++i) {
        ClickZone(steps[i].Click);
        WaitCrossing();
        EXPECT_EQ(FirstDifference(GameCanvas(), first[i]), "") << steps[i].What;
    }
}

TEST_F(Hint, APressSearchesOnceWithTheLiveStateToldAfterIt)
{
    // The guard, the move and the commands' live state told after it (and
    // after the crossing's arrival) ask the same search: one press makes one
    // at most, and a position is never searched twice.
    for (int game = 0; game < 2; ++game) {
        Screen().Key('N');
        for (int i = 0; i < 30 && !CurrentScene->IsGameOver(); ++i) {
            const std::size_t before = GameState().Hints.Searches();
            PressHint();
            EXPECT_LE(GameState().Hints.Searches(), before + 1) << "game " << game << ", hint " << i;
        }
        EXPECT_TRUE(Won());
    }
    EXPECT_LE(GameState().Hints.Searches(), std::size_t(Distance(State{})) + 1) << "the second game searched again";
}

TEST_F(Hint, IsAMoveThePlayerTakesBackAndMakesAgainAndHearsAsThatMove)
{
    const TPixels start = GameCanvas();
    Screen().ClearSaid();
    Screen().Key('2');
    const TPixels loaded = GameCanvas();
    const std::vector<std::string> saidByKey = Screen().Said();
    Screen().Key('U');
    Screen().ClearSaid();
    Screen().Key('H');
    EXPECT_EQ(FirstDifference(GameCanvas(), loaded), "") << "the hint loads the goat";
    EXPECT_EQ(Screen().Said(), saidByKey) << "and is heard as that load";
    Screen().Key('U');
    EXPECT_EQ(FirstDifference(GameCanvas(), start), "") << "taken back";
    Screen().Key('R');
    EXPECT_EQ(FirstDifference(GameCanvas(), loaded), "") << "made again";

    // The hint's crossing crosses as the player's, and it drops what could be made again.
    Screen().Key(Vk::Space);
    Screen().Advance(kCrossingMs);
    const TPixels crossed = GameCanvas();
    Screen().Key('U');
    EXPECT_TRUE(CommandLive("redo"));
    Screen().Key('H');
    Screen().Advance(kCrossingMs);
    EXPECT_EQ(FirstDifference(GameCanvas(), crossed), "");
    EXPECT_FALSE(CommandLive("redo")) << "the hint's move drops the moves taken back";
    Screen().Key('U');
    Screen().Key('U');
    EXPECT_EQ(FirstDifference(GameCanvas(), start), "");
}

TEST_F(Hint, DoesNothingDuringACrossingWithABoxUpOrAfterTheEnd)
{
    Screen().Key('2');
    Screen().Key(Vk::Space);
    Screen().Advance(500);
    Screen().Key('H');
    Screen().Advance(kCrossingMs);
    const TPixels crossed = GameCanvas();
    Screen().Key('U');
    Screen().Key('U');
    Screen().Key('2');
    Screen().Key(Vk::Space);
    Screen().Advance(kCrossingMs);
    EXPECT_EQ(FirstDifference(GameCanvas(), crossed), "") << "the hint during the crossing did nothing";

    // A box's own loop lets the key through to the game behind it.
    const std::optional<TGamePosition> before = CurrentPosition();
    Screen().WhileBoxUp([this] {
        Screen().Key('H');
        RunCommand("hint");
    });
    Screen().Key(Vk::F1);
    Screen().WhileBoxUp({});
    EXPECT_EQ(Screen().MessageBoxes().size(), 1u);
    EXPECT_TRUE(CurrentPosition() == before) << "nothing while the help is up";
    EXPECT_FALSE(CurrentScene->IsCrossing());

    HintsFromTheStart();
    ASSERT_TRUE(Won());
    const TPixels end = GameCanvas();
    EXPECT_FALSE(CommandLive("hint"));
    PressHint();
    EXPECT_EQ(FirstDifference(GameCanvas(), end), "") << "after the end";
    // After an eating, too.
    Screen().Key('N');
    Screen().Key('1');
    Screen().Key(Vk::Space);
    Screen().Advance(kCrossingMs);
    const TPixels eaten = GameCanvas();
    PressHint();
    EXPECT_EQ(FirstDifference(GameCanvas(), eaten), "");
}

// The game the host kept comes back in a window started again, as a reloaded page's does.
class KeptGame : public GameTest {
protected:
    // The window closed and started again, its host handing it `record`; a
    // hostless one's offers no host's part, as a desktop's window does not.
    void StartAgain(const std::string& record, bool hostless = false)
    {
        application_.reset();
        SetHeadlessKeptRecord(record);
        if (hostless)
            SetHeadlessHostless();
        application_ = std::make_unique<TApplication>();
        exitCode_ = RunProgram(*application_);
        ASSERT_EQ(exitCode_, 0);
    }
    void Play(const std::vector<int>& keys)
    {
        for (int key : keys) {
            Screen().Key(key);
            Screen().Advance(kCrossingMs);
        }
    }
};

TEST_F(KeptGame, ComesBackAsItStoodWithItsMovesToTakeBackAndMakeAgain)
{
    struct Case {
        const char* What;
        std::vector<int> Keys;
    };
    const std::vector<Case> cases = {
        {"a new game", {}},
        {"a load", {'2'}},
        {"crossings and hints", {'2', Vk::Space, 'H', 'H', 'H'}},
        {"moves taken back", {'2', Vk::Space, Vk::Space, '1', 'U', 'U', 'U'}},
        {"every move taken back", {'2', 'U'}},
        {"the goat ate the cabbage", {'1', Vk::Space}},
        {"that eating taken back", {'1', Vk::Space, 'U'}},
        {"won by hints", {'H', 'H', 'H', 'H', 'H', 'H', 'H', 'H', 'H', 'H', 'H'}},
    };
    for (const Case& c : cases) {
        Screen().Key('N');
        Play(c.Keys);
        const TPixels picture = GameCanvas();
        const bool over = CurrentScene->IsGameOver();
        const std::string record = Screen().Kept();
        // The pictures the host may keep with it to show before the window runs again, those of the
        // window started again; at an end, its message over them as a line of text.
        const std::vector<TShownPicture> shown = Screen().KeptPicture();
        ASSERT_FALSE(shown.empty()) << c.What;
        EXPECT_EQ(std::any_of(shown.begin(), shown.end(), [](const TShownPicture& p) { return p.Name.empty(); }), over)
            << c.What;
        // What the same moves show after another undo, redo and hint.
        Play({'U'});
        const TPixels undone = GameCanvas();
        Play({'R'});
        const TPixels redone = GameCanvas();

        StartAgain(record);
        EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(picture)), "") << c.What << ": the first picture";
        EXPECT_EQ(CurrentScene->IsGameOver(), over) << c.What;
        EXPECT_EQ(Screen().Kept(), record) << c.What << ": kept again as it was";
        EXPECT_EQ(Screen().KeptPicture(), shown) << c.What << ": the pictures kept with it";
        EXPECT_TRUE(Screen().MessageBoxes().empty()) << c.What;
        Play({'U'});
        EXPECT_EQ(FirstDifference(GameCanvas(), undone), "") << c.What << ": taken back";
        Play({'R'});
        EXPECT_EQ(FirstDifference(GameCanvas(), redone), "") << c.What << ": made again";
    }
}

// A window whose host offers no part of its own (a desktop's) plays as one
// whose host does, is handed nothing to keep, and starts on a new game.
TEST_F(KeptGame, AWindowWithoutAHostsPartPlaysAlikeAndKeepsNothing)
{
    const std::vector<int> keys = {'2', Vk::Space, 'U', 'R', '1', 'H', 'H'};
    const TPixels start = GameCanvas();
    Play(keys);
    const TPixels played = GameCanvas();
    const std::string record = Screen().Kept();
    ASSERT_FALSE(record.empty());
    ASSERT_FALSE(Screen().CommandsLiveShown().empty());
    ASSERT_FALSE(Screen().KeptPicture().empty());
    EXPECT_EQ(Screen().HostAsks(), 1) << "asked for once, when the backend was made";

    StartAgain(record, true);
    EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(start)), "") << "no record was kept: a new game";
    Play(keys);
    EXPECT_EQ(FirstDifference(GameCanvas(), played), "") << "the same moves, the same picture";
    EXPECT_EQ(Screen().HostAsks(), 1);
    EXPECT_EQ(Screen().Kept(), "");
    EXPECT_TRUE(Screen().KeptPicture().empty());
    EXPECT_TRUE(Screen().CommandsLiveShown().empty());
    EXPECT_TRUE(Screen().MessageBoxes().empty());

    StartAgain(record);
    EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(played)), "") << "the next window has the host's part again";
}

TEST_F(KeptGame, ACrossingUnderWayComesBackArrivedWithItsEating)
{
    Screen().Key('1');
    Screen().Key(Vk::Space);
    Screen().Advance(200);
    const std::string record = Screen().Kept();
    Screen().Advance(kCrossingMs);
    const TPixels arrived = GameCanvas();
    StartAgain(record);
    EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(arrived)), "");
    EXPECT_TRUE(CurrentScene->IsGameOver());
    EXPECT_FALSE(CurrentScene->IsCrossing());
    // Said as the eating was said when it came.
    ASSERT_FALSE(Screen().Said().empty());
    EXPECT_EQ(Screen().Said().back(), "Koza zo\xC5\xBErala kapustu.") << Screen().Said().back();
}

TEST_F(KeptGame, ARecordThatDoesNotReadStartsANewGameWithoutAWord)
{
    const TPixels start = GameCanvas();
    const std::vector<std::string> records = {
        "",
        "garbage",
        "zarno-game/2 PPPP 0",
        "zarno-game/1 PPPP",
        "zarno-game/1 PPPP 2 goat",
        "zarno-game/1 PPPP -1 goat",
        "zarno-game/1 PPXP 0",
        "zarno-game/1 P-PP 0",
        "zarno-game/1 BBPP 0",
        "zarno-game/1 PPPP 1 hint",
        "zarno-game/1 LPPP 1 wolf",
        "zarno-game/1 PPPP 2 goat goat",
        "zarno-game/1 PPPP 1 unload",
        "zarno-game/1 PPPP 3 wolf cross cross",
        "zarno-game/1 PPPP 1 goat\x01",
        // Positions no move of the game reaches, and ends played on.
        "zarno-game/1 PLLP 0",
        "zarno-game/1 LLLL 0",
        "zarno-game/1 LLLP 0",
        "zarno-game/1 LLLL 1 cross",
        "zarno-game/1 PPPP 13 goat cross cross wolf cross goat cross cabbage cross cross goat cross cross",
    };
    for (const std::string& record : records) {
        StartAgain(record);
        EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(start)), "") << record;
        EXPECT_TRUE(Screen().MessageBoxes().empty()) << record;
        EXPECT_FALSE(CommandLive("undo")) << record;
        EXPECT_EQ(Screen().Kept(), "") << record << ": dropped for a new game, which keeps nothing";
    }
}
