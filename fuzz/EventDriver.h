// The whole game on the headless window, played by a string of bytes, with its rules checked after every event.
//
// The bytes are read as a sequence of the player's doings: clicks on the
// window's click zones, presses and releases anywhere in and around the client
// area (also pairs in different zones, double clicks, other buttons), restarts
// and advances of the clock from 0 to 4000 ms. After every event that reaches
// the window the state of the game is checked against the rules of the puzzle;
// a broken rule prints the event and both states and aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TPixels;

struct TPlayStats {
    std::uint64_t Events = 0;    // inputs delivered to the window (press, release, clock advance)
    std::uint64_t Games = 0;     // games started, the first one included
    std::uint64_t Crossings = 0; // crossings started
    std::uint64_t Wins = 0;
    std::uint64_t Eaten = 0;
};

// How the bytes are read: the first byte of each doing, modulo 20.
enum TOp : std::uint8_t {
    opClickZone = 0,      // 0..3: zone, x, y: a click at a point of a click zone
    opPress = 4,          // x lo, x hi, y lo, y hi: a press anywhere in [-40, 672] x [-40, 517]
    opRelease = 5,        // the same for a release
    opTwoZones = 6,       // zone, zone: a press in one zone and a release in the other
    opDoubleClick = 7,    // zone, x, y: a double click in a zone
    opAdvance = 8,        // 8..10: ms lo, ms hi: the clock moves on by 0..4000 ms
    opTicks = 11,         // n: the clock moves on by (n % 8) timer intervals of 50 ms
    opRestart = 12,       // a click on the restart picture (the zone of the new-game handler)
    opRightClick = 13,    // zone: a right-button click, which nothing answers
    opHeldClick = 14,     // zone, ms: press, the clock moves on by ms * 10, release
    opSecondPress = 15,   // zone: the second press of a double click with no first one, and its release
    opKey = 16,           // k: a press of key k % 16 of the player's keys (kPlayerKeys)
    opKeyRepeat = 17,     // k: the same key's automatic repeat, which changes nothing
    opMove = 18,          // x lo, x hi, y lo, y hi: the pointer comes to a point, as for opPress
    opDensity = 19,       // d: the window moves to a screen of 96 x (1 + d % 3) dpi: factor 1, 2 or 3
};
constexpr unsigned kOpCount = 20;
// The keys opKey presses: the game's keys (F1's help box aside) and one it has no use for.
constexpr int kPlayerKeys[16] = {'1', '2', '3', '0', 0x61, 0x62, 0x63, 0x60, 0x08, 0x0D, 0x20, 0x71, 'N', 'Q', 'A', 0x1B};

class TEventPlayer {
public:
    // Starts the program on the headless backend: application, main window, show event.
    TEventPlayer();
    // Closes the window, checks that the loop ended, releases everything.
    ~TEventPlayer();

    // Plays the doings the bytes describe.
    void Play(const std::uint8_t* data, std::size_t size);
    // Plays one doing read from the front of the bytes; gives how many it used.
    std::size_t PlayOne(const std::uint8_t* data, std::size_t size);

    const TPlayStats& Stats() const { return stats_; }

    // The index of the click zone bound to the named handler, for writing sequences.
    std::uint8_t ZoneOf(const std::string& handler) const;
    // Offsets within a zone at which the zone is the topmost control.
    std::pair<std::uint8_t, std::uint8_t> PointIn(std::uint8_t zone) const;

private:
    struct TZone {
        int Left, Top, Width, Height;
        std::string Handler;
    };
    struct TState;

    void Press(int x, int y, bool doubleClick = false, bool right = false);
    void Release(int x, int y, bool right = false);
    void Advance(std::int64_t ms);
    void Key(int key, bool repeat);
    void MoveTo(int x, int y);
    void ChangeFactor(int factor);
    void ZonePoint(std::uint8_t zone, std::uint8_t dx, std::uint8_t dy, int& x, int& y) const;
    // The rules of the puzzle after an event: within the state read from the game, then from the last state to
    // this one; a broken rule ends the run.
    void Check();
    bool SameAsFrozen(const TPixels& screen) const;
    [[noreturn]] void Violation(const std::string& rule, const TState& before, const TState& after) const;

    std::unique_ptr<TApplication> application_;
    std::vector<TZone> zones_;
    int restartX_ = 0, restartY_ = 0; // a point of the restart picture's zone
    std::uint64_t generation_ = 1;
    std::unique_ptr<TState> last_;
    std::vector<std::uint32_t> frozenScreen_; // the window as the game ended
    bool refreeze_ = false;                   // the window was drawn at another factor since
    int scale_ = 1;                           // the window's factor: input comes in its screen pixels
    std::string event_;
    TPlayStats stats_;
};
