// The error report: handlers run under a guard, and what escapes them, or a
// picture found unusable, is shown in the error box while the game goes on.
#include "platform/app/Application.h"

#include "platform/raster/Text.h"

#include <cstdio>

void TApplication::RunGuarded(void (*call)(void*), void* handler)
{
    try {
        call(handler);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception("Unknown error"));
    }
}

void TApplication::ReportPictureFaults()
{
    if (mainForm_)
        for (const std::string& fault : mainForm_->TakePictureFaults())
            ShowException(EInvalidGraphic(fault));
}

void TApplication::ShowMessageBox(TMessageKind kind, const std::string& text)
{
    if (!backend_) {
        std::fprintf(stderr, "%s: %s\n", Title.c_str(), text.c_str());
        return;
    }
    // Counted as up until the backend's call returns, however it returns.
    struct TUp {
        int& Boxes;
        explicit TUp(int& boxes) : Boxes(++boxes) {}
        ~TUp() { --Boxes; }
    } up(messageBoxes_);
    backend_->ShowMessageBox(kind, Cp1250ToUtf8(Title), Cp1250ToUtf8(text));
}

void TApplication::ShowException(const std::exception& error)
{
    std::string text = error.what();
    if (text.empty() || text.back() != '.')
        text += '.';
    ShowMessageBox(TMessageKind::Error, text);
}
