// The web backend's canvas, loop callbacks and error dialog, over the page's modules (page/*.js).
#include "platform/web/WebBackend.h"

#include "platform/web/PageContract.h"
#include "platform/web/WebResources.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

std::unique_ptr<IBackend> CreateBackend()
{
    return std::make_unique<TWebBackend>();
}

// Aligned allocations (a raster's rows start on 64 bytes) keep their padding
// inside their own block: dlmalloc's memalign hands it back as small free
// spans on either side of the block, where a lasting small allocation could
// settle between two large rasters, and the span they leave at a change of
// factor would no longer be whole for the next factor's (TWebBackend's
// constructor says why that matters).
void* operator new(std::size_t size, std::align_val_t alignment)
{
    const std::size_t align = std::max(std::size_t(alignment), sizeof(void*));
    if (size > SIZE_MAX - align - sizeof(void*))
        throw std::bad_alloc();
    void* const block = std::malloc(size + align + sizeof(void*));
    if (!block)
        throw std::bad_alloc();
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + align - 1) & ~(align - 1);
    reinterpret_cast<void**>(start)[-1] = block;
    return reinterpret_cast<void*>(start);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    if (p)
        std::free(static_cast<void**>(p)[-1]);
}

void operator delete[](void* p, std::align_val_t alignment) noexcept
{
    ::operator delete(p, alignment);
}

void operator delete(void* p, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete(p, alignment);
}

void operator delete[](void* p, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete(p, alignment);
}

// The page's side: the calls into the page, each defined in library.js
// beside its prototype, which hands it to the object page/bridge.js hands the module.
extern "C" {
void ZarnoPageOpen(const char* caption);
void ZarnoPageSize(int width, int height, int scale);
// The page's density as dots per inch (96 times the factor it chose) and the
// room for the picture in device pixels (0: no limit), into out[0..2].
void ZarnoPageDensity(int* out);
void ZarnoPagePut(const void* rgba, int left, int top, int width, int height);
void ZarnoPageReveal();
void ZarnoPageSchedule(double delayMs);
void ZarnoPageAnnounce(const char* said, const char* state);
void ZarnoPageCommand(const char* name, int live);
void ZarnoPageTrack(int on);
void ZarnoPageShape(int hand);
void ZarnoPageMessage(int information, const char* title, const char* text);
// A change to the game's record in the tab's keeping (TRecordChange), and
// the record's length then its bytes back (the record is ASCII: anything
// else is not one, and reads as none).
void ZarnoPageKeep(const char* head, double kept, const char* added);
// The pictures of the frame just presented at rest, "NAME X Y T;..." (T: 1 keyed), a line of text over them
// "* X Y W H;" (the client pixels it may change), empty for none.
void ZarnoPagePicture(const char* pictures);
int ZarnoPageKeptLength();
void ZarnoPageKeptCopy(char* out, int length);
int ZarnoPageTouchOnly();
void ZarnoPageClose();
}

namespace {

TWebBackend* gBackend = nullptr;


// 0x00RRGGBB (bytes B, G, R, 0) to the canvas's R, G, B, A bytes.
inline std::uint32_t ToRgba(TColor c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

} // namespace

// The page calls these from its event handlers and its timeout.
extern "C" {

EMSCRIPTEN_KEEPALIVE void zarno_input(int kind, int x, int y, int button, int doubleClick, int reach)
{
    if (!gBackend)
        return;
    TEvent event;
    using PageContract::TInput;
    switch (TInput(kind)) {
    case TInput::Press: event.Kind = TEventKind::MouseDown; break;
    case TInput::Release: event.Kind = TEventKind::MouseUp; break;
    case TInput::Expose: event.Kind = TEventKind::Expose; break;
    case TInput::Close: event.Kind = TEventKind::Close; break;
    case TInput::Move: event.Kind = TEventKind::MouseMove; break;
    case TInput::Density: event.Kind = TEventKind::DensityChanged; break;
    default: return;
    }
    if (event.Kind == TEventKind::DensityChanged)
        event.Density = gBackend->Density(TWindowSpec{});
    event.X = x;
    event.Y = y;
    event.Button = button == 1 ? TMouseButton::Middle : button == 2 ? TMouseButton::Right : TMouseButton::Left;
    event.DoubleClick = doubleClick != 0;
    event.Reach = reach;
    gBackend->Input(event);
}

EMSCRIPTEN_KEEPALIVE void zarno_key(int key, int repeat, int shift)
{
    if (!gBackend)
        return;
    TEvent event{TEventKind::KeyDown};
    event.Key = key;
    event.Repeat = repeat != 0;
    event.Shift = TShiftState(shift) & (ssShift | ssCtrl | ssAlt);
    gBackend->Input(event);
}

EMSCRIPTEN_KEEPALIVE void zarno_timeout()
{
    if (gBackend)
        gBackend->Timeout();
}

} // extern "C"

TWebBackend::TWebBackend()
{
    gBackend = this;
    // The background's and the canvas's rasters, which a change of factor
    // lets go of and allocates again at the new size, are to have nothing
    // lasting above them: the allocator then grows their span at the top of
    // the memory by what the larger ones lack, and a phone turned back and
    // forth needs no more memory than the largest factor alone. So the band
    // is allocated whole at the start (grown as needed, it would double, and
    // land above them), and below it a room is left free for the small
    // allocations that come later (the pieces painted for 3 and their runs,
    // some 1.5 MiB, and the game's own), which take the smallest free span
    // that holds them. (The room's pointer is volatile so that its
    // allocation is made.)
    std::uint8_t* volatile room = new std::uint8_t[kRoomBytes];
    band_.reserve(std::size_t(kBandPixels));
    delete[] room;
}

TWebBackend::~TWebBackend()
{
    if (gBackend == this)
        gBackend = nullptr;
}

TScreenDensity TWebBackend::Density(const TWindowSpec&)
{
    // The page's factor as a density (96 dots per inch times it), with no limit of room.
    int page[3] = {96, 0, 0};
    ZarnoPageDensity(page);
    TScreenDensity density;
    density.DotsPerInch = page[0];
    density.WorkWidth = page[1];
    density.WorkHeight = page[2];
    // The pictures painted for the factor come with it: those the page holds
    // are taken now, and the rest are told as still on their way.
    density.Pending = TakePageFiles(std::max(int(density.DotsPerInch) / 96, 1));
    return density;
}

void TWebBackend::OpenWindow(const TWindowSpec& spec)
{
    ZarnoPageOpen(spec.CaptionUtf8.c_str());
    Size(spec);
}

void TWebBackend::Rescale(const TWindowSpec& spec)
{
    // The canvas keeps its place and CSS size; only its backing store follows the factor.
    Size(spec);
}

void TWebBackend::Size(const TWindowSpec& spec)
{
    width_ = spec.ClientWidth;
    height_ = spec.ClientHeight;
    ZarnoPageSize(width_, height_, spec.PixelScale);
}

void TWebBackend::RevealWindow(const IClientFrame& client)
{
    Present(client);
    ZarnoPageReveal();
}

void TWebBackend::Present(const IClientFrame& client)
{
    if (client.Width() != width_ || client.Height() != height_ || width_ <= 0)
        return;
    // Only the damage is composed, converted in place and put on the canvas:
    // during a crossing that is the boat's strip and the message, not the
    // whole picture, one put each. The canvas holds the picture; a large
    // rectangle goes in bands, so that the module never holds a second whole
    // copy of it.
    for (const TRect& damaged : client.Damage()) {
        const int bandRows = std::max(1, kBandPixels / std::max(1, damaged.Width()));
        for (int top = damaged.Top; top < damaged.Bottom; top += bandRows) {
            const TRect r{damaged.Left, top, damaged.Right, std::min(damaged.Bottom, top + bandRows)};
            const std::size_t w = std::size_t(r.Width());
            band_.resize(w * std::size_t(r.Height()));
            client.ComposeRect(r, band_.data(), std::ptrdiff_t(w));
            for (std::uint32_t& pixel : band_)
                pixel = ToRgba(pixel);
            ZarnoPagePut(band_.data(), r.Left, r.Top, r.Width(), r.Height());
        }
    }
}

std::int64_t TWebBackend::NowUs()
{
    return std::int64_t(std::floor(emscripten_get_now() * 1000.0));
}

std::int64_t TWebBackend::StepTimeUs()
{
    lastStepUs_ = std::max(lastStepUs_, NowUs());
    return lastStepUs_;
}

void TWebBackend::AttachLoop(ILoop& loop)
{
    // The page owns the loop: from now on it calls Input and Timeout.
    loop_ = &loop;
    loop_->Step(TEvent{}, StepTimeUs());
    Schedule();
}

void TWebBackend::RunLoop()
{
    throw EInvalidOperation("The page drives the loop");
}

void TWebBackend::Input(const TEvent& event)
{
    if (!loop_ || loop_->Ended())
        return;
    // An Expose (the canvas lost its pixels) damages the whole frame, so the next present puts it all.
    loop_->Step(event, StepTimeUs());
    Schedule();
}

void TWebBackend::Timeout()
{
    if (!loop_ || loop_->Ended())
        return;
    // The browser's timeouts count whole milliseconds, and the page asks for
    // the whole milliseconds before the deadline; the clock itself may count
    // whole milliseconds too (Firefox's does). So a wake-up within those two
    // grains before the deadline is the deadline (the step takes that time,
    // and a timer's next interval starts there), and one earlier than that
    // waits again. Each tick is one wake-up then, two at most, and none is
    // late by the fraction that the millisecond grain would add.
    const auto deadline = loop_->NextDeadlineUs();
    std::int64_t now = StepTimeUs();
    if (deadline && *deadline > now) {
        if (*deadline - now > 2 * kTimerGrainUs) {
            Schedule();
            return;
        }
        now = lastStepUs_ = *deadline;
    }
    loop_->Step(TEvent{}, now);
    Schedule();
}

void TWebBackend::Schedule()
{
    const auto deadline = loop_ && !loop_->Ended() ? loop_->NextDeadlineUs() : std::nullopt;
    if (!deadline) {
        ZarnoPageSchedule(-1.0); // no timer runs: nothing is to happen until an event
        return;
    }
    const double delayUs = double(*deadline - NowUs());
    ZarnoPageSchedule(delayUs > 0 ? delayUs / 1000.0 : 0.0);
}

void TWebBackend::CommandsLive(const std::vector<TCommandLive>& commands)
{
    for (const TCommandLive& command : commands)
        ZarnoPageCommand(command.Name.c_str(), command.Live ? 1 : 0);
}

void TWebBackend::Announce(std::string_view saidUtf8, std::string_view stateUtf8)
{
    ZarnoPageAnnounce(std::string(saidUtf8).c_str(), std::string(stateUtf8).c_str());
}

void TWebBackend::KeepRecord(const TRecordChange& change)
{
    ZarnoPageKeep(change.Head.c_str(), double(change.Kept), change.Added.c_str());
}

void TWebBackend::KeepPicture(const std::vector<TShownPicture>& pictures)
{
    std::string text;
    for (const TShownPicture& p : pictures) {
        if (p.Name.empty())
            text += "* " + std::to_string(p.X) + ' ' + std::to_string(p.Y) + ' ' + std::to_string(p.Width) + ' ' +
                    std::to_string(p.Height) + ';';
        else
            text += p.Name + ' ' + std::to_string(p.X) + ' ' + std::to_string(p.Y) + (p.Transparent ? " 1;" : " 0;");
    }
    ZarnoPagePicture(text.c_str());
}

std::string TWebBackend::KeptRecord()
{
    std::string record(std::size_t(ZarnoPageKeptLength()), '\0');
    if (!record.empty())
        ZarnoPageKeptCopy(record.data(), int(record.size()));
    return record;
}

void TWebBackend::SetPointerTracking(bool on)
{
    ZarnoPageTrack(on ? 1 : 0);
}

void TWebBackend::SetPointerShape(TPointerShape shape)
{
    ZarnoPageShape(shape == TPointerShape::Hand ? 1 : 0);
}

void TWebBackend::ShowMessageBox(TMessageKind kind, std::string_view titleUtf8, std::string_view textUtf8)
{
    // The page's dialog is modal for the page, not for this call: the game
    // goes on at once, and the dialog keeps input away from it until OK.
    ZarnoPageMessage(kind == TMessageKind::Information ? 1 : 0, std::string(titleUtf8).c_str(),
                     std::string(textUtf8).c_str());
}

bool TWebBackend::TouchOnly()
{
    return ZarnoPageTouchOnly() != 0;
}

void TWebBackend::DisposeWindow()
{
    if (width_ > 0)
        ZarnoPageClose();
    width_ = height_ = 0;
}
