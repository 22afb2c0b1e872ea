// A long seeded run of the event player: one game session of a million events
// or more, mostly random doings with whole games (won and lost) mixed in.
//
//   events_long [--events N] [--seed S]     play N events (10^6 by default)
//   events_long --write-seeds DIR           write the seed sequences of fuzz_events
//
// Prints the seed, what was played, the time taken and the peak memory. A
// broken rule aborts with the event and the states before and after it.
#include "EventDriver.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes sequences of doings in the player's byte language.
class TScript {
public:
    explicit TScript(const TEventPlayer& player) : player_(player) {}

    TScript& Click(const char* handler)
    {
        const std::uint8_t zone = player_.ZoneOf(handler);
        const auto [dx, dy] = player_.PointIn(zone);
        bytes_.insert(bytes_.end(), {opClickZone, zone, dx, dy});
        return *this;
    }
    TScript& DoubleClick(const char* handler)
    {
        const std::uint8_t zone = player_.ZoneOf(handler);
        const auto [dx, dy] = player_.PointIn(zone);
        bytes_.insert(bytes_.end(), {opDoubleClick, zone, dx, dy});
        return *this;
    }
    TScript& Wait(unsigned ms)
    {
        bytes_.insert(bytes_.end(), {opAdvance, std::uint8_t(ms & 0xFF), std::uint8_t(ms >> 8)});
        return *this;
    }
    TScript& Cross(const char* load, const char* ferryman)
    {
        if (load)
            Click(load);
        return Click(ferryman).Wait(1600);
    }
    TScript& Restart()
    {
        bytes_.push_back(opRestart);
        return *this;
    }
    // A press of one of the player's keys, or its repeat.
    TScript& Key(int key, bool repeat = false)
    {
        std::uint8_t index = 0;
        while (index < 16 && kPlayerKeys[index] != key)
            ++index;
        bytes_.insert(bytes_.end(), {std::uint8_t(repeat ? opKeyRepeat : opKey), index});
        return *this;
    }
    TScript& Move(unsigned x, unsigned y)
    {
        x += 40;
        y += 40;
        bytes_.insert(bytes_.end(), {opMove, std::uint8_t(x & 0xFF), std::uint8_t(x >> 8), std::uint8_t(y & 0xFF),
                                     std::uint8_t(y >> 8)});
        return *this;
    }
    TScript& Factor(int factor)
    {
        bytes_.insert(bytes_.end(), {opDensity, std::uint8_t(factor - 1)});
        return *this;
    }
    TScript& Raw(std::initializer_list<std::uint8_t> bytes)
    {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    const TEventPlayer& player_;
    std::vector<std::uint8_t> bytes_;
};

// The seven crossings that bring everything over: goat, back, wolf, goat back, cabbage, back, goat.
std::vector<std::uint8_t> WinningGame(const TEventPlayer& p)
{
    return TScript(p)
        .Restart()
        .Cross("Button9Click", "Button2Click")
        .Cross(nullptr, "Button3Click")
        .Cross("Button7Click", "Button2Click")
        .Cross("Button6Click", "Button3Click")
        .Cross("Button8Click", "Button2Click")
        .Cross(nullptr, "Button3Click")
        .Cross("Button9Click", "Button2Click")
        .Click("Button2Click")
        .Click("Button10Click")
        .Wait(1600)
        .Bytes();
}

// The wolf taken first: the goat eats the cabbage.
std::vector<std::uint8_t> CabbageEaten(const TEventPlayer& p)
{
    return TScript(p).Restart().Cross("Button7Click", "Button2Click").Click("Button3Click").Wait(1600).Bytes();
}

// The cabbage taken first: the wolf eats the goat; clicks during the crossing do nothing.
std::vector<std::uint8_t> GoatEaten(const TEventPlayer& p)
{
    return TScript(p)
        .Restart()
        .Click("Button8Click")
        .Click("Button2Click")
        .Wait(120)
        .Click("Button2Click")
        .Click("Button11Click")
        .DoubleClick("Button3Click")
        .Wait(1500)
        .Click("Button10Click")
        .Wait(100)
        .Bytes();
}

// A restart in the middle of a crossing, then loading and unloading on the right bank.
std::vector<std::uint8_t> RestartWhileCrossing(const TEventPlayer& p)
{
    return TScript(p)
        .Click("Button9Click")
        .Click("Button2Click")
        .Wait(700)
        .Restart()
        .Wait(2000)
        .Click("Button7Click")
        .Click("Button9Click")
        .Click("Button11Click")
        .Click("Button9Click")
        .DoubleClick("Button2Click")
        .Wait(1600)
        .Bytes();
}

// Presses and releases that are no clicks: outside the window, across zones, held, right-button.
std::vector<std::uint8_t> OddPresses(const TEventPlayer& p)
{
    const std::uint8_t chod = p.ZoneOf("Button2Click"), koza = p.ZoneOf("Button9Click");
    return TScript(p)
        .Raw({opPress, 0xF0, 0x02, 0xE0, 0x01}) // (712 % 713 - 40, ...) beyond the right edge
        .Raw({opRelease, 0x10, 0x00, 0x10, 0x00})
        .Raw({opTwoZones, koza, chod})
        .Raw({opHeldClick, koza, 40})
        .Raw({opRightClick, chod})
        .Raw({opSecondPress, chod})
        .Raw({opTicks, 7})
        .Click("Button2Click")
        .Raw({opTicks, 0})
        .Raw({opHeldClick, chod, 200})
        .Bytes();
}

// The keys at factor 2 and 3, each press repeated, the pointer over the zones,
// and the window moving between densities during a crossing and after the game is lost.
std::vector<std::uint8_t> KeysAndDensities(const TEventPlayer& p)
{
    return TScript(p)
        .Key(0x71)
        .Factor(2)
        .Move(470, 180) // the goat
        .Key('2')
        .Key('2', true)
        .Key('0', true) // would put the goat back ashore
        .Move(400, 300) // the boat's cargo place
        .Key(0x20)
        .Key(0x20, true)
        .Wait(300)
        .Factor(3)
        .Key(0x0D, true)
        .Wait(1300)
        .Key(0x0D)
        .Wait(1600)
        .Move(600, 100)
        .Key(0x61) // the wolf
        .Key(0x61, true)
        .Key(0x08)
        .Key('Q')
        .Key('3')
        .Key(0x0D)
        .Wait(1600)
        .Key(0x0D) // the goat left with the cabbage
        .Wait(1600)
        .Factor(1)
        .Factor(2)
        .Key('N')
        .Key('N', true)
        .Factor(1)
        .Bytes();
}

void WriteSeeds(const std::string& dir)
{
    TEventPlayer player;
    const std::pair<const char*, std::vector<std::uint8_t>> seeds[] = {
        {"win.bin", WinningGame(player)},
        {"cabbage_eaten.bin", CabbageEaten(player)},
        {"goat_eaten.bin", GoatEaten(player)},
        {"restart_while_crossing.bin", RestartWhileCrossing(player)},
        {"odd_presses.bin", OddPresses(player)},
        {"keys_and_densities.bin", KeysAndDensities(player)},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        // Each seed is checked by playing it once.
        player.Play(bytes.data(), bytes.size());
        const TPlayStats& st = player.Stats();
        std::printf("%s: %zu bytes; so far %llu events, %llu games, %llu crossings, won %llu, lost %llu\n",
                    path.c_str(), bytes.size(), static_cast<unsigned long long>(st.Events),
                    static_cast<unsigned long long>(st.Games), static_cast<unsigned long long>(st.Crossings),
                    static_cast<unsigned long long>(st.Wins), static_cast<unsigned long long>(st.Eaten));
    }
}

long VmRssKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t events = 1'000'000;
    std::uint64_t seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--events" && i + 1 < argc)
            events = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--write-seeds" && i + 1 < argc) {
            WriteSeeds(argv[++i]);
            return 0;
        } else {
            std::fprintf(stderr, "usage: %s [--events N] [--seed S] | --write-seeds DIR\n", argv[0]);
            return 2;
        }
    }
    std::printf("seed %llu, %llu events\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(events));
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    std::mt19937_64 random(seed);
    std::uint64_t scripted = 0;
    long rssAtFirstTenth = 0;
    {
        TEventPlayer player;
        const auto win = WinningGame(player), cabbage = CabbageEaten(player), goat = GoatEaten(player);
        std::uint64_t nextReport = events / 10;
        std::uint8_t bytes[8];
        while (player.Stats().Events < events) {
            const unsigned pick = unsigned(random() % 1000);
            if (pick < 4) {
                player.Play(win.data(), win.size());
                ++scripted;
            } else if (pick < 8) {
                const auto& game = pick < 6 ? cabbage : goat;
                player.Play(game.data(), game.size());
                ++scripted;
            } else {
                const std::uint64_t r = random();
                std::memcpy(bytes, &r, sizeof bytes);
                player.PlayOne(bytes, sizeof bytes);
            }
            if (player.Stats().Events >= nextReport) {
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (rssAtFirstTenth == 0)
                    rssAtFirstTenth = VmRssKb();
                std::printf("  %llu events, %.0f s, VmRSS %ld kB\n",
                            static_cast<unsigned long long>(player.Stats().Events), s, VmRssKb());
                std::fflush(stdout);
                nextReport += events / 10 > 0 ? events / 10 : 1;
            }
        }
        const TPlayStats& st = player.Stats();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("events %llu, games %llu (%llu scripted), crossings %llu, won %llu, lost %llu\n",
                    static_cast<unsigned long long>(st.Events), static_cast<unsigned long long>(st.Games),
                    static_cast<unsigned long long>(scripted), static_cast<unsigned long long>(st.Crossings),
                    static_cast<unsigned long long>(st.Wins), static_cast<unsigned long long>(st.Eaten));
        std::printf("time %.1f s (%.0f events/s), VmRSS after the first tenth %ld kB, at the end %ld kB\n", seconds,
                    double(st.Events) / seconds, rssAtFirstTenth, VmRssKb());
    }
    std::printf("peak RSS %ld kB; no rule broken\n", PeakRssKb());
    return 0;
}
