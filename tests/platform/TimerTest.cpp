// The timer component and the timer stepper on the message loop's virtual clock.
#include "TestSupport.h"

#include "scene/Casovac.h"

namespace {

struct TTimerForm : public TForm {
    explicit TTimerForm(TComponent* Owner) : TForm(Owner), Timer(new TTimer(this)) {}
    TTimer* Timer;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application_ = std::make_unique<TApplication>();
        Application->Initialize();
        Application->CreateForm(form_);
        form_->ClientWidth = form_->ClientHeight = 10;
        Application->Run();
    }
    TTimer& Timer() { return *form_->Timer; }
    TNotifyEvent Counter(std::vector<std::int64_t>& at)
    {
        return TNotifyEvent{[&at](TObject*) { at.push_back(Application->StepTimeMs()); }, &at, {}};
    }

    std::unique_ptr<TApplication> application_;
    TTimerForm* form_ = nullptr;
};

// A stepper that records its hooks and stops after a given number of ticks.
class TRecordingStepper : public TCasovac {
    friend class TCasovac;

public:
    std::vector<std::string> Calls;
    int StopAfter = -1; // go on for ever when negative
    int Ticks = 0;

protected:
    void Reset() override { Calls.push_back("Reset"); }
    bool Continues() override { return StopAfter < 0 || Ticks < StopAfter; }
    void Tick() override
    {
        ++Ticks;
        Calls.push_back("Tick@" + std::to_string(Application->StepTimeMs()));
    }
    void Finish() override { Calls.push_back("Finish"); }
};

} // namespace

TEST_F(TimerTest, RaisesEventsOnlyWhileOnWithAnIntervalAndAHandler)
{
    std::vector<std::int64_t> at;
    // On by default with a second's interval, but without a handler: nothing, and no deadline to wake for.
    EXPECT_TRUE(Timer().Enabled());
    EXPECT_FALSE(Application->NextDeadlineUs().has_value());
    Headless().Advance(5000);
    Timer().SetOnTimer(Counter(at));
    Headless().Advance(2500);
    EXPECT_EQ(at, (std::vector<std::int64_t>{6000, 7000}));
    Timer().SetInterval(0);
    Headless().Advance(3000);
    EXPECT_EQ(at.size(), 2u);
    Timer().SetInterval(100);
    Timer().SetEnabled(false);
    Headless().Advance(1000);
    EXPECT_EQ(at.size(), 2u);
}

TEST_F(TimerTest, OffAndOnStartsAFreshIntervalAndTheSameValueChangesNothing)
{
    std::vector<std::int64_t> at;
    Timer().SetInterval(100);
    Timer().SetOnTimer(Counter(at)); // at 0: next at 100
    Headless().Advance(70);
    Timer().SetEnabled(true); // already on: nothing changes
    Timer().SetInterval(100); // the same interval: nothing changes
    Headless().Advance(40);
    EXPECT_EQ(at, (std::vector<std::int64_t>{100}));
    Headless().Advance(50); // now 160
    Timer().SetEnabled(false);
    Timer().SetEnabled(true); // a fresh interval from 160
    Headless().Advance(150);
    EXPECT_EQ(at, (std::vector<std::int64_t>{100, 260}));
    // Several intervals in one advance each raise their event in turn.
    Headless().Advance(1000);
    EXPECT_EQ(at.size(), 12u);
}

TEST_F(TimerTest, NoEventComesBeforeItsWholeIntervalOnAClockThatStepsByFractionsOfAMillisecond)
{
    std::vector<std::int64_t> startedUs, firedUs;
    Timer().SetInterval(50);
    Timer().SetOnTimer(TNotifyEvent{[&firedUs](TObject*) { firedUs.push_back(*Application->StepTimeUs()); }, &firedUs, {}});
    for (int round = 0; round < 40; ++round) {
        // Switched on at an odd fraction of a millisecond, then the clock creeps on in 0.3 ms steps.
        Headless().AdvanceUs(137 + round * 71);
        Timer().SetEnabled(false);
        Timer().SetEnabled(true);
        startedUs.push_back(Headless().NowUs());
        const std::size_t before = firedUs.size();
        while (firedUs.size() == before)
            Headless().AdvanceUs(300);
        EXPECT_GE(firedUs.back() - startedUs.back(), 50000) << "round " << round;
        EXPECT_LT(firedUs.back() - startedUs.back(), 50300) << "round " << round;
    }
}

TEST_F(TimerTest, AHostThatOwnsTheLoopStepsItAtTheDeadlineItIsGiven)
{
    // As a browser does: nothing blocks; the host asks for the next deadline and calls in when it has come.
    std::vector<std::int64_t> at;
    Timer().SetInterval(40);
    Timer().SetOnTimer(Counter(at));
    ILoop& loop = *Application;
    // Started between steps: the host is asked for a step at once, which starts the interval.
    ASSERT_TRUE(loop.NextDeadlineUs().has_value());
    EXPECT_LE(*loop.NextDeadlineUs(), Headless().NowUs());
    loop.Step(TEvent{}, Headless().NowUs());
    const auto deadline = loop.NextDeadlineUs();
    ASSERT_TRUE(deadline.has_value());
    EXPECT_EQ(*deadline, Headless().NowUs() + 40000);
    loop.Step(TEvent{}, Headless().NowUs()); // too early: nothing fires
    EXPECT_TRUE(at.empty());
    Headless().AdvanceUs(*deadline - Headless().NowUs() - 1);
    loop.Step(TEvent{}, Headless().NowUs());
    EXPECT_TRUE(at.empty()) << "one microsecond early";
    Headless().AdvanceUs(1);
    EXPECT_EQ(at, (std::vector<std::int64_t>{40}));
    EXPECT_EQ(*loop.NextDeadlineUs(), 80000);
    Headless().Close();
    EXPECT_TRUE(loop.Ended());
}

TEST_F(TimerTest, AStepperTicksForEverWithTheBaseContinues)
{
    std::unique_ptr<TRecordingStepper> stepper(TCasovac::Create<TRecordingStepper>());
    EXPECT_EQ(stepper->GetTimer(), &Timer());
    EXPECT_FALSE(Timer().Enabled()) << "taking over the timer switches it off";
    stepper->SetInterval(50);
    stepper->Start();
    Headless().Advance(50 * 200);
    EXPECT_EQ(stepper->Ticks, 200);
    EXPECT_EQ(stepper->Calls.front(), "Reset");
    EXPECT_EQ(std::count(stepper->Calls.begin(), stepper->Calls.end(), "Finish"), 0);
    EXPECT_TRUE(Timer().Enabled());
}

TEST_F(TimerTest, AStepperThatStopsTicksThenFinishesOnceAndLeavesTheTimerOff)
{
    std::unique_ptr<TRecordingStepper> stepper(TCasovac::Create<TRecordingStepper>());
    stepper->StopAfter = 1;
    stepper->SetInterval(50);
    stepper->Start();
    Headless().Advance(1000);
    EXPECT_EQ(stepper->Calls, (std::vector<std::string>{"Reset", "Tick@50", "Finish"}));
    EXPECT_FALSE(Timer().Enabled());
}

TEST_F(TimerTest, ASecondStepperTakesTheTimerAndTheFirstStopsWhereItIs)
{
    std::unique_ptr<TRecordingStepper> first(TCasovac::Create<TRecordingStepper>());
    first->SetInterval(50);
    first->Start();
    Headless().Advance(120); // ticks at 50 and 100
    std::unique_ptr<TRecordingStepper> second(TCasovac::Create<TRecordingStepper>());
    second->SetInterval(30);
    second->Start(); // at 120
    Headless().Advance(100);
    EXPECT_EQ(first->Ticks, 2);
    EXPECT_EQ(second->Calls, (std::vector<std::string>{"Reset", "Tick@150", "Tick@180", "Tick@210"}));
    // Releasing the running stepper leaves the timer without a handler to call.
    second.reset();
    Headless().Advance(100);
    EXPECT_EQ(first->Ticks, 2);
    EXPECT_FALSE(Application->NextDeadlineUs().has_value());
}

TEST_F(TimerTest, AnErrorInATickIsReportedAndStopsThatStepperForGood)
{
    struct TFailing : public TCasovac {
        int Ticks = 0;
        void Tick() override
        {
            ++Ticks;
            throw Exception("Out of paint");
        }
    };
    std::unique_ptr<TFailing> stepper(TCasovac::Create<TFailing>());
    stepper->SetInterval(10);
    stepper->Start();
    Headless().Advance(100);
    EXPECT_EQ(stepper->Ticks, 1);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "Out of paint.");
    EXPECT_FALSE(Timer().Enabled());
}

TEST_F(TimerTest, AStepAskedForWhileOneRunsIsRefused)
{
    // A window system's own loop inside a handler (a message box, a window
    // being moved) may step the loop again: that step does nothing.
    ILoop& loop = *Application;
    std::vector<int> keys;
    std::vector<bool> stepping;
    const TEvent key{TEventKind::KeyDown, 0, 0, TMouseButton::Left, false, 0, 'N'};
    form_->OnKeyDown = TKeyEvent{[&keys](TObject*, int code, TShiftState, bool) { keys.push_back(code); }, &keys, {}};
    Timer().SetInterval(40);
    Timer().SetOnTimer(TNotifyEvent{[&](TObject*) {
                                        stepping.push_back(loop.Stepping());
                                        loop.Step(key, Headless().NowUs() + 1000000);
                                    },
                                    &keys, {}});
    Headless().Advance(40);
    EXPECT_EQ(stepping, std::vector<bool>{true});
    EXPECT_TRUE(keys.empty()) << "the step inside the handler handled nothing";
    EXPECT_EQ(Application->StepTimeUs(), std::optional<std::int64_t>(Headless().NowUs()));
    EXPECT_FALSE(loop.Stepping());
    loop.Step(key, Headless().NowUs());
    EXPECT_EQ(keys, std::vector<int>{'N'});
}

TEST(TimerStepper, WithoutATimerHoldsNoneSkipsResetAndRefusesToStart)
{
    TApplication application;
    std::unique_ptr<TRecordingStepper> stepper(TCasovac::Create<TRecordingStepper>());
    EXPECT_EQ(stepper->GetTimer(), nullptr);
    EXPECT_TRUE(stepper->Calls.empty());
    EXPECT_THROW(stepper->Start(), EInvalidOperation);
    EXPECT_THROW(stepper->SetInterval(50), EInvalidOperation);
}
