// The form: its window settings (Forms.cpp), hit-testing and the click rules
// (FormClicks.cpp), the client picture composed (FormComposition.cpp) and its
// building from a window definition (FormLoading.cpp).
#pragma once

#include "platform/Backend.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/ComponentKinds.h"
#include "platform/toolkit/DefinitionText.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFormPicture;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TPosition { poDesigned, poDesktopCenter, poScreenCenter };

// A form is built and driven on its own: the loop shows it and hands it its
// input, running every handler it calls under its error guard; a test may
// drive one by itself.
class TForm : public TControl, public IHandlerTable {
public:
    explicit TForm(TComponent* Owner);
    ~TForm() override;

    // Window settings, as the definition gives them.
    std::string Caption; // Windows-1250
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    bool BorderSystemMenu = true;
    bool BorderMinimize = true;
    bool BorderMaximize = true;
    TPosition Position = TPosition::poDesigned;
    TColor Color = clBtnFace;
    std::string FontName = "Tahoma";
    int FontHeight = -11;
    bool AlphaBlend = false;
    int AlphaBlendValue = 255;
    bool TransparentColor = false;
    TColor TransparentColorValue = clBtnFace;
    int PixelsPerInch = 96;
    int TextHeight = 13;
    std::string Icon; // name of the icon resource
    TNotifyEvent OnShow;
    TKeyEvent OnKeyDown;

    // The handler of the given name, for the definition's event properties;
    // empty when the form has none of that name.
    TNotifyEvent MethodAddress(std::string_view name) override;
    // The key handler of the given name, likewise.
    TKeyEvent KeyMethodAddress(std::string_view name) override;

    // Builds the form's settings and components from a window definition resource.
    void LoadDefinition(std::string_view resourceName);
    // The same from the text of a definition; errors name `source` and the line.
    void LoadDefinitionText(std::string_view text, std::string_view source);

    // Screen pixels per client pixel: the form's client area, its controls and
    // their canvases are shown at this many times their size; everything
    // else about the form stays in client pixels.
    int PixelScale() const { return presentation_.PixelScale; }
    void SetPixelScale(int scale);
    // Draws every picture again at the same scale where a painted picture was
    // missing when it was drawn, which may have come in since.
    void RetryMissingPaintedPictures();

    // The topmost visible control at a client point (the latest created wins).
    TControl* ControlAtPos(int x, int y) const;
    // The control a press at a client point goes to: the one there, or for a
    // finger's press (reach > 0) that lands on none with a click, the
    // clickable one nearest to it within `reach` pixels.
    TControl* ControlToPress(int x, int y, int reach) const;
    // Composes the whole client area into `client`: the form's colour, then
    // each control in creation order.
    void PaintClient(TPixels& client) const;
    // The client area as the named pictures it shows, bottom first: those of
    // its visible image controls, and what the canvases of those drawn on
    // drew, each with the picture itself and the client pixels its control
    // shows it in; with `text`, the lines of text drawn there too, each as
    // the client pixels it may change (no picture, no name). Empty where it
    // shows anything else (a line of text without `text`, a picture the
    // program made, a control drawn keyed through its canvas), or where the
    // bottom picture is not opaque over the whole client area.
    struct TShownDrawing {
        TShownPicture Shown;
        std::shared_ptr<const TPictureData> Picture;
        TRect Clip;
    };
    std::vector<TShownDrawing> ShownDrawings(bool text = false) const;
    bool NeedsPaint() const { return presentation_.Changed; }
    // The frame to present now: its damage is what changed since the last
    // frame was made (everything for the first), which is then forgotten.
    TFormPicture NextFrame();
    // The screen pixels that may differ from the last frame made, forgotten now.
    TRegion TakeDamage();
    void MarkPainted() { presentation_.Changed = false; }
    void MarkDirty() { presentation_.Changed = true; }
    // The whole client area must be presented again (an exposure, a new size).
    void MarkAllDirty()
    {
        presentation_.Changed = true;
        wholeDamaged_ = true;
    }

    // Mouse input in client pixels, with the click rules applied here: a
    // release that completes a click runs the control's OnClick.
    void MouseDown(const TEvent& event);
    void MouseUp(const TEvent& event);
    // A key press, to OnKeyDown.
    void KeyDown(const TEvent& event);

    // Whether a click on `control` would act now; a control's Cursor shows
    // only while it does. Every control acts unless the form says otherwise.
    virtual bool ControlActs(const TControl& control) const;
    // The pointer's shape at a client point: the Cursor of the topmost control
    // there while it acts, else the arrow.
    TPointerShape PointerShapeAt(int x, int y) const;
    // Whether any control has a Cursor of its own, so that the pointer must be followed.
    bool HasCursors() const;

    // What was found wrong with the pictures painted for a scale that its
    // images drew, or what was drawn on them, since last asked: each drawn as
    // if missing. Asking empties the list.
    std::vector<std::string> TakePictureFaults();

    // The window's settings, its client size in screen pixels at `scale` (the form's own when 0).
    TWindowSpec WindowSpec(int scale = 0) const;

    // The form's settings in its window definition.
    bool ApplyProperty(const TDefProperty& p, const TDefReader& reader) override;

private:
    // Its controls' looks and scale are the form's, handed on to them.
    TFormPresentation presentation_;
    bool wholeDamaged_ = true;
    // The controls that were shown when the last frame was made, in order.
    std::vector<const TControl*> shownControls_;
    TControl* pressed_ = nullptr;
    bool ignoreRelease_ = false;
};

// The client area of a form as it is at this moment, composed in screen
// pixels: the form's colour, then each control in creation order; and the
// damage it is handed over with.
class TFormPicture final : public IClientFrame {
public:
    TFormPicture(const TForm& form, TRegion damage);
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const std::vector<TRect>& Damage() const override { return damage_.Rects(); }
    void ComposeRect(const TRect& rect, TColor* out, std::ptrdiff_t stride) const override;

private:
    int width_;
    int height_;
    int scale_;
    TColor color_;
    // The controls that draw, with where.
    struct TPainter {
        const TControl* Control;
        TRect Area;
        bool Opaque;
    };
    std::vector<TPainter> controls_;
    TRegion damage_;
};
