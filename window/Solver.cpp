// The ways through the game's positions, each move made on banks and a boat of the model's own.
#include "window/Solver.h"

#include "model/Naklad.h"
#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"

#include <array>
#include <vector>

namespace {

constexpr std::array kSteps{TStep::Vlk, TStep::Koza, TStep::Kapusta, TStep::Unload, TStep::Cross};
constexpr const char* kNames[] = {"wolf", "goat", "cabbage", "unload", "cross"};

// The position set up on the model's banks and boat (no scene, nothing drawn),
// the step made there as the game's commands and its crossing make it, and
// the position read back.
TStepResult Made(const TGamePosition& position, TStep step)
{
    TVlk vlk;
    TKoza koza;
    TKapusta kapusta;
    TNaklad* const pieces[] = {nullptr, &vlk, &koza, &kapusta};
    auto bank = [&pieces](const TGamePosition::TBank& has) {
        return TZarnoBreh(0, 0, has.Vlk ? pieces[1] : nullptr, has.Koza ? pieces[2] : nullptr,
                          has.Kapusta ? pieces[3] : nullptr, nullptr, 0, 0);
    };
    TZarnoBreh pravy = bank(position.Pravy);
    TZarnoBreh lavy = bank(position.Lavy);
    TZarnoLodka lodka(0, 0);
    lodka.Load(pieces[position.Cargo]);
    TZarnoBreh& from = position.AtPravy ? pravy : lavy;
    TZarnoBreh& to = position.AtPravy ? lavy : pravy;
    from.SetLodka(&lodka);

    TStepResult result;
    bool atPravy = position.AtPravy;
    switch (step) {
    case TStep::Vlk: from.LoadVlk(); break;
    case TStep::Koza: from.LoadKoza(); break;
    case TStep::Kapusta: from.LoadKapusta(); break;
    case TStep::Unload: from.Unload(); break;
    case TStep::Cross:
        // The crossing's order: the boat leaves, the eating rule on the bank
        // it left, then it docks at the other, its piece goes ashore, and the
        // game is won when everyone is on the left bank.
        from.SetLodka(nullptr);
        result.Eaten = from.CheckEaten() < 0;
        to.SetLodka(&lodka);
        to.Unload();
        result.Won = lavy.AllPresent() && !result.Eaten;
        atPravy = !atPravy;
        break;
    }
    result.After = PositionOf(pravy, lavy, atPravy, lodka);
    return result;
}

int Index(const TGamePosition& p)
{
    auto bank = [](const TGamePosition::TBank& b) { return int(b.Vlk) | int(b.Koza) << 1 | int(b.Kapusta) << 2; };
    return bank(p.Pravy) | bank(p.Lavy) << 3 | int(p.AtPravy) << 6 | int(p.Cargo) << 7;
}

} // namespace

const char* StepName(TStep step)
{
    return kNames[int(step)];
}

std::optional<TStep> StepOfName(std::string_view name)
{
    for (TStep step : kSteps)
        if (name == StepName(step))
            return step;
    return std::nullopt;
}

std::optional<TStepResult> MakeStep(const TGamePosition& position, TStep step)
{
    TStepResult result = Made(position, step);
    if (step != TStep::Cross && result.After == position)
        return std::nullopt;
    return result;
}

bool Reachable(const TGamePosition& position)
{
    // A search over the positions from the start, a step that eats or wins ending its way.
    std::array<bool, 1 << 9> seen{};
    std::vector<TGamePosition> queue{TGamePosition{}};
    seen[std::size_t(Index(queue.front()))] = true;
    for (std::size_t next = 0; next < queue.size(); ++next) {
        if (queue[next] == position)
            return true;
        for (TStep step : kSteps) {
            const std::optional<TStepResult> result = MakeStep(queue[next], step);
            if (result && !result->Eaten && !result->Won && !seen[std::size_t(Index(result->After))]) {
                seen[std::size_t(Index(result->After))] = true;
                queue.push_back(result->After);
            }
        }
    }
    return false;
}

std::optional<TStep> NextStep(const TGamePosition& position)
{
    // A breadth-first search over the positions (at most 2^9 of them by
    // Index), each carrying the first step of the way it was reached by:
    // positions are taken in the order they were reached and their steps in
    // the order of TStep, so the first way to the success found is a
    // shortest one and, of those, the one that comes first in that order. A
    // step that eats ends its way.
    struct TReached {
        TGamePosition Position;
        TStep First;
    };
    std::array<bool, 1 << 9> seen{};
    seen[std::size_t(Index(position))] = true;
    std::vector<TReached> queue; // taken from the front, as `next` says
    std::size_t next = 0;
    auto expand = [&](const TGamePosition& from, std::optional<TStep> first) -> std::optional<TStep> {
        for (TStep step : kSteps) {
            const std::optional<TStepResult> result = MakeStep(from, step);
            if (!result || result->Eaten)
                continue;
            const TStep way = first.value_or(step);
            if (result->Won)
                return way;
            if (!seen[std::size_t(Index(result->After))]) {
                seen[std::size_t(Index(result->After))] = true;
                queue.push_back({result->After, way});
            }
        }
        return std::nullopt;
    };
    if (const auto won = expand(position, std::nullopt))
        return won;
    while (next < queue.size()) {
        const TReached reached = queue[next++];
        if (const auto won = expand(reached.Position, reached.First))
            return won;
    }
    return std::nullopt;
}

std::optional<TStep> THints::Step(const TGamePosition& position)
{
    std::uint8_t& known = known_[std::size_t(Index(position))];
    if (known >= kFirstStep)
        return TStep(known - kFirstStep);
    if (known == kNoWay)
        return std::nullopt;
    ++searches_;
    const std::optional<TStep> step = NextStep(position);
    known = step ? std::uint8_t(kFirstStep + int(*step)) : std::uint8_t(kNoWay);
    return step;
}

bool THints::HasWay(const TGamePosition& position)
{
    const std::uint8_t known = known_[std::size_t(Index(position))];
    if (known != kUnknown)
        return known != kNoWay;
    return Step(position).has_value();
}

void THints::Taken(const TGamePosition& from, TStep step)
{
    // A step of a shortest way that eats nothing leads to a position one step
    // nearer the success; a winning step leads to none that is asked about.
    const std::optional<TStepResult> result = MakeStep(from, step);
    if (!result || result->Eaten || result->Won)
        return;
    std::uint8_t& known = known_[std::size_t(Index(result->After))];
    if (known == kUnknown)
        known = kOnWay;
}
