// The window's commands run by name, as a button bar or a "command" event runs them: each does what its key does.
#include "TestSupport.h"

#include "scene/Zarno.h"
#include "window/Commands.h"
#include "window/Unit1.h"

#include <string>
#include <vector>

namespace {


// A command run by its name and by its key, and how long the game then runs on.
struct Step {
    const char* Name;
    // Steps build on one another: each starts from the position the one before it left, so
    // changing or moving one changes what all later ones test.
    int Key;
    TShiftState Shift = 0;
    // Zero leaves the clock where it is, so the next step meets a crossing still under way:
    // "cross" by Return has no wait, and "cabbage" after it is tried in mid-crossing.
    int ThenMs = 0;
};

} // namespace

class Commands : public GameTest {};

TEST_F(Commands, EachNameDoesWhatItsKeyDoes)
{
    // A game with every command: loading, crossing, unloading, taking back,
    // making again, a new game, hints, and names that reach nothing at the moment.
    const std::vector<Step> steps = {
        {"goat", '2'},          {"cross", Vk::Space, 0, kCrossingMs},
        {"unload", '0'},        {"undo", 'Z', ssCtrl},
        {"undo", 'U'},          {"redo", 'Y', ssCtrl, kCrossingMs},
        {"redo", 'R'},          {"wolf", '1'}, // the wolf is not on the left bank
        {"cross", Vk::Return},  {"cabbage", '3', 0, kCrossingMs}, // docked nowhere during the crossing
        {"cabbage", '3'},       {"cross", Vk::Space, 0, kCrossingMs},
        {"new", 'N'},           {"wolf", Vk::Numpad0 + 1},
        {"hint", 'H'}, // the wolf ashore again, the first move of the shortest way from there
        {"hint", 'H'},          {"hint", 'H', 0, kCrossingMs},
    };
    // One picture a step, at the step's own index, taken after its wait; the second pass, by keys,
    // is held against them.
    std::vector<TPixels> byName;
    for (const Step& s : steps) {
        RunCommand(s.Name);
        if (s.ThenMs)
            Screen().Advance(s.ThenMs);
        byName.push_back(GameCanvas());
    }
    // The replay has to begin from a new game as the first pass did, with time for a crossing to
    // run out, or every comparison after it would be off.
    Screen().Key('N');
    Screen().Advance(kCrossingMs);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        Screen().Chord(s.Key, s.Shift);
        if (s.ThenMs)
            Screen().Advance(s.ThenMs);
        EXPECT_EQ(FirstDifference(GameCanvas(), byName[i]), "") << "step " << i << ": " << s.Name;
    }
    // Pictures of the canvas alone would not tell of a box, so neither pass may have opened one.
    EXPECT_TRUE(Screen().MessageBoxes().empty());
}

TEST_F(Commands, HelpByNameShowsTheBoxF1Shows)
{
    Screen().Key(Vk::F1);
    RunCommand("help");
    // Box 0 is the key's and box 1 the name's; the test stops here on another count, since the
    // lines below index both.
    ASSERT_EQ(Screen().MessageBoxes().size(), 2u);
    EXPECT_EQ(Screen().MessageBoxes()[1].Text, Screen().MessageBoxes()[0].Text);
    EXPECT_EQ(Screen().MessageBoxes()[1].Kind, TMessageKind::Information);
    EXPECT_TRUE(CommandLive("help"));
    EXPECT_TRUE(CommandLive("new"));
}

TEST_F(Commands, UndoAndRedoAreLiveExactlyWhenTheyWouldAct)
{
    struct State {
        const char* What;
        bool Undo, Redo;
    };
    auto expect = [](const State& s) {
        EXPECT_EQ(CommandLive("undo"), s.Undo) << s.What;
        EXPECT_EQ(CommandLive("redo"), s.Redo) << s.What;
    };
    expect({"a new game", false, false});
    Screen().Key('2');
    expect({"after a move", true, false});
    Screen().Key(Vk::Space);
    // Part of a crossing only; the full kCrossingMs further on then surely ends it.
    Screen().Advance(500);
    expect({"during a crossing", false, false});
    Screen().Advance(kCrossingMs);
    Screen().Key('U');
    expect({"after taking a move back", true, true});
    Screen().Key('U');
    expect({"with every move taken back", false, true});
    Screen().Key('R');
    // The history holds two moves, loading the goat and crossing. U twice and R once leave the
    // loading made and the crossing still to make again, and a refused key must keep both.
    Screen().Key('3');
    expect({"the cabbage does not fit beside the goat: no move", true, true});
    Screen().Key('0');
    expect({"after a new move, nothing to make again", true, false});
    Screen().Key('N');
    expect({"a new game forgets the moves", false, false});
}

TEST_F(Commands, ANameAtABankIsLiveAsTheZoneOfTheDockedBankShowsTheHand)
{
    // Pointers to members, so that one row serves both banks and the docked side picks the image
    // at each check.
    struct Zone {
        const char* Name;
        TImage* TForm1::*Pravy;
        TImage* TForm1::*Lavy;
    };
    const Zone zones[] = {{"wolf", &TForm1::PravyVlkImg, &TForm1::LavyVlkImg},
                          {"goat", &TForm1::PravyKozaImg, &TForm1::LavyKozaImg},
                          {"cabbage", &TForm1::PravyKapImg, &TForm1::LavyKapImg},
                          {"unload", &TForm1::Image2, &TForm1::LavyVonImg},
                          {"cross", &TForm1::PravyChodImg, &TForm1::LavyChodImg}};
    // The expected value is asked of the window's own zone, not written down, so the name and the
    // zone must agree in every position.
    auto expect = [&](bool atPravy, const std::string& what) {
        for (const Zone& z : zones)
            EXPECT_EQ(CommandLive(z.Name), Form1->ControlActs(*(Form1->*(atPravy ? z.Pravy : z.Lavy))))
                << z.Name << ", " << what;
    };
    expect(true, "a new game");
    Screen().Key('2');
    expect(true, "the goat in the boat");
    Screen().Key(Vk::Space);
    Screen().Advance(500);
    // No bank is docked now, so there is no zone to compare with: every name must simply be dead.
    for (const Zone& z : zones)
        EXPECT_FALSE(CommandLive(z.Name)) << z.Name << " during a crossing";
    Screen().Advance(kCrossingMs);
    expect(false, "docked at the left bank");
    Screen().Key('0');
    expect(false, "the goat unloaded on the left bank");
}

TEST_F(Commands, ANameNoCommandHasIsAnErrorNamingIt)
{
    // "Undo" differs from the live "undo" only in its capital: names are matched by case.
    for (const char* name : {"", "Undo", "Button1Click", "jump"}) {
        try {
            RunCommand(name);
            // Without this a call that throws nothing would skip the catch and pass unnoticed.
            ADD_FAILURE() << "no error for \"" << name << "\"";
        } catch (const EInvalidOperation& error) {
            EXPECT_NE(std::string(error.what()).find('"' + std::string(name) + '"'), std::string::npos)
                << error.what();
        }
        // An unknown name throws here too, where a known one that cannot act now gives false.
        EXPECT_THROW(CommandLive(name), EInvalidOperation) << name;
    }
}
