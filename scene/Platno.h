// The drawing surface: the first image control of the main window, its canvas and size.
#pragma once

#include "platform/toolkit/Controls.h"

class TPlatno : public TObject {
public:
    // Uses the first image control among the main window's components; with
    // none, the canvas is nil and the size 0.
    TPlatno();
    explicit TPlatno(TImage* Image);

    TCanvas* GetCanvas() const { return Canvas; }
    int GetHeight() const { return Height; }

private:
    int Height = 0;
    int Width = 0; // kept as the control's width; nothing reads it
    TCanvas* Canvas = nullptr;
};
