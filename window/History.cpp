// The moves of the game being played: each with the position it was made from, taken back and made again.
#include "window/History.h"

#include "scene/Casovac.h"
#include "scene/Zarno.h"
#include "platform/Backend.h"
#include "window/Commands.h"
#include "window/Game.h"
#include "window/Unit1.h"

#include "window/Solver.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <vector>

void TMoves::Forget()
{
    moves_.clear();
    done_ = 0;
    hostHas_ = 0;
}

void TMoves::Record(const TCommand& command)
{
    const std::optional<TGamePosition> before = CurrentPosition();
    moves_.resize(done_);
    hostHas_ = std::min(hostHas_, done_);
    if (before) {
        moves_.push_back({*before, &command});
        ++done_;
    } else {
        // From where a failed crossing left the boat no position can be set
        // up again: the moves before it are lost with it.
        Forget();
    }
}

bool TMoves::CanUndo() const
{
    return CurrentScene && !CurrentScene->IsCrossing() && done_ > 0;
}

bool TMoves::CanRedo() const
{
    return Playing() && !CurrentScene->IsCrossing() && done_ < moves_.size() && moves_[done_].Command->Action.Guard();
}

void TMoves::Undo()
{
    --done_;
    StartGame(moves_[done_].Before);
}

// A crossing crosses again, with its eating rule on its second tick.
void TMoves::Redo()
{
    const TCommand& command = *moves_[done_].Command;
    ++done_;
    command.Action.Act();
}

namespace {

// The record's first word: another format's record does not read.
constexpr std::string_view kRecordTag = "zarno-game/1";

// A position as four letters: where the wolf, the goat and the cabbage are
// (P the right bank, L the left, B the boat, - eaten), then the boat's bank.
std::string PositionWord(const TGamePosition& p)
{
    auto place = [&p](bool pravy, bool lavy, TGamePosition::TPiece piece) {
        return pravy ? 'P' : lavy ? 'L' : p.Cargo == piece ? 'B' : '-';
    };
    return {place(p.Pravy.Vlk, p.Lavy.Vlk, TGamePosition::Vlk), place(p.Pravy.Koza, p.Lavy.Koza, TGamePosition::Koza),
            place(p.Pravy.Kapusta, p.Lavy.Kapusta, TGamePosition::Kapusta), p.AtPravy ? 'P' : 'L'};
}

std::optional<TGamePosition> ReadPosition(std::string_view word)
{
    if (word.size() != 4 || (word[3] != 'P' && word[3] != 'L'))
        return std::nullopt;
    TGamePosition p{{false, false, false}, {false, false, false}, word[3] == 'P', TGamePosition::None};
    bool* pravy[] = {&p.Pravy.Vlk, &p.Pravy.Koza, &p.Pravy.Kapusta};
    bool* lavy[] = {&p.Lavy.Vlk, &p.Lavy.Koza, &p.Lavy.Kapusta};
    for (int i = 0; i < 3; ++i) {
        switch (word[std::size_t(i)]) {
        case 'P': *pravy[i] = true; break;
        case 'L': *lavy[i] = true; break;
        case '-': break;
        case 'B':
            if (p.Cargo != TGamePosition::None)
                return std::nullopt;
            p.Cargo = TGamePosition::TPiece(i + 1);
            break;
        default: return std::nullopt;
        }
    }
    return p;
}

} // namespace

// The record's first words: its tag, where its moves start and how many lead
// to the picture; empty for a new game with no move made, which is kept as
// nothing: it is what a start without a record shows.
std::string TMoves::RecordHead() const
{
    const std::optional<TGamePosition> now = moves_.empty() ? CurrentPosition() : std::nullopt;
    if (moves_.empty() && (!now || *now == TGamePosition{}))
        return {};
    const TGamePosition start = moves_.empty() ? CurrentPosition().value_or(TGamePosition{}) : moves_.front().Before;
    return std::string(kRecordTag) + ' ' + PositionWord(start) + ' ' + std::to_string(done_);
}

std::string TMoves::MoveWords(std::size_t from) const
{
    std::string words;
    for (std::size_t i = from; i < moves_.size(); ++i) {
        if (i > from)
            words += ' ';
        words += moves_[i].Command->Name;
    }
    return words;
}

TRecordChange TMoves::RecordChange()
{
    TRecordChange change{RecordHead(), std::min(hostHas_, moves_.size()), {}};
    if (change.Head.empty())
        change.Kept = 0;
    else
        change.Added = MoveWords(change.Kept);
    hostHas_ = change.Head.empty() ? 0 : moves_.size();
    return change;
}

bool TMoves::Restore(std::string_view record, const char*& endCp1250)
{
    endCp1250 = nullptr;
    // The record's words, split by hand: a string stream would bring the
    // whole of the library's locales into the page's module for this alone.
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < record.size();) {
        const std::size_t end = std::min(record.find(' ', at), record.size());
        if (end == at)
            return false;
        words.push_back(record.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() < 3 || words[0] != kRecordTag)
        return false;
    std::size_t done = 0;
    const auto [end, error] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), done);
    if (error != std::errc() || end != words[2].data() + words[2].size())
        return false;
    // Where the moves start is a position the game's own moves can reach
    // from a new game, the game still on there (a record edited by hand may
    // name any other); an end is kept only as the moves that made it.
    std::optional<TGamePosition> position = ReadPosition(words[1]);
    if (!position || !Reachable(*position))
        return false;
    const TGamePosition start = *position;
    // Each move is made by the rules from where the one before it left the
    // game, which must still be on; it must change something, as a move
    // recorded does.
    std::vector<TMove> moves;
    bool over = false;
    for (std::size_t i = 3; i < words.size(); ++i) {
        const std::optional<TStep> step = StepOfName(words[i]);
        const std::optional<TStepResult> result = step && !over ? MakeStep(*position, *step) : std::nullopt;
        if (!result)
            return false;
        moves.push_back({*position, CommandAt(words[i], position->AtPravy ? TAt::Pravy : TAt::Lavy)});
        position = result->After;
        over = result->Eaten || result->Won;
    }
    if (done > moves.size())
        return false;

    moves_ = std::move(moves);
    done_ = done;
    // The host has the record it handed over.
    hostHas_ = moves_.size();
    if (done_ == 0) {
        StartGame(start);
        return true;
    }
    const TMove& last = moves_[done_ - 1];
    StartGame(last.Before);
    last.Command->Action.Act();
    // A crossing runs its thirty ticks at once, its arrival told to no one
    // but to the caller, who says that the game goes on, or how it ended.
    if (CurrentScene->IsCrossing()) {
        auto arrival = std::move(CurrentScene->OnArrival);
        CurrentScene->OnArrival = [&endCp1250](const char* message) { endCp1250 = message; };
        while (CurrentScene->IsCrossing())
            CurrentScene->GetCasovac()->TimerTick(nullptr);
        CurrentScene->OnArrival = std::move(arrival);
    }
    return true;
}
