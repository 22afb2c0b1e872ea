// The headless backend: its virtual clock, the injected input that steps the loop, and recorded output.
#include "platform/headless/Headless.h"

#include "platform/System.h"

#include <algorithm>
#include <utility>

namespace {

// Stands in for a window system by recording what the game shows and says and turning a test's
// calls into steps of the game's loop. Settings made beforehand wait in function statics until the
// next backend's constructor reads them; that backend then registers itself in this pointer,
// through which tests find it. AttachLoop must come before any injected input, which Deliver
// passes to the loop at the virtual time. That time moves only in AdvanceUs, so runs do not depend
// on the real clock.
THeadlessBackend* gCurrent = nullptr;

TScreenDensity& StartDensity()
{
    static TScreenDensity density;
    return density;
}

std::string& StartKept()
{
    static std::string record;
    return record;
}

bool& StartHostless()
{
    static bool hostless = false;
    return hostless;
}

} // namespace

void SetHeadlessHostless()
{
    StartHostless() = true;
}

void SetHeadlessKeptRecord(std::string record)
{
    StartKept() = std::move(record);
}

void SetHeadlessDensity(const TScreenDensity& density)
{
    StartDensity() = density;
}

std::unique_ptr<IBackend> CreateBackend()
{
    return std::make_unique<THeadlessBackend>();
}

THeadlessBackend& Headless()
{
    if (!gCurrent)
        throw EInvalidOperation("No headless backend is running");
    return *gCurrent;
}

// The density is copied and stays set for later backends, whereas exchange empties the kept record
// and resets the hostless flag, so these two serve one backend only.
THeadlessBackend::THeadlessBackend()
    : density_(StartDensity()), startKept_(std::exchange(StartKept(), {})),
      hostless_(std::exchange(StartHostless(), false))
{
    gCurrent = this;
    // The host keeps what it kept until the game changes it: the first three
    // words are the record's head, the moves follow. Without a host's part
    // (a desktop's) nothing is kept.
    std::vector<std::string> words;
    // With "a b c d e" the head becomes "a b c" and the moves "d" and "e". When no space is left,
    // find gives npos, min cuts it to the size, and from then passes the end and stops the loop.
    for (std::size_t from = 0; from <= startKept_.size() && !startKept_.empty() && !hostless_;) {
        const std::size_t end = std::min(startKept_.find(' ', from), startKept_.size());
        words.push_back(startKept_.substr(from, end - from));
        from = end + 1;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i < 3)
            keptHead_ += (i > 0 ? " " : "") + words[i];
        else
            keptMoves_.push_back(words[i]);
    }
}

// Applies a change to the tail: with four moves kept, Kept 2 and Added "x y", the first two stay
// and x and y follow. An empty head clears the moves too.
void THeadlessBackend::KeepRecord(const TRecordChange& change)
{
    keptHead_ = change.Head;
    // The min keeps resize from growing the list with blank words when Kept exceeds what is there.
    keptMoves_.resize(std::min(change.Kept, keptMoves_.size()));
    for (std::size_t from = 0; !change.Head.empty() && from < change.Added.size();) {
        const std::size_t end = std::min(change.Added.find(' ', from), change.Added.size());
        keptMoves_.push_back(change.Added.substr(from, end - from));
        from = end + 1;
    }
    if (change.Head.empty())
        keptMoves_.clear();
}

std::string THeadlessBackend::Kept() const
{
    std::string record = keptHead_;
    for (const std::string& move : keptMoves_)
        record += ' ' + move;
    return record;
}

THeadlessBackend::~THeadlessBackend()
{
    // A backend made later may have taken the pointer over, and must keep it when this one goes.
    if (gCurrent == this)
        gCurrent = nullptr;
}

void THeadlessBackend::AttachLoop(ILoop& loop)
{
    loop_ = &loop;
    loop_->Step(TEvent{}, now_);
}

void THeadlessBackend::RunLoop()
{
    throw EInvalidOperation("The test drives the headless loop");
}

void THeadlessBackend::Rescale(const TWindowSpec& spec)
{
    // Thrown before anything changes, so a failed resize leaves the old spec and count. The
    // exchange clears the fault, so the next call succeeds.
    if (!rescaleFault_.empty())
        throw EOutOfResources(std::exchange(rescaleFault_, {}));
    spec_ = spec;
    ++rescales_;
}

void THeadlessBackend::ChangeDensity(const TScreenDensity& density)
{
    // Set before the event goes out, so that a loop asking Density during that step gets the new
    // value.
    density_ = density;
    TEvent event{TEventKind::DensityChanged};
    event.Density = density;
    Deliver(event);
}

void THeadlessBackend::OpenWindow(const TWindowSpec& spec)
{
    spec_ = spec;
    created_ = true;
}

void THeadlessBackend::Show(const IClientFrame& client)
{
    if (screen_.Width() != client.Width() || screen_.Height() != client.Height()) {
        // A new size shows no pixel of the old frame: a colour no picture has,
        // so that a pixel left out of the damage is plain to a test.
        constexpr TColor kNeverPresented = RGBColor(255, 0, 255);
        screen_ = TPixels(client.Width(), client.Height(), kNeverPresented);
    }
    damage_ = client.Damage();
    // Only the damaged rectangles are composed; pixels outside them keep what the previous frame
    // left.
    for (const TRect& r : damage_)
        client.ComposeRect(r, screen_.Row(r.Top) + r.Left, screen_.Stride());
}

void THeadlessBackend::RevealWindow(const IClientFrame& client)
{
    Show(client);
    // Copied after Show, so later presents do not alter it; a reveal is not counted as a present.
    firstFrame_ = screen_;
    visible_ = true;
}

void THeadlessBackend::Present(const IClientFrame& client)
{
    if (!presentFault_.empty())
        throw EOutOfResources(std::exchange(presentFault_, {}));
    Show(client);
    ++presents_;
}

void THeadlessBackend::ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8)
{
    // Recorded before the callback runs, so the callback already finds this box in the list.
    boxes_.push_back({std::string(titleUtf8), std::string(textUtf8), kind});
    if (whileBoxUp_)
        whileBoxUp_();
}

void THeadlessBackend::Deliver(const TEvent& event)
{
    if (!loop_)
        throw EInvalidOperation("The message loop is not running");
    // The window system holds the mouse for the window from a left press to its release.
    if (event.Button == TMouseButton::Left && event.Kind == TEventKind::MouseDown)
        captured_ = true;
    else if (event.Button == TMouseButton::Left && event.Kind == TEventKind::MouseUp)
        captured_ = false;
    loop_->Step(event, now_);
}

void THeadlessBackend::Press(int x, int y, bool doubleClick, TMouseButton button)
{
    Deliver({TEventKind::MouseDown, x, y, button, doubleClick});
}

void THeadlessBackend::Release(int x, int y, TMouseButton button)
{
    Deliver({TEventKind::MouseUp, x, y, button, false});
}

void THeadlessBackend::Click(int x, int y)
{
    Press(x, y);
    Release(x, y);
}

void THeadlessBackend::Tap(int x, int y, int reach)
{
    TEvent press{TEventKind::MouseDown, x, y};
    press.Reach = reach;
    Deliver(press);
    TEvent release{TEventKind::MouseUp, x, y};
    release.Reach = reach;
    Deliver(release);
}

void THeadlessBackend::DoubleClick(int x, int y)
{
    Press(x, y);
    Release(x, y);
    Press(x, y, true);
    Release(x, y);
}

void THeadlessBackend::MoveTo(int x, int y)
{
    // With tracking off the move is dropped silently, even when no loop is attached.
    if (tracking_)
        Deliver({TEventKind::MouseMove, x, y});
}

void THeadlessBackend::Chord(int key, TShiftState shift, bool repeat)
{
    TEvent event{TEventKind::KeyDown};
    event.Key = key;
    event.Repeat = repeat;
    event.Shift = shift;
    Deliver(event);
}

void THeadlessBackend::Close()
{
    Deliver({TEventKind::Close});
}

// From 0 with a timer every 40 ms, an advance of 100 ms steps the loop at 40,000 and 80,000 us,
// sees 120,000 beyond the target, and leaves the clock at 100,000. A negative amount counts as
// zero, yet timers already due still fire.
void THeadlessBackend::AdvanceUs(std::int64_t us)
{
    const std::int64_t target = now_ + std::max<std::int64_t>(us, 0);
    // A fired timer's next deadline lies a whole interval on, so this ends.
    while (loop_ && !loop_->Ended()) {
        const auto deadline = loop_->NextDeadlineUs();
        if (!deadline || *deadline > target)
            break;
        // An overdue deadline is handled at the current time; the clock never steps back to it.
        now_ = std::max(now_, *deadline);
        loop_->Step(TEvent{}, now_);
    }
    now_ = target;
}
