// The headless backend's virtual clock, event queue and recorded output.
#include "platform/headless/Headless.h"

#include "platform/Forms.h"

std::unique_ptr<IBackend> CreateBackend()
{
    return std::make_unique<THeadlessBackend>();
}

THeadlessBackend& Headless()
{
    return dynamic_cast<THeadlessBackend&>(Application->Backend());
}

void THeadlessBackend::CreateWindow(const TWindowSpec& spec)
{
    spec_ = spec;
    created_ = true;
}

void THeadlessBackend::ShowWindow(const IClientPicture& client)
{
    client.ComposeInto(screen_);
    firstFrame_ = screen_;
    visible_ = true;
}

void THeadlessBackend::Present(const IClientPicture& client)
{
    client.ComposeInto(screen_);
    ++presents_;
}

TEvent THeadlessBackend::WaitEvent(std::optional<std::int64_t> deadlineMs)
{
    if (!queue_.empty()) {
        TEvent e = queue_.front();
        queue_.pop_front();
        return e;
    }
    if (deadlineMs && *deadlineMs <= target_) {
        if (*deadlineMs > now_)
            now_ = *deadlineMs;
        return TEvent{TEventKind::Timeout};
    }
    now_ = target_;
    return TEvent{TEventKind::Idle};
}

void THeadlessBackend::ShowError(std::string_view titleUtf8, std::string_view textUtf8)
{
    boxes_.push_back({std::string(titleUtf8), std::string(textUtf8)});
}

void THeadlessBackend::Deliver(TEvent event)
{
    queue_.push_back(event);
    Application->ProcessMessages();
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

void THeadlessBackend::DoubleClick(int x, int y)
{
    Press(x, y);
    Release(x, y);
    Press(x, y, true);
    Release(x, y);
}

void THeadlessBackend::Close()
{
    Deliver({TEventKind::Close});
}

void THeadlessBackend::Advance(std::int64_t ms)
{
    target_ = now_ + (ms > 0 ? ms : 0);
    Application->ProcessMessages();
}
