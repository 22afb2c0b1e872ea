// The event player and the rules it checks after every event.
#include "EventDriver.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "platform/app/Application.h"
#include "platform/headless/Headless.h"
#include "scene/Zarno.h"
#include "scene/ZarnoCasovac.h"
#include "window/Unit1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Where a piece is.
enum TPlace { Eaten = 0, OnRight = 1, OnLeft = 2, InBoat = 3 };
// Indexed by the TPlace values, so the order must follow the enum: Where[i] == 3 prints "boat".
const char* const kPlaceNames[] = {"eaten", "right bank", "left bank", "boat"};
// Indexed like Piece and Where. Read insists on the scene holding wolf, goat and cabbage in this
// same order.
const char* const kPieceNames[] = {"wolf", "goat", "cabbage"};

// The message band of the canvas (rows 444..467) in client rows, left of the restart picture.
constexpr int kBandTop = 443;
// Inclusive, while kBandRight is exclusive: at factor 1 ReadMessage scans rows 443 to 466 and
// columns 0 to 559, at factor 2 rows 886 to 933 and columns 0 to 1119.
constexpr int kBandBottom = 466;
constexpr int kBandRight = 560;

constexpr int kPressXRange = 713; // x from -40 to 672
constexpr int kPressYRange = 558; // y from -40 to 517

} // namespace

// What the checks look at, read from the running game.
struct TEventPlayer::TState {
    // The player's count of new games when this state was read. Two states with different numbers
    // belong to different games, and only the opening position is then checked.
    std::uint64_t Generation = 0;
    // Borrowed from the scene and used only to compare identities.
    const TNaklad* Piece[3] = {};
    // TPlace values. Zero is Eaten, so a piece that ReadPieces finds nowhere needs no assignment
    // of its own.
    int Where[3] = {};
    int EatenCount = 0;
    int Dock = 0; // 0 none, OnRight, OnLeft
    bool Crossing = false;
    // Null between crossings. During one, its address tells whether two states saw the same
    // crossing, so it is kept without a type and not dereferenced.
    const void* Animator = nullptr;
    // Filled only during a crossing, like From and To; between crossings all three stay 0.
    int Tick = 0;
    int From = 0; // the bank a crossing left: OnRight or OnLeft
    int To = 0;
    bool Over = false;
    bool AllOnLeft = false;
    int BoatX = 0;
    int BoatY = 0;
    int RedInBand = 0;
    std::string Fault; // a rule broken within the state itself

    // Equality of the play, not of the picture: RedInBand is left out, as are Generation and the
    // route. MoveTo, ChangeFactor and Key's repeats use it to show that an event left the game
    // alone.
    bool SamePlay(const TState& o) const
    {
        return std::memcmp(Where, o.Where, sizeof Where) == 0 && Dock == o.Dock && Crossing == o.Crossing &&
               Animator == o.Animator && Tick == o.Tick && Over == o.Over && BoatX == o.BoatX && BoatY == o.BoatY;
    }

    std::string Describe() const
    {
        std::string s = "game " + std::to_string(Generation) + ":";
        for (int i = 0; i < 3; ++i)
            s += std::string(" ") + kPieceNames[i] + "=" + kPlaceNames[Where[i]];
        s += Dock == OnRight ? ", docked right" : Dock == OnLeft ? ", docked left" : ", docked nowhere";
        s += ", boat at (" + std::to_string(BoatX) + ", " + std::to_string(BoatY) + ")";
        if (Crossing)
            s += ", crossing " + std::string(From == OnRight ? "right->left" : "left->right") + " tick " +
                 std::to_string(Tick);
        s += Over ? ", over" : ", on";
        s += ", " + std::to_string(RedInBand) + " red pixels in the message band";
        return s;
    }

    // Reads the running game; a rule broken within this one state goes to Fault.
    void Read(const std::string& event);
    // The rules from one state to the next: the first one broken, or "".
    static std::string BrokenChange(const TState& before, const TState& now);

private:
    // Keeps the first fault only, since later ones often follow from it. The reading goes on
    // afterwards, so that Describe can print a full state.
    void Broken(const std::string& what)
    {
        if (Fault.empty())
            Fault = what;
    }
    // Where each piece is: in at most one place, a slot holding only the piece of its kind.
    void ReadPieces(const TZarnoBreh& right, const TZarnoBreh& left, const TZarnoLodka& boat);
    // The boat: docked at one bank between crossings, at none during one, moved by a ticking timer.
    void ReadBoat(const TZarno& scene, const TZarnoBreh& right, const TZarnoBreh& left, const TZarnoLodka& boat);
    // The message band: red letters exactly when a message is due.
    void ReadMessage(const TPixels& screen);

    static std::string BrokenNewGame(const TState& now);
    static std::string BrokenDuringCrossing(const TState& before, const TState& now);
    static std::string BrokenStart(const TState& before, const TState& now);
    static std::string BrokenArrival(const TState& before, const TState& now);
    static std::string BrokenBetweenCrossings(const TState& before, const TState& now);
};

// Expects a freshly made state, because EatenCount and RedInBand are added to and not reset. A
// scene of the wrong make-up aborts at once, as nothing below could be read from it; a broken rule
// of play goes to Fault and is reported by Check.
void TEventPlayer::TState::Read(const std::string& event)
{
    if (!Headless().MessageBoxes().empty())
        Broken("an error was reported: " + Headless().MessageBoxes().front().Text);
    if (!CurrentScene || !Form1) {
        std::fprintf(stderr, "after %s: there is no current scene\n", event.c_str());
        std::abort();
    }
    const TZarno& scene = *CurrentScene;
    auto* left = dynamic_cast<TZarnoBreh*>(scene.GetLavyBreh());
    auto* right = dynamic_cast<TZarnoBreh*>(scene.GetPravyBreh());
    auto* boat = dynamic_cast<TZarnoLodka*>(scene.GetLodka());
    const auto& pieces = scene.GetPieces();
    // The order matters as much as the kinds: index 0, 1 and 2 mean wolf, goat and cabbage from
    // here on. The casts also prove that no entry is null, which ReadPieces relies on.
    if (!left || !right || !boat || pieces.size() != 3 || !dynamic_cast<TVlk*>(pieces[0].get()) ||
        !dynamic_cast<TKoza*>(pieces[1].get()) || !dynamic_cast<TKapusta*>(pieces[2].get())) {
        std::fprintf(stderr, "after %s: the scene is not made of two banks, a boat, a wolf, a goat and a cabbage\n",
                     event.c_str());
        std::abort();
    }
    for (int i = 0; i < 3; ++i)
        Piece[i] = pieces[std::size_t(i)].get();
    // The order of the three calls is fixed: ReadBoat needs EatenCount from ReadPieces, and
    // ReadMessage needs EatenCount as well as Over and Crossing from ReadBoat.
    ReadPieces(*right, *left, *boat);
    ReadBoat(scene, *right, *left, *boat);
    ReadMessage(Headless().Screen());
}

void TEventPlayer::TState::ReadPieces(const TZarnoBreh& right, const TZarnoBreh& left, const TZarnoLodka& boat)
{
    // Row 0 is the right bank and row 1 the left, with the columns in the order of Piece.
    const TNaklad* slots[2][3] = {{right.GetVlk(), right.GetKoza(), right.GetKapusta()},
                                  {left.GetVlk(), left.GetKoza(), left.GetKapusta()}};
    for (int bank = 0; bank < 2; ++bank)
        for (int i = 0; i < 3; ++i)
            if (slots[bank][i] && slots[bank][i] != Piece[i])
                Broken(std::string("the ") + kPieceNames[i] + " slot of a bank holds something else");
    // Null when the boat is empty, which is no fault.
    const TNaklad* cargo = boat.GetNaklad();
    if (cargo && cargo != Piece[0] && cargo != Piece[1] && cargo != Piece[2])
        Broken("the boat carries something that is not a piece of this game");
    // Counts the places that hold each piece. An empty slot is null and Piece[i] is not, so empty
    // slots do not match. With two matches the last one stays in Where, but the count has then
    // already made a fault.
    for (int i = 0; i < 3; ++i) {
        int places = 0;
        if (slots[0][i] == Piece[i]) {
            ++places;
            Where[i] = OnRight;
        }
        if (slots[1][i] == Piece[i]) {
            ++places;
            Where[i] = OnLeft;
        }
        if (cargo == Piece[i]) {
            ++places;
            Where[i] = InBoat;
        }
        if (places > 1)
            Broken(std::string("the ") + kPieceNames[i] + " stands in " + std::to_string(places) + " places");
        // Adds 1 for a piece found nowhere: that is how eating is recognised, there being no flag
        // for it here. Where[i] is then still 0, which is Eaten.
        EatenCount += places == 0;
    }
    if (EatenCount > 1)
        Broken(std::to_string(EatenCount) + " pieces eaten in one game");
}

void TEventPlayer::TState::ReadBoat(const TZarno& scene, const TZarnoBreh& right, const TZarnoBreh& left,
                                    const TZarnoLodka& boat)
{
    if ((left.GetLodka() && left.GetLodka() != &boat) || (right.GetLodka() && right.GetLodka() != &boat))
        Broken("a bank holds a boat that is not the scene's");
    // From 0 to 2: one is right between crossings and none during a crossing. Dock alone could not
    // show the boat held by both banks, as it would name just the right one.
    const int docks = (left.GetLodka() == &boat) + (right.GetLodka() == &boat);
    Dock = right.GetLodka() == &boat ? OnRight : left.GetLodka() == &boat ? OnLeft : 0;
    BoatX = boat.GetX();
    BoatY = boat.GetY();
    Crossing = scene.IsCrossing();
    Over = scene.IsGameOver();
    AllOnLeft = left.AllPresent();
    if (Crossing) {
        if (docks != 0)
            Broken("the boat is docked during a crossing");
        auto* animator = dynamic_cast<TZarnoCasovac*>(scene.GetCasovac());
        if (!animator) {
            Broken("the crossing is run by something other than a crossing animator");
        } else {
            Animator = animator;
            Tick = animator->GetTickCount();
            // The count runs from 1 to one past the steps, so 31 is still valid for a crossing of
            // 30 steps and 32 is not.
            if (Tick < 1 || Tick > animator->GetSteps() + 1 || animator->GetSteps() != 30)
                Broken("tick " + std::to_string(Tick) + " of a crossing of " + std::to_string(animator->GetSteps()) +
                       " steps");
        }
        // Zero stands for a route end that is neither bank, which the next test turns into a
        // fault.
        From = boat.GetFromBreh() == &right ? OnRight : boat.GetFromBreh() == &left ? OnLeft : 0;
        To = boat.GetToBreh() == &right ? OnRight : boat.GetToBreh() == &left ? OnLeft : 0;
        if (!From || !To || From == To)
            Broken("a crossing whose route is not from one bank to the other");
        if (!Form1->Timer1->Enabled() || Form1->Timer1->Interval() != 50 || !Form1->Timer1->OnTimer())
            Broken("a crossing runs while the timer is not ticking every 50 ms");
        if (Over)
            Broken("the game is over during a crossing");
    } else {
        if (docks != 1)
            Broken("the boat is docked at " + std::to_string(docks) + " banks between crossings");
        // With no dock this picks the left bank for want of a better one, which is why the
        // comparison below asks for docks == 1 first.
        const TBreh& at = Dock == OnRight ? static_cast<const TBreh&>(right) : static_cast<const TBreh&>(left);
        if (docks == 1 && (BoatX != at.GetX() || BoatY != at.GetY()))
            Broken("the docked boat is not at its bank's point");
        // Checked in this branch only: a piece may be eaten while the boat is still under way, and
        // the game must not be over before it has docked.
        const bool due = EatenCount > 0 || AllOnLeft;
        if (Over != due)
            Broken(Over ? "the game is over with nothing eaten and not all pieces across"
                        : "the game goes on although it has been decided");
    }
}

void TEventPlayer::TState::ReadMessage(const TPixels& screen)
{
    // A message is in the band only when one is due: from the eating on, and at the end. During a
    // crossing an unload click repaints the scene at once, and the message is gone until the next tick.
    const int s = Form1->PixelScale();
    // The raster must be the client area times the factor, or the scaled band below would lie over
    // other pixels; then no pixel is counted and RedInBand stays 0.
    if (screen.Width() != Form1->ClientWidth * s || screen.Height() != Form1->ClientHeight * s)
        Broken("the window shows a raster of another size than its client area at its factor");
    else
        for (int y = kBandTop * s; y < (kBandBottom + 1) * s && y < screen.Height(); ++y)
            for (int x = 0; x < kBandRight * s; ++x)
                RedInBand += screen.At(x, y) == clRed;
    // Over covers the win, where nothing has been eaten; EatenCount covers an eating in
    // mid-crossing, when Over is still false.
    const bool messageDue = Over || EatenCount > 0;
    if (RedInBand > 0 && !messageDue)
        Broken("a message although none is due");
    // A missing message is let pass during a crossing, because an unload click may have wiped it
    // until the next tick.
    if (RedInBand == 0 && messageDue && !Crossing)
        Broken("no message although the game is over");
}

// The order of the tests carries the logic. A new game may change everything, so it comes first; a
// finished one may change nothing, so it comes next; only then do the rules for a game in progress
// apply, chosen by whether the boat was crossing before and is crossing now.
std::string TEventPlayer::TState::BrokenChange(const TState& before, const TState& now)
{
    if (now.Generation != before.Generation)
        return BrokenNewGame(now);
    if (before.Over) // once a game is over only the restart changes anything
        return now.SamePlay(before) ? "" : "a game that is over changed";
    // Holds for all four cases below, so they need not check for a piece coming back.
    for (int i = 0; i < 3; ++i)
        if (before.Where[i] == Eaten && now.Where[i] != Eaten)
            return std::string("the eaten ") + kPieceNames[i] + " came back";
    if (before.Crossing && now.Crossing)
        return BrokenDuringCrossing(before, now);
    if (!before.Crossing && now.Crossing)
        return BrokenStart(before, now);
    if (before.Crossing && !now.Crossing)
        return BrokenArrival(before, now);
    return BrokenBetweenCrossings(before, now);
}

// Takes no earlier state: a restart is allowed at any moment, even in mid-crossing, and the result
// must be the same.
std::string TEventPlayer::TState::BrokenNewGame(const TState& now)
{
    // All three pieces on the right bank, the boat docked there, nothing running.
    if (now.Where[0] != OnRight || now.Where[1] != OnRight || now.Where[2] != OnRight || now.Dock != OnRight ||
        now.Crossing || now.Over)
        return "a new game does not start from the beginning";
    return "";
}

// The tick may stand still or rise by several, since one Advance can cover many timer periods; it
// must not fall. A fall, another animator or another route means that the crossing was replaced.
std::string TEventPlayer::TState::BrokenDuringCrossing(const TState& before, const TState& now)
{
    // While the boat is under way nothing but the eating on the bank it left changes.
    if (now.Animator != before.Animator || now.From != before.From || now.To != before.To || now.Tick < before.Tick)
        return "a second crossing started while one was running";
    // Only a piece on the bank being left can be eaten: the cargo and whatever stands on the far
    // bank must stay as they were.
    for (int i = 0; i < 3; ++i)
        if (now.Where[i] != before.Where[i] && !(before.Where[i] == before.From && now.Where[i] == Eaten))
            return std::string("the ") + kPieceNames[i] + " moved during a crossing";
    return "";
}

// The counter begins at 1, so 1 means that no tick has been done. The state is read after each
// press and each release, before the clock is moved on, so a later value cannot be excused by
// elapsed time.
std::string TEventPlayer::TState::BrokenStart(const TState& before, const TState& now)
{
    // From either bank: the ferryman of the other bank sends the boat off and back again.
    if (now.Tick != 1 || std::memcmp(now.Where, before.Where, sizeof now.Where) != 0)
        return "a crossing started with a tick done or with pieces moved";
    return "";
}

// Uses before.To and before.From, as the new state is no longer crossing and has 0 in both.
std::string TEventPlayer::TState::BrokenArrival(const TState& before, const TState& now)
{
    // Docked at the far bank, the cargo put ashore there.
    if (now.Dock != before.To)
        return "the boat did not dock where it was going";
    // A goat in the boat bound for the left bank is expected at OnLeft; a cabbage on the right
    // bank is expected to stay there, or to be eaten if the boat had left from there. The second
    // case arises when one Advance covers both the eating and the arrival.
    for (int i = 0; i < 3; ++i) {
        const int expected = before.Where[i] == InBoat ? before.To : before.Where[i];
        if (now.Where[i] != expected && !(now.Where[i] == Eaten && before.Where[i] == before.From))
            return std::string("the ") + kPieceNames[i] + " is not where the arrival puts it";
    }
    return "";
}

std::string TEventPlayer::TState::BrokenBetweenCrossings(const TState& before, const TState& now)
{
    // At most one piece goes between the docked bank and the boat.
    if (now.Dock != before.Dock || now.EatenCount != before.EatenCount)
        return "the boat moved or a piece was eaten without a crossing";
    // Loading and unloading are each legal alone, but a swap of cargo in one event moves two
    // pieces and is refused.
    int moved = 0;
    for (int i = 0; i < 3; ++i)
        if (now.Where[i] != before.Where[i]) {
            ++moved;
            const bool load = before.Where[i] == before.Dock && now.Where[i] == InBoat;
            const bool unload = before.Where[i] == InBoat && now.Where[i] == before.Dock;
            if (!load && !unload)
                return std::string("the ") + kPieceNames[i] + " went from " + kPlaceNames[before.Where[i]] + " to " +
                       kPlaceNames[now.Where[i]];
        }
    if (moved > 1)
        return "more than one piece moved with one click";
    return "";
}

// Starts the whole application headless. Run comes back with the window still open, so the events
// can then be fed in through Headless(). The zones are collected next, and the first Check comes
// last, since it needs the finished form.
TEventPlayer::TEventPlayer()
{
    application_ = std::make_unique<TApplication>();
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    stats_.Games = 1;

    // The click zones, in creation order, with the handler each one calls. A
    // click on a zone bound to the new-game handler counts as a restart.
    for (int i = 0; i < Form1->ComponentCount(); ++i) {
        // Images without a click handler are no zones, and neither are other kinds of component.
        auto* image = dynamic_cast<TImage*>(Form1->Components(i));
        if (!image || !image->OnClick)
            continue;
        // The rectangles are copied once, in client units at factor 1; Press and Release apply the
        // factor.
        zones_.push_back({image->Left, image->Top, image->Width, image->Height, image->OnClick.Name});
        // The handler is wrapped so that a restart is counted whichever way the click came about.
        // The count rises before the original handler runs, and the Check after the event thus
        // sees the new number with the new game. The wrapper keeps this player's address, so the
        // player must stay where it is while the form lives.
        if (image->OnClick.Name == "Button1Click") {
            const auto original = image->OnClick.Code;
            image->OnClick.Code = [this, original](TObject* sender) {
                ++generation_;
                ++stats_.Games;
                original(sender);
            };
        }
    }
    // Zone numbers travel as single bytes, and PointIn and ZoneOf rely on that.
    if (zones_.empty() || zones_.size() > 255) {
        std::fprintf(stderr, "the window has %zu click zones\n", zones_.size());
        std::abort();
    }
    // A point where the restart picture is really on top is looked up once, so that opRestart does
    // not hit a control lying over it.
    const std::uint8_t restart = ZoneOf("Button1Click");
    const auto [dx, dy] = PointIn(restart);
    ZonePoint(restart, dx, dy, restartX_, restartY_);
    event_ = "the start";
    Check();
}

// The steps must keep this order: closing has to end the message loop, and only then is the
// application destroyed. Form1 and CurrentScene must be null afterwards, or something was left
// alive for the next player.
TEventPlayer::~TEventPlayer()
{
    Headless().Close();
    if (!Application->Terminated()) {
        std::fprintf(stderr, "closing the window did not end the message loop\n");
        std::abort();
    }
    application_.reset();
    if (Form1 || CurrentScene) {
        std::fprintf(stderr, "the window or the scene outlived the application\n");
        std::abort();
    }
}

std::uint8_t TEventPlayer::ZoneOf(const std::string& handler) const
{
    for (std::size_t i = 0; i < zones_.size(); ++i)
        if (zones_[i].Handler == handler)
            return std::uint8_t(i);
    std::fprintf(stderr, "no click zone calls %s\n", handler.c_str());
    std::abort();
}

// Walks the zone from its middle and wraps round, so each point is tried once: with a width of 10,
// dx runs from 5 to 14 and gives columns 5 to 9, then 0 to 4.
std::pair<std::uint8_t, std::uint8_t> TEventPlayer::PointIn(std::uint8_t zone) const
{
    const TZone& z = zones_.at(zone);
    for (int dy = z.Height / 2; dy < z.Height + z.Height / 2; ++dy)
        for (int dx = z.Width / 2; dx < z.Width + z.Width / 2; ++dx) {
            const int x = z.Left + dx % z.Width, y = z.Top + dy % z.Height;
            // Compared by handler name, so an overlapping control that calls the same handler is
            // as good as the zone itself. Offsets of 256 and more are passed over because they
            // would not fit the returned bytes.
            TControl* top = Form1->ControlAtPos(x, y);
            if (top && top->OnClick.Name == z.Handler && dx % z.Width < 256 && dy % z.Height < 256)
                return {std::uint8_t(dx % z.Width), std::uint8_t(dy % z.Height)};
        }
    std::fprintf(stderr, "the zone of %s lies wholly under others\n", z.Handler.c_str());
    std::abort();
}

// Accepts all byte values by wrapping them: in a zone 30 wide, dx 200 becomes 20. The tests for
// zero keep an empty zone from dividing by zero and give its corner instead.
void TEventPlayer::ZonePoint(std::uint8_t zone, std::uint8_t dx, std::uint8_t dy, int& x, int& y) const
{
    const TZone& z = zones_[zone % zones_.size()];
    x = z.Left + (z.Width > 0 ? dx % z.Width : 0);
    y = z.Top + (z.Height > 0 ? dy % z.Height : 0);
}

void TEventPlayer::Press(int x, int y, bool doubleClick, bool right)
{
    // Set before the event is played, because a report from Check names it.
    event_ = std::string(right ? "right " : "") + (doubleClick ? "double-click press" : "press") + " at (" +
             std::to_string(x) + ", " + std::to_string(y) + ")";
    Headless().Press(x * scale_, y * scale_, doubleClick, right ? TMouseButton::Right : TMouseButton::Left);
    ++stats_.Events;
    Check();
}

void TEventPlayer::Release(int x, int y, bool right)
{
    event_ = std::string(right ? "right " : "") + "release at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // Press uses the first device pixel of the client point and Release the last: at factor 3, x =
    // 10 is pressed at 30 and released at 32. Both must count as the same point, so a wrong
    // scaling in the window shows up.
    Headless().Release(x * scale_ + scale_ - 1, y * scale_ + scale_ - 1, right ? TMouseButton::Right : TMouseButton::Left);
    ++stats_.Events;
    Check();
}

void TEventPlayer::Advance(std::int64_t ms)
{
    event_ = "clock +" + std::to_string(ms) + " ms";
    // The state is read once, after the whole span, so many ticks may lie between two checks; the
    // rules for changes allow for that.
    Headless().Advance(ms);
    ++stats_.Events;
    Check();
}

void TEventPlayer::Key(int key, bool repeat)
{
    event_ = "key " + std::to_string(key) + (repeat ? " (repeat)" : "");
    // A copy, as Check replaces the object last_ points to.
    const TState before = *last_;
    // F2 and N start a new game through the handler itself, not through the restart picture's click.
    if (!repeat && (key == 0x71 || key == 'N')) {
        ++generation_;
        ++stats_.Games;
    }
    // The key bypasses the wrapped click handler, so the new game had to be counted above;
    // otherwise Check would judge the reset board as an illegal move.
    Headless().Key(key, repeat);
    ++stats_.Events;
    Check();
    if (repeat && !last_->SamePlay(before))
        Violation("a key's repeat changed the game", before, *last_);
}

void TEventPlayer::MoveTo(int x, int y)
{
    event_ = "pointer to (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    const TState before = *last_;
    Headless().MoveTo(x * scale_, y * scale_);
    ++stats_.Events;
    Check();
    if (!last_->SamePlay(before))
        Violation("the pointer's motion changed the game", before, *last_);
    // The shape follows the game under the pointer: the hand only over a zone whose click acts now.
    const bool acts = Form1->PointerShapeAt(x, y) == TPointerShape::Hand;
    // The shape is compared only while the pointer is being tracked; PointerShapeAt is the
    // reference for what it should be.
    if (Headless().PointerTracking() && (Headless().PointerShape() == TPointerShape::Hand) != acts)
        Violation(acts ? "the arrow over a zone that acts" : "the hand where no click acts", before, *last_);
}

void TEventPlayer::ChangeFactor(int factor)
{
    event_ = "density factor " + std::to_string(factor);
    const TState before = *last_;
    Headless().ChangeDensity({96.0 * factor, 0, 0, 0, 0});
    // The new state has not been read yet, so the report shows the earlier one twice.
    if (Headless().Spec().PixelScale != factor || Form1->PixelScale() != factor)
        Violation("the window is at factor " + std::to_string(Headless().Spec().PixelScale) + ", its form at " +
                      std::to_string(Form1->PixelScale()) + " instead of " + std::to_string(factor),
                  before, before);
    // Set only for a real change of factor, as the kept picture then has another size. Asking for
    // the same factor leaves it false, and the window of a finished game must still match pixel by
    // pixel. Check clears it.
    refreeze_ = scale_ != factor;
    scale_ = factor;
    ++stats_.Events;
    Check();
    if (!last_->SamePlay(before))
        Violation("a change of density changed the game", before, *last_);
}

// Ends for all inputs, because PlayOne uses at least one byte and no more than there are.
void TEventPlayer::Play(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const std::size_t used = PlayOne(data, size);
        data += used;
        size -= used;
    }
}

std::size_t TEventPlayer::PlayOne(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    // Past the end it yields 0 without moving on, so a cut-off operation is still played, with
    // zeros for its missing arguments.
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const unsigned op = next() % kOpCount;
    int x = 0, y = 0;
    if (op <= 3) {
        // Separate declarators are evaluated from left to right. Passing three next() calls
        // straight to ZonePoint would leave their order open, and the same bytes could then play
        // differently.
        const std::uint8_t zone = next(), dx = next(), dy = next();
        ZonePoint(zone, dx, dy, x, y);
        Press(x, y);
        Release(x, y);
    } else if (op == opPress || op == opRelease || op == opMove) {
        // Two bytes for each coordinate, the low one first: 200 and 2 give 712, hence x = 672,
        // while 0 and 0 give -40.
        const unsigned xl = next(), xh = next(), yl = next(), yh = next();
        x = int((xl | xh << 8) % kPressXRange) - 40;
        y = int((yl | yh << 8) % kPressYRange) - 40;
        if (op == opPress)
            Press(x, y);
        else if (op == opRelease)
            Release(x, y);
        else
            MoveTo(x, y);
    } else if (op == opKey || op == opKeyRepeat) {
        Key(kPlayerKeys[next() % 16], op == opKeyRepeat);
    } else if (op == opDensity) {
        ChangeFactor(1 + next() % 3);
    } else if (op == opTwoZones) {
        // Press in one zone and release in another; both numbers may also name the same zone,
        // which makes a plain click.
        const std::uint8_t a = next(), b = next();
        int x2 = 0, y2 = 0;
        ZonePoint(a, 7, 7, x, y);
        ZonePoint(b, 7, 7, x2, y2);
        Press(x, y);
        Release(x2, y2);
    } else if (op == opDoubleClick) {
        const std::uint8_t zone = next(), dx = next(), dy = next();
        ZonePoint(zone, dx, dy, x, y);
        Press(x, y);
        Release(x, y);
        Press(x, y, true);
        Release(x, y);
    } else if (op <= 10) {
        // From 0 to 4000 ms: the bytes 160 and 15 make 4000, and 161 and 15 wrap to 0.
        const unsigned lo = next(), hi = next();
        Advance(std::int64_t((lo | hi << 8) % 4001));
    } else if (op == opTicks) {
        // Whole timer periods, from none up to 350 ms, to stop a crossing at chosen ticks.
        Advance(50 * std::int64_t(next() % 8));
    } else if (op == opRestart) {
        Press(restartX_, restartY_);
        Release(restartX_, restartY_);
    } else if (op == opRightClick) {
        ZonePoint(next(), 5, 5, x, y);
        Press(x, y, false, true);
        Release(x, y, true);
    } else if (op == opHeldClick) {
        // Up to 2550 ms pass with the button down, so a crossing can tick on between the press and
        // its release.
        const std::uint8_t zone = next(), ms = next();
        ZonePoint(zone, 9, 9, x, y);
        Press(x, y);
        Advance(std::int64_t(ms) * 10);
        Release(x, y);
    } else if (op == opSecondPress) {
        // A press marked as a double-click without a first click in the same operation.
        ZonePoint(next(), 3, 3, x, y);
        Press(x, y, true);
        Release(x, y);
    }
    // The operation byte has been read whenever size is above 0, so the count is then at least 1.
    return at > 0 ? at : 1;
}

// Runs after every event: reads the new state, judges it alone, then against the last one, and
// compares the window with the kept picture if the game was already over. Only when all that has
// passed are the picture, the statistics and last_ brought up to date.
void TEventPlayer::Check()
{
    TState now;
    now.Generation = generation_;
    now.Read(event_);
    // At the first check there is no earlier state, so the report shows the new one on both sides.
    if (!now.Fault.empty())
        Violation(now.Fault, last_ ? *last_ : now, now);

    const TPixels& screen = Headless().Screen();
    if (last_) {
        const TState& before = *last_;
        // Counted at the start of a crossing, so one cut short by a restart counts too.
        if (now.Generation == before.Generation && !before.Crossing && now.Crossing)
            ++stats_.Crossings;
        const std::string broken = TState::BrokenChange(before, now);
        if (!broken.empty())
            Violation(broken, before, now);
        // Skipped right after a change of factor, when the kept picture is due to be replaced
        // below.
        if (now.Generation == before.Generation && before.Over && !refreeze_ && !SameAsFrozen(screen))
            Violation("the window of a game that is over changed", before, now);
    }
    // A game just decided: its window is kept, to be compared with until the
    // restart; after a change of factor, as drawn at the new one.
    const bool decided = now.Over && (!last_ || !last_->Over || last_->Generation != now.Generation);
    if (now.Over && (decided || refreeze_)) {
        // Copied row by row into one block without gaps, the layout SameAsFrozen expects.
        frozenScreen_.clear();
        for (int y = 0; y < screen.Height(); ++y)
            frozenScreen_.insert(frozenScreen_.end(), screen.Row(y), screen.Row(y) + screen.Width());
    }
    if (decided) {
        // A game that is over was decided either by an eating or by all pieces getting across, so
        // without an eating it is a win.
        if (now.EatenCount > 0)
            ++stats_.Eaten;
        else
            ++stats_.Wins;
    }
    // Cleared even when the game is not over, or a change of factor in mid-game would excuse a
    // later difference.
    refreeze_ = false;
    last_ = std::make_unique<TState>(now);
}

bool TEventPlayer::SameAsFrozen(const TPixels& screen) const
{
    // The sizes are compared first, so that the rows below stay within the kept picture.
    const std::size_t width = std::size_t(screen.Width());
    if (frozenScreen_.size() != width * std::size_t(screen.Height()))
        return false;
    for (int y = 0; y < screen.Height(); ++y)
        if (std::memcmp(screen.Row(y), frozenScreen_.data() + width * std::size_t(y), width * sizeof(TColor)))
            return false;
    return true;
}

// Does not return: the abort makes the broken rule a crash, so callers need no error path. The
// event number is the count so far, 0 for the check at the start.
void TEventPlayer::Violation(const std::string& rule, const TState& before, const TState& after) const
{
    std::fprintf(stderr, "Broken rule after %s (event %llu): %s\n  before: %s\n  after:  %s\n", event_.c_str(),
                 static_cast<unsigned long long>(stats_.Events), rule.c_str(), before.Describe().c_str(),
                 after.Describe().c_str());
    std::abort();
}
