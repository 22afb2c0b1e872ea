// Seeded random presses, releases, double clicks, restarts, moves taken back and made again, and clock advances
// on the whole game.
//
// After every event the game must agree with a small model of its rules kept
// here: where each piece is, where the boat is, whether a crossing runs, the
// game-over flag, and (every few events, and after every crossing) the whole
// picture and whether a message shows. A failing run prints its seed; replay it
// with ZARNO_PROPERTY_SEED=<seed> (and ZARNO_PROPERTY_EVENTS=<count>).
#include "TestSupport.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

enum Piece { Vlk, Koza, Kapusta, None };
enum Side { Right, Left, Nowhere };
enum Command { LoadLeft, LoadRight, CrossRightToLeft, CrossLeftToRight, UnloadLeft, UnloadRight, Restart, Nothing };

// What each click zone of the window definition commands, by its name.
struct Meaning {
    const char* Name;
    Command Cmd;
    Piece Which;
};
const Meaning kMeanings[] = {
    {"LavyVlkImg", LoadLeft, Vlk},          {"LavyKozaImg", LoadLeft, Koza},       {"LavyKapImg", LoadLeft, Kapusta},
    {"PravyVlkImg", LoadRight, Vlk},        {"PravyKozaImg", LoadRight, Koza},     {"PravyKapImg", LoadRight, Kapusta},
    {"PravyChodImg", CrossRightToLeft, None}, {"LavyChodImg", CrossLeftToRight, None},
    {"LavyVonImg", UnloadLeft, None},       {"Image2", UnloadRight, None},         {"ZnovuImage", Restart, None},
};

struct Zone {
    int X, Y, W, H;
    Command Cmd;
    Piece Which;
};
// The click zones, placed as the window definition places them, in creation order; where they
// overlap the later one gets the click.
const std::vector<Zone>& Zones()
{
    static const std::vector<Zone> zones = [] {
        std::vector<Zone> result;
        for (const TZone& z : TZones::Window().All()) {
            if (z.OnClick.empty())
                continue;
            const Meaning* m = nullptr;
            for (const Meaning& candidate : kMeanings)
                if (z.Name == candidate.Name)
                    m = &candidate;
            if (!m)
                throw std::runtime_error("the property test knows no click zone " + z.Name);
            result.push_back({z.Left, z.Top, z.Width, z.Height, m->Cmd, m->Which});
        }
        return result;
    }();
    return zones;
}

// The zones a random click aims at: all but the restart, which is an event of its own.
const std::vector<Zone>& Targets()
{
    static const std::vector<Zone> targets = [] {
        std::vector<Zone> result;
        for (const Zone& z : Zones())
            if (z.Cmd != Restart)
                result.push_back(z);
        return result;
    }();
    return targets;
}

const Zone* ZoneAt(int x, int y)
{
    for (auto z = Zones().rbegin(); z != Zones().rend(); ++z)
        if (x >= z->X && y >= z->Y && x < z->X + z->W && y < z->Y + z->H)
            return &*z;
    return nullptr;
}

const char* const kFiles[] = {"vlk.bmp", "koza.bmp", "kapusta.bmp"};
// Where the boat lies at each bank (Right, Left), as the tests' layout says.
const int kBankX[] = {TestLayout().Right.Boat.X, TestLayout().Left.Boat.X};
const int kBankY[] = {TestLayout().Right.Boat.Y, TestLayout().Left.Boat.Y};

// The game's rules, written out plainly.
struct Model {
    bool Slot[2][3] = {{true, true, true}, {false, false, false}};
    Piece Cargo = None;
    Side Dock = Right;
    bool Over = false;
    bool Eaten[3] = {false, false, false};
    bool Message = false;
    // The running crossing.
    bool Crossing = false;
    Side From = Right, To = Left;
    std::int64_t Started = 0;
    int Ticks = 0;
    int Outcome = 0;
    double X = kBankX[Right], Y = kBankY[Right], DX = 0, DY = 0;

    void Start(Side from, Side to, std::int64_t now)
    {
        Crossing = true;
        From = from;
        To = to;
        Started = now;
        Ticks = 0;
        Outcome = 0;
        DX = double(kBankX[to] - kBankX[from]) / 30;
        DY = double(kBankY[to] - kBankY[from]) / 30;
        Dock = Nowhere;
    }

    // Applies the command; true when it changed the game: a move, which can
    // be taken back (a restart is none: it starts with no moves).
    bool Apply(Command c, Piece which, std::int64_t now)
    {
        if (c == Restart) {
            *this = Model();
            return false;
        }
        if (Over || c == Nothing)
            return false;
        switch (c) {
        case LoadLeft:
        case LoadRight: {
            const Side bank = c == LoadLeft ? Left : Right;
            if (Dock != bank)
                return false;
            const bool moved = Cargo == None && Slot[bank][which];
            if (Cargo == None) {
                if (Slot[bank][which])
                    Cargo = which;
                Slot[bank][which] = false;
            }
            Message = false;
            return moved;
        }
        case UnloadLeft:
        case UnloadRight: {
            const Side bank = c == UnloadLeft ? Left : Right;
            const bool moved = Dock == bank && Cargo != None;
            if (moved) {
                Slot[bank][Cargo] = true;
                Cargo = None;
            }
            Message = false;
            return moved;
        }
        case CrossRightToLeft:
        case CrossLeftToRight:
            if (Crossing)
                return false;
            if (c == CrossRightToLeft)
                Start(Right, Left, now);
            else
                Start(Left, Right, now);
            return true;
        default:
            return false;
        }
    }

    // Every tick that falls due up to `until`.
    void RunUntil(std::int64_t until)
    {
        while (Crossing && Started + 50 * (Ticks + 1) <= until)
            Tick();
    }

    void Tick()
    {
        ++Ticks;
        X += DX;
        Y += DY;
        if (DX > 0 && std::fabs(kBankX[To] - X) < DX)
            DX = DY = 0;
        if (Ticks == 2) {
            bool* s = Slot[From];
            if (!s[Vlk] && s[Koza] && s[Kapusta]) {
                s[Kapusta] = false;
                Eaten[Kapusta] = true;
                Outcome = -1;
            }
            if (s[Vlk] && s[Koza] && !s[Kapusta]) {
                s[Koza] = false;
                Eaten[Koza] = true;
                Outcome = -2;
            }
        }
        Message = Outcome < 0;
        if (Ticks < 30)
            return;
        Crossing = false;
        Dock = To;
        X = kBankX[To];
        Y = kBankY[To];
        if (Cargo != None) {
            Slot[To][Cargo] = true;
            Cargo = None;
        }
        const bool success = Slot[Left][Vlk] && Slot[Left][Koza] && Slot[Left][Kapusta];
        Over = success || Outcome < 0;
        Message = Over;
    }

    TSceneState Scene() const
    {
        TSceneState s;
        s.Right = {Slot[Right][Vlk], Slot[Right][Koza], Slot[Right][Kapusta]};
        s.Left = {Slot[Left][Vlk], Slot[Left][Koza], Slot[Left][Kapusta]};
        s.Dock = Dock == Right ? TDock::Right : Dock == Left ? TDock::Left : TDock::None;
        s.BoatX = int(std::lrint(X));
        s.BoatY = int(std::lrint(Y));
        s.Cargo = Cargo == None ? "" : kFiles[Cargo];
        return s;
    }
};

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

class Property : public GameTest {
protected:
    int Crossings = 0; // finished ones
    int Overs = 0;     // crossings that ended the game
    int Undos = 0;     // moves taken back, and of them games that were over
    int UndosOfOver = 0;
    int Redos = 0;     // moves made again

    // Which of the three pieces of the current game lies where; every piece
    // is in at most one place, and in none once eaten.
    void CheckPieces(const Model& m, const std::string& where)
    {
        const auto& pieces = CurrentScene->GetPieces();
        ASSERT_EQ(pieces.size(), 3u);
        auto* left = checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh());
        auto* right = checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh());
        auto* boat = checked_cast<TZarnoLodka>(CurrentScene->GetLodka());
        const TNaklad* places[2][3] = {{right->GetVlk(), right->GetKoza(), right->GetKapusta()},
                                       {left->GetVlk(), left->GetKoza(), left->GetKapusta()}};
        for (int p = 0; p < 3; ++p) {
            int found = 0;
            for (int side = 0; side < 2; ++side) {
                found += places[side][p] == pieces[std::size_t(p)].get();
                ASSERT_EQ(places[side][p] != nullptr, m.Slot[side][p]) << where << ": slot " << side << "/" << p;
            }
            found += boat->GetNaklad() == pieces[std::size_t(p)].get();
            ASSERT_EQ(found, m.Eaten[p] ? 0 : 1) << where << ": piece " << p;
        }
        ASSERT_EQ(boat->GetNaklad() == nullptr, m.Cargo == None) << where;
        if (m.Cargo != None) {
            ASSERT_EQ(boat->GetNaklad(), pieces[std::size_t(m.Cargo)].get()) << where;
        }
        // Docked at exactly one bank between crossings, at none during one.
        const bool atLeft = left->GetLodka() != nullptr, atRight = right->GetLodka() != nullptr;
        ASSERT_EQ(CurrentScene->IsCrossing(), m.Crossing) << where;
        ASSERT_EQ(atLeft, m.Dock == Left) << where;
        ASSERT_EQ(atRight, m.Dock == Right) << where;
        ASSERT_EQ(CurrentScene->IsGameOver(), m.Over) << where;
        ASSERT_EQ(CurrentScene->GetLodka()->GetX(), int(std::lrint(m.X))) << where;
        ASSERT_EQ(CurrentScene->GetLodka()->GetY(), int(std::lrint(m.Y))) << where;
    }

    // What the window shows: the canvas from (1, 1) on, which the scene repaints whole.
    // (Its row 0 and column 0 are never seen and keep whatever was last drawn there.)
    void CheckPicture(const Model& m, const std::string& where)
    {
        const TPixels& shown = Screen().Screen();
        const TPixels expected = ClientFor(ComposeScene(m.Scene()));
        ASSERT_EQ(FirstDifference(shown, expected, kMessageTop - 1, kMessageBottom - 1), "") << where;
        if (m.Message) {
            ASSERT_GT(RedPixels(shown, kMessageTop - 1, kMessageBottom - 1), 100) << where;
        } else {
            ASSERT_EQ(FirstDifference(shown, expected), "") << where << ": no message is due";
        }
    }

    void Play(std::uint64_t seed, int events)
    {
        std::mt19937_64 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto pointIn = [&](const Zone& z) { return std::pair{pick(z.X, z.X + z.W - 1), pick(z.Y, z.Y + z.H - 1)}; };
        // Anywhere within 20 pixels around the client area, or in a zone.
        const int width = TZones::Window().ClientWidth, height = TZones::Window().ClientHeight;
        auto anyPoint = [&]() {
            if (pick(0, 4) == 0)
                return std::pair{pick(-20, width + 19), pick(-20, height + 19)};
            return pointIn(Targets()[std::size_t(pick(0, int(Targets().size()) - 1))]);
        };
        Model m;
        // The moves made, each with the game as it was before it; the first `done` lead to the game now.
        struct Move {
            Model Before;
            Command Cmd;
            Piece Which;
        };
        std::vector<Move> moves;
        std::size_t done = 0;
        auto apply = [&](Command c, Piece which) {
            if (c == Restart) {
                moves.clear();
                done = 0;
            }
            const Model before = m;
            if (m.Apply(c, which, Headless().NowUs() / 1000)) {
                moves.resize(done);
                moves.push_back({before, c, which});
                ++done;
            }
        };
        std::ostringstream log;
        for (int i = 0; i < events; ++i) {
            const int kind = pick(0, 99);
            const bool wasCrossing = m.Crossing;
            std::string what;
            if (kind < 40) {
                auto [x, y] = anyPoint();
                what = "click " + std::to_string(x) + "," + std::to_string(y);
                ClickAt(x, y);
                if (const Zone* z = ZoneAt(x, y))
                    apply(z->Cmd, z->Which);
            } else if (kind < 50) {
                auto [x, y] = anyPoint();
                auto [x2, y2] = anyPoint();
                what = "press " + std::to_string(x) + "," + std::to_string(y) + " release " + std::to_string(x2) +
                       "," + std::to_string(y2);
                Screen().Press(x, y);
                Screen().Release(x2, y2);
                const Zone* z = ZoneAt(x, y);
                if (z && x2 >= z->X && y2 >= z->Y && x2 < z->X + z->W && y2 < z->Y + z->H)
                    apply(z->Cmd, z->Which);
            } else if (kind < 56) {
                auto [x, y] = anyPoint();
                what = "double click " + std::to_string(x) + "," + std::to_string(y);
                Screen().DoubleClick(x, y);
                if (const Zone* z = ZoneAt(x, y))
                    apply(z->Cmd, z->Which);
            } else if (kind < 59) {
                what = "restart";
                ClickZone("ZnovuImage");
                apply(Restart, None);
            } else if (kind < 71) {
                // Undo or redo, by one of their keys; neither acts during a crossing.
                struct Shortcut {
                    const char* Name;
                    int Key;
                    TShiftState Shift;
                    bool Undo;
                };
                static const Shortcut kShortcuts[] = {{"U", 'U', 0, true},
                                                      {"Ctrl+Z", 'Z', ssCtrl, true},
                                                      {"R", 'R', 0, false},
                                                      {"Ctrl+Y", 'Y', ssCtrl, false},
                                                      {"Ctrl+Shift+Z", 'Z', ssCtrl | ssShift, false}};
                const Shortcut& key = kShortcuts[pick(0, 4)];
                what = std::string("key ") + key.Name;
                Screen().Chord(key.Key, key.Shift);
                if (key.Undo && !m.Crossing && done > 0) {
                    ++Undos;
                    UndosOfOver += m.Over;
                    m = moves[--done].Before;
                } else if (!key.Undo && !m.Crossing && !m.Over && done < moves.size()) {
                    ++Redos;
                    const Move& again = moves[done++];
                    m.Apply(again.Cmd, again.Which, Headless().NowUs() / 1000);
                }
            } else {
                const int ms = pick(0, 9) == 0 ? 0 : pick(0, 3) == 0 ? 50 * pick(1, 40) : pick(1, 700);
                what = "advance " + std::to_string(ms);
                Screen().Advance(ms);
                m.RunUntil(Headless().NowUs() / 1000);
            }
            log << i << ": " << what << "\n";
            if (wasCrossing && !m.Crossing && m.Dock != Nowhere) {
                ++Crossings;
                Overs += m.Over;
            }
            const std::string where = "seed " + std::to_string(seed) + ", event " + std::to_string(i) + " (" + what +
                                      ")";
            CheckPieces(m, where);
            if (HasFatalFailure())
                break;
            ASSERT_TRUE(Screen().MessageBoxes().empty()) << where << ": " << Screen().MessageBoxes()[0].Text;
            if (i % 16 == 0 || (wasCrossing && !m.Crossing)) {
                CheckPicture(m, where);
                if (HasFatalFailure())
                    break;
            }
        }
        if (HasFailure())
            std::printf("Failing sequence of seed %llu:\n%s", static_cast<unsigned long long>(seed),
                        log.str().c_str());
    }
};

} // namespace

TEST_F(Property, RandomEventSequencesKeepTheRules)
{
    const std::uint64_t only = EnvNumber("ZARNO_PROPERTY_SEED", 0);
    const int events = int(EnvNumber("ZARNO_PROPERTY_EVENTS", 600));
    if (only != 0) {
        Play(only, events);
        return;
    }
    for (std::uint64_t seed = 1; seed <= 8 && !HasFailure(); ++seed) {
        ClickZone("ZnovuImage"); // each seed starts from a new game
        Play(seed, events);
    }
    // The sequences must reach the rules they are to check, not just click about.
    EXPECT_GT(Crossings, 40);
    EXPECT_GT(Overs, 5);
    EXPECT_GT(Undos, 50);
    EXPECT_GT(UndosOfOver, 5);
    EXPECT_GT(Redos, 12);
    std::printf("%d crossings finished, %d of them ended the game; %d moves taken back (%d of them over), %d made again\n",
                Crossings, Overs, Undos, UndosOfOver, Redos);
}
