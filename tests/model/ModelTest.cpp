// The pieces, the banks and the boat: their rules, their numbers and how they draw.
#include "TestSupport.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Platno.h"

#include <cmath>

namespace {

// The three pieces, for the banks and boats each test makes.
struct Pieces {
    // Banks and boats are handed the addresses of these, so the tests can tell by pointer
    // comparison which piece lies where.
    TVlk Vlk;
    TKoza Koza;
    TKapusta Kapusta;
};

// A drawing surface of its own: a 640 x 480 image control outside any window.
struct TestSurface {
    // Called inside the initialiser of `surface`, so the image has its size before TPlatno
    // receives it. This needs `image` to be declared before `surface`, since members are
    // initialised in the order of declaration.
    static TImage* Sized(TImage* image)
    {
        image->Width = 640;
        image->Height = 480;
        return image;
    }
    TImage image{nullptr};
    TPlatno surface{Sized(&image)};
};

// The banks where the game puts them, from the tests' layout.
const TTestLayout::TBank& Right()
{
    return TestLayout().Right;
}

const TTestLayout::TBank& Left()
{
    return TestLayout().Left;
}

} // namespace

// The null boat stands for an empty dock. All three slots are filled, so a load that cleared its
// slot without a boat to take the piece would show up here.
TEST(Bank, WithoutADockedBoatLoadingAndUnloadingChangeNothing)
{
    Pieces p;
    const TTestLayout::TBank& r = Right();
    TZarnoBreh bank(r.Boat.X, r.Boat.Y, &p.Vlk, &p.Koza, &p.Kapusta, nullptr, r.Pieces.X, r.Pieces.Y);
    bank.LoadVlk();
    bank.LoadKoza();
    bank.LoadKapusta();
    bank.Unload();
    EXPECT_EQ(bank.GetVlk(), &p.Vlk);
    EXPECT_EQ(bank.GetKoza(), &p.Koza);
    EXPECT_EQ(bank.GetKapusta(), &p.Kapusta);
    EXPECT_EQ(bank.GetX(), r.Boat.X);
    EXPECT_EQ(bank.GetY(), r.Boat.Y);
}

TEST(Bank, LoadsOnePieceIntoTheBoatAndTakesItBackIntoTheSlotOfItsKind)
{
    Pieces p;
    const TTestLayout::TBank &r = Right(), &l = Left();
    TZarnoLodka boat(r.Boat.X, r.Boat.Y);
    // The cabbage slot starts empty so that loading from an empty slot can be tried further down.
    TZarnoBreh bank(r.Boat.X, r.Boat.Y, &p.Vlk, &p.Koza, nullptr, &boat, r.Pieces.X, r.Pieces.Y);
    bank.LoadKoza();
    EXPECT_EQ(boat.GetNaklad(), &p.Koza);
    EXPECT_EQ(bank.GetKoza(), nullptr);
    bank.LoadVlk(); // the boat is full: both stay as they are
    EXPECT_EQ(bank.GetVlk(), &p.Vlk);
    EXPECT_EQ(boat.GetNaklad(), &p.Koza);
    bank.Unload();
    EXPECT_EQ(bank.GetKoza(), &p.Koza);
    EXPECT_EQ(boat.GetNaklad(), nullptr);
    bank.Unload(); // an empty boat: nothing
    EXPECT_EQ(bank.GetKoza(), &p.Koza);
    bank.LoadKapusta(); // an empty slot into an empty boat is accepted and changes nothing
    EXPECT_EQ(boat.GetNaklad(), nullptr);
    EXPECT_EQ(bank.GetKapusta(), nullptr);

    // A piece brought from elsewhere goes into its own slot.
    TZarnoBreh other(l.Boat.X, l.Boat.Y, nullptr, nullptr, nullptr, &boat, l.Pieces.X, l.Pieces.Y);
    // The boat is loaded directly, bypassing any bank, and `other` has only empty slots. The
    // cabbage can therefore reach its slot only by its own kind, not by where it was taken from.
    boat.Load(&p.Kapusta);
    other.Unload();
    EXPECT_EQ(other.GetKapusta(), &p.Kapusta);
    EXPECT_EQ(other.GetVlk(), nullptr);
    EXPECT_EQ(other.GetKoza(), nullptr);
}

// Each row gives the pieces before, the result of CheckEaten and the pieces after. Goat and
// cabbage alone give -1 and the cabbage goes; wolf and goat alone give -2 and the goat goes. With
// all three present nothing is eaten and the result is 0.
TEST(Bank, TheEatingRuleAndTheArrivalOfAllThree)
{
    Pieces p;
    struct Case {
        bool Vlk, Koza, Kapusta;
        int Outcome;
        bool VlkAfter, KozaAfter, KapustaAfter;
    } cases[] = {
        {true, true, true, 0, true, true, true},     {false, true, true, -1, false, true, false},
        {true, true, false, -2, true, false, false}, {true, false, true, 0, true, false, true},
        {true, false, false, 0, true, false, false}, {false, true, false, 0, false, true, false},
        {false, false, true, 0, false, false, true}, {false, false, false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        TZarnoBreh bank(0, 0, c.Vlk ? &p.Vlk : nullptr, c.Koza ? &p.Koza : nullptr, c.Kapusta ? &p.Kapusta : nullptr,
                        nullptr, 0, 0);
        // AllPresent is asked first because CheckEaten may empty a slot.
        EXPECT_EQ(bank.AllPresent(), c.Vlk && c.Koza && c.Kapusta);
        EXPECT_EQ(bank.CheckEaten(), c.Outcome) << c.Vlk << c.Koza << c.Kapusta;
        EXPECT_EQ(bank.GetVlk() != nullptr, c.VlkAfter);
        EXPECT_EQ(bank.GetKoza() != nullptr, c.KozaAfter);
        EXPECT_EQ(bank.GetKapusta() != nullptr, c.KapustaAfter);
        // A second call finds the eaten piece already gone, so one loss is not counted twice.
        EXPECT_EQ(bank.CheckEaten(), 0) << "what is left is safe";
    }
}

TEST(Bank, ADockedBoatCarryingSomethingOtherThanOurBoatIsAnErrorNamingBothClasses)
{
    Pieces p;
    TLodka plain(0, 0);
    TZarnoBreh bank(0, 0, &p.Vlk, nullptr, nullptr, &plain, 0, 0);
    // Caught by hand because the message is compared as well as the type. FAIL is reached only if
    // LoadVlk returns normally.
    try {
        bank.LoadVlk();
        FAIL() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_STREQ(e.what(), "Invalid class typecast: TLodka is not a TZarnoLodka");
    }
    // The failed cast must come before the slot is cleared, or the wolf would be lost from both
    // bank and boat.
    EXPECT_EQ(bank.GetVlk(), &p.Vlk);
}

TEST(Bank, DrawsItsPiecesAtTheirOffsetsTheCabbageLast)
{
    Pieces p;
    struct Case {
        bool Vlk, Koza, Kapusta;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, false}, {false, false, true}};
    for (const Case& c : cases) {
        // A new surface for each case, so that no piece drawn by the case before remains in the
        // picture.
        TestSurface s;
        TBitmap background;
        background.LoadFromResourceName("pozadie");
        // The bank paints only its pieces, so the background has to be laid down first to match
        // the composed canvas.
        s.surface.GetCanvas()->Draw(1, 1, background);
        const TTestLayout::TBank& l = Left();
        TZarnoBreh bank(l.Boat.X, l.Boat.Y, c.Vlk ? &p.Vlk : nullptr, c.Koza ? &p.Koza : nullptr,
                        c.Kapusta ? &p.Kapusta : nullptr, nullptr, l.Pieces.X, l.Pieces.Y);
        bank.Draw(s.surface);
        const std::vector<TSprite> sprites = BankSprites({c.Vlk, c.Koza, c.Kapusta}, l);
        // FirstDifference gives an empty string for equal pictures; otherwise its text appears in
        // the failure.
        EXPECT_EQ(FirstDifference(s.image.Picture().Pixels(), ComposeCanvas(sprites)), "");
    }
}

TEST(Boat, CarriesOnePieceAtATime)
{
    Pieces p;
    TZarnoLodka boat(90, 90);
    EXPECT_EQ(boat.Unload(), nullptr);
    EXPECT_TRUE(boat.Load(&p.Koza));
    // A refused load returns false and leaves the first piece aboard, as the next check confirms.
    EXPECT_FALSE(boat.Load(&p.Vlk));
    EXPECT_EQ(boat.GetNaklad(), &p.Koza);
    EXPECT_EQ(boat.Unload(), &p.Koza);
    EXPECT_EQ(boat.Unload(), nullptr);
    EXPECT_EQ(boat.GetX(), 90);
    EXPECT_EQ(boat.GetY(), 90);
}

// Both directions are walked step by step, since the boat must land exactly on the bank's position
// although a step is not a whole number of pixels.
TEST(Boat, TheStandardRoutesTakeThirtyStepsEachWay)
{
    TBreh lavy(Left().Boat.X, Left().Boat.Y), pravy(Right().Boat.X, Right().Boat.Y);
    struct Case {
        TBreh* From;
        TBreh* To;
    } cases[] = {{&lavy, &pravy}, {&pravy, &lavy}};
    for (const Case& c : cases) {
        TLodka boat(c.From->GetX(), c.From->GetY());
        boat.SetRoute(c.From, c.To, 30);
        EXPECT_EQ(boat.GetFromBreh(), c.From);
        EXPECT_EQ(boat.GetToBreh(), c.To);
        EXPECT_EQ(boat.GetX(), c.From->GetX()) << "setting the route does not move the boat";
        for (int i = 1; i <= 30; ++i) {
            boat.Step();
            // Never half-way between two integers, and never stopped before the last step.
            const double frac = std::fabs(boat.GetRealX() - std::floor(boat.GetRealX()) - 0.5);
            // `frac` is the distance of the fractional part from one half. A step of 220 / 30
            // leaves fractions near 0, 1/3 or 2/3, so the distance is at least about 0.167. Close
            // to one half, a tiny floating-point error could decide which pixel the boat is drawn
            // at.
            EXPECT_GT(frac, 0.1) << "step " << i;
            if (i < 30) {
                // A zero DX marks arrival, so it is allowed only at step 30.
                EXPECT_NE(boat.GetDX(), 0.0) << "step " << i;
            }
        }
        EXPECT_EQ(boat.GetX(), c.To->GetX());
        EXPECT_EQ(boat.GetY(), c.To->GetY());
    }
}

TEST(Boat, ArrivesForGoodWhenCloserToItsBankThanOneStep)
{
    // The boat lies at the right bank already and is sent there from the left bank.
    const TTestLayout::TAt l = Left().Boat, r = Right().Boat;
    TBreh lavy(l.X, l.Y), pravy(r.X, r.Y);
    TLodka boat(r.X, r.Y);
    boat.SetRoute(&lavy, &pravy, 30);
    // The step comes from the distance between the banks, not from where the boat lies. It is
    // therefore +220 / 30 and carries the boat past the right bank.
    EXPECT_EQ(boat.GetDX(), double(r.X - l.X) / 30);
    boat.Step();
    EXPECT_EQ(boat.GetRealX(), r.X + double(r.X - l.X) / 30);
    EXPECT_EQ(boat.GetRealY(), r.Y + double(r.Y - l.Y) / 30);
    // From 360 the boat moves to about 367.33. Rounding in that sum makes the distance back a hair
    // less than the step of 7.333333333333333, so the boat counts as arrived. It stays where it is
    // and is not pulled back to 360.
    EXPECT_EQ(std::fabs(r.X - boat.GetRealX()), 7.333333333333314);
    EXPECT_EQ(boat.GetDX(), 0.0);
    EXPECT_EQ(boat.GetDY(), 0.0);
    // With DX and DY at zero the remaining steps of the route are harmless: the boat still shows
    // at 367, the rounded 367.33.
    for (int i = 0; i < 29; ++i)
        boat.Step();
    EXPECT_EQ(boat.GetX(), 367);
    EXPECT_EQ(boat.GetY(), 226);
}

TEST(Boat, RoundsHalfWayPositionsToEven)
{
    struct Case {
        int FromX, FromY, ToX, ToY, Steps, X, Y;
    } cases[] = {
        {0, 0, 5, 7, 2, 2, 4},        // 2.5 -> 2, 3.5 -> 4
        {0, 0, -5, -7, 2, -2, -4},    // -2.5 -> -2, -3.5 -> -4
        {10, 10, 11, 13, 2, 10, 12},  // 10.5 -> 10, 11.5 -> 12
        {0, 0, 3, 2, 4, 1, 0},        // 0.75 -> 1, 0.5 -> 0
    };
    for (const Case& c : cases) {
        TBreh from(c.FromX, c.FromY), to(c.ToX, c.ToY);
        TLodka boat(c.FromX, c.FromY);
        boat.SetRoute(&from, &to, c.Steps);
        boat.Step();
        EXPECT_EQ(boat.GetX(), c.X) << boat.GetRealX();
        EXPECT_EQ(boat.GetY(), c.Y) << boat.GetRealY();
    }
}

TEST(Boat, ARouteNeedsBanksAndAtLeastOneStep)
{
    TBreh a(0, 0), b(10, 0);
    TLodka boat(0, 0);
    // Zero steps and a negative count raise different exceptions, so the two cases are checked
    // apart.
    EXPECT_THROW(boat.SetRoute(&a, &b, 0), EZeroDivide);
    EXPECT_THROW(boat.SetRoute(&a, &b, -3), EInvalidOperation);
    EXPECT_THROW(boat.SetRoute(nullptr, &b, 3), EInvalidOperation);
    // Checked after all three refusals, so none of them may have stored a bank before throwing.
    // The Step below relies on the same state.
    EXPECT_EQ(boat.GetToBreh(), nullptr) << "a refused route leaves the boat as it was";
    EXPECT_THROW(boat.Step(), EInvalidOperation) << "a step without a route";
    EXPECT_EQ(boat.GetX(), 0);
}

TEST(Boat, DrawsItselfThenItsCargoAboveItsLeftPart)
{
    TestSurface s;
    TBitmap background;
    background.LoadFromResourceName("pozadie");
    s.surface.GetCanvas()->Draw(1, 1, background);
    Pieces p;
    // A position away from both banks, so the cargo matches only if its offset is taken from the
    // boat itself.
    TZarnoLodka boat(250, 300);
    boat.Load(&p.Vlk);
    boat.Draw(s.surface);
    // The wolf comes after the boat in the list, as the cargo is painted over it.
    EXPECT_EQ(FirstDifference(s.image.Picture().Pixels(),
                              ComposeCanvas({{"lodka.bmp", 250, 300},
                                             {"vlk.bmp", 250 + TestLayout().Cargo.X, 300 + TestLayout().Cargo.Y}})),
              "");
}
