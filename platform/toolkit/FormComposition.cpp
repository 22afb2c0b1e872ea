// The form's composition: the drawings it shows, its client picture composed
// from its controls, their damage, and the change of its pixel scale.
#include "platform/toolkit/Forms.h"

#include "platform/toolkit/ComponentKinds.h"
#include "platform/Resources.h"
#include "platform/raster/Text.h"

#include <algorithm>
#include <set>
#include <typeinfo>

// Lists the visible images' drawings bottom to top, in unscaled client coordinates. An empty list
// means the client picture cannot be told as named pictures: one image or drawing that cannot be
// named empties the whole answer instead of being left out. Components that are not images are
// passed over.
std::vector<TForm::TShownDrawing> TForm::ShownDrawings(bool text) const
{
    std::vector<TShownDrawing> drawings;
    for (int i = 0; i < ComponentCount(); ++i) {
        const auto* image = dynamic_cast<const TImage*>(Components(i));
        if (!image || !image->Visible || image->Picture().Empty())
            continue;
        const TRect area{image->Left, image->Top, image->Left + image->Picture().Width(),
                         image->Top + image->Picture().Height()};
        // An image with a canvas is listed by what was drawn on it, each drawing shifted by the
        // image's corner. If the image itself is transparent the answer is empty, as an entry
        // carries only its own drawing's transparency.
        if (const TCanvas* canvas = image->Picture().ExistingCanvas()) {
            if (image->Transparent)
                return {};
            for (const auto& d : canvas->Drawings()) {
                // A drawing without a picture is listed only when asked for and only above
                // something else: the check of the bottom entry below reads its picture's width,
                // so a null picture must not come first.
                if (!d.Picture && text && !drawings.empty()) {
                    // With the image at Left 10, its picture 100 wide and an extent from 5 to 200,
                    // the line runs from 15 to 210 and is cut to 15..110 in a client at least that
                    // wide, so 95 is listed as its width.
                    const TRect line = TRect{image->Left + d.Extent.Left, image->Top + d.Extent.Top,
                                             image->Left + d.Extent.Right, image->Top + d.Extent.Bottom}
                                           .Clipped(area)
                                           .Clipped({0, 0, ClientWidth, ClientHeight});
                    if (!line.Empty())
                        drawings.push_back({{"", line.Left, line.Top, false, line.Right - line.Left,
                                             line.Bottom - line.Top},
                                            nullptr,
                                            area});
                    continue;
                }
                if (!d.Picture || d.Picture->Name().empty())
                    return {};
                drawings.push_back(
                    {{d.Picture->Name(), image->Left + d.X, image->Top + d.Y, d.Transparent}, d.Picture, area});
            }
        } else if (auto picture = image->Picture().Picture(); picture && !picture->Name().empty()) {
            drawings.push_back({{picture->Name(), image->Left, image->Top, image->Transparent}, picture, area});
        } else {
            return {};
        }
    }
    // The bottom picture covers the client area by itself.
    if (drawings.empty())
        return {};
    const TShownDrawing& bottom = drawings.front();
    // A 400 by 300 picture at 0, 0 covers a client of that size. At -1 it reaches only to 399, the
    // clipped area differs from the client, and the list comes back empty.
    const TRect client{0, 0, ClientWidth, ClientHeight};
    const TRect covered = TRect{bottom.Shown.X, bottom.Shown.Y, bottom.Shown.X + bottom.Picture->Width(),
                                bottom.Shown.Y + bottom.Picture->Height()}
                              .Clipped(bottom.Clip);
    if (bottom.Shown.Transparent || covered.Clipped(client) != client)
        return {};
    return drawings;
}

// Composes the whole client at the current pixel scale. It passes an empty damage region and does
// not call TakeDamage, so the damage waiting for the next frame stays. The caller's buffer is
// replaced only when its size differs.
void TForm::PaintClient(TPixels& client) const
{
    const TFormPicture picture(*this, {});
    if (client.Width() != picture.Width() || client.Height() != picture.Height())
        client = TPixels(picture.Width(), picture.Height());
    picture.ComposeRect({0, 0, picture.Width(), picture.Height()}, client.Row(0), client.Stride());
}

// Gives the damage since the last call, in scaled pixels, and forgets it: a caller that drops the
// result loses those repaints.
TRegion TForm::TakeDamage()
{
    const TRect client{0, 0, ClientWidth * presentation_.PixelScale, ClientHeight * presentation_.PixelScale};
    std::vector<const TControl*> shown;
    TRegion damage;
    for (int i = 0; i < ComponentCount(); ++i) {
        if (TControl* control = Components(i)->AsControl()) {
            if (control->Visible)
                shown.push_back(control);
            control->CollectDamage(damage, presentation_.PixelScale);
        }
    }
    // A control that came or went (one destroyed has no look to compare) repaints everything.
    const bool whole = wholeDamaged_ || shown != shownControls_;
    wholeDamaged_ = false;
    // Stored only after the comparison above, which needs the old list. The old pointers are
    // compared here but not followed, so one to a destroyed control does no harm. A changed order
    // counts as a difference too.
    shownControls_ = std::move(shown);
    TRegion clipped;
    if (whole) {
        clipped.Add(client);
    } else {
        for (const TRect& r : damage.Rects())
            clipped.Add(r.Clipped(client));
    }
    return clipped;
}

std::vector<std::string> TForm::TakePictureFaults()
{
    std::vector<std::string> faults;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)))
            for (std::string& fault : image->Picture().TakePictureFaults())
                faults.push_back(std::move(fault));
    return faults;
}

// Takes the damage along, so each call starts a new frame. The picture keeps pointers to the
// controls and must be composed while they still exist.
TFormPicture TForm::NextFrame()
{
    return TFormPicture(*this, TakeDamage());
}

void TForm::SetPixelScale(int scale)
{
    scale = std::max(scale, 1);
    if (scale == presentation_.PixelScale)
        return;
    // All the images or none: one that cannot be drawn at the new scale takes
    // those already changed back, and the form stays at its old scale.
    std::vector<TImage*> changed;
    // The pictures of the old factor go first (one taken back after a
    // failure is then drawn from the smaller picture until it comes again).
    KeepPicturesOnlyAtScale(scale);
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)); image && image->Picture().Data())
            image->Picture().Data()->KeepOnlyScale(scale);
    try {
        for (int i = 0; i < ComponentCount(); ++i)
            if (auto* image = dynamic_cast<TImage*>(Components(i))) {
                // The form's own scale is not yet changed here, so the catch block can still read
                // the old one. An image is noted only after it succeeded; the one that threw is
                // not in the list.
                image->SetPixelScale(scale);
                changed.push_back(image);
            }
    } catch (...) {
        for (TImage* image : changed)
            try {
                image->SetPixelScale(presentation_.PixelScale);
            } catch (...) {
                // Drawn at the old scale from its pictures for it, which it already had.
            }
        throw;
    }
    presentation_.PixelScale = scale;
    MarkAllDirty();
}

// The leading :: picks the free function; without it the name would mean this method. Images are
// redrawn only when that function returns true.
void TForm::RetryMissingPaintedPictures()
{
    if (!::RetryMissingPaintedPictures())
        return;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* image = dynamic_cast<TImage*>(Components(i)))
            image->Picture().Redraw();
    MarkAllDirty();
}

// Copies the size, scale and colour, and lists the visible controls with their painted areas in
// component order. A 320 by 240 client at scale 2 gives a 640 by 480 picture. What a control looks
// like is still read from it when ComposeRect runs.
TFormPicture::TFormPicture(const TForm& form, TRegion damage)
    : width_(form.ClientWidth * form.PixelScale()), height_(form.ClientHeight * form.PixelScale()),
      scale_(form.PixelScale()), color_(form.Color), damage_(std::move(damage))
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (const TControl* control = form.Components(i)->AsControl(); control && control->Visible)
            if (const TRect area = control->PaintedArea(scale_); !area.Empty())
                controls_.push_back({control, area, control->PaintsOpaque()});
}

// `out` is the pixel for the top left corner of `rect`, and `stride` counts pixels, not bytes.
// Parts of `rect` outside the picture are left unwritten.
void TFormPicture::ComposeRect(const TRect& rect, TColor* out, std::ptrdiff_t stride) const
{
    const TRect r = rect.Clipped({0, 0, width_, height_});
    if (r.Empty())
        return;
    // What an opaque control covers whole, nothing before it shows: the
    // composition starts from the last such control, without the form's colour.
    std::size_t first = 0;
    bool covered = false;
    // Searches from the top down. With four controls where the one at index 2 is opaque and covers
    // the rectangle, painting starts at 2, and 0, 1 and the colour fill are skipped.
    for (std::size_t i = controls_.size(); i-- > 0;)
        if (controls_[i].Opaque && controls_[i].Area.Clipped(r) == r) {
            first = i;
            covered = true;
            break;
        }
    // Clipping may have moved the corner. For a `rect` from Top -2 and Left -3 with a stride of
    // 100, the first pixel written is out + 203.
    TColor* origin = out + (r.Top - rect.Top) * stride + (r.Left - rect.Left);
    if (!covered)
        for (int y = r.Top; y < r.Bottom; ++y)
            std::fill_n(origin + (y - r.Top) * stride, r.Width(), color_);
    for (std::size_t i = first; i < controls_.size(); ++i)
        if (const TRect part = controls_[i].Area.Clipped(r); !part.Empty())
            controls_[i].Control->PaintRect(part, origin + (part.Top - r.Top) * stride + (part.Left - r.Left), stride,
                                            scale_);
}
