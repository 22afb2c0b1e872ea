// A build tool of the page: the drawings of the game's first picture, for
// the page to lay out from the picture files themselves before the module
// runs (platform/web/zarno-first.js). Runs the game on the headless backend
// at a factor, takes what its window shows (the pictures of its image
// controls, and what the drawing image's canvas drew, in order), composes
// that again from the pictures alone and checks it against the game's first
// picture, every pixel; then writes the drawings as JSON, in window pixels
// at 1: [["NAME", x, y, transparent], ...]. Run on node; built by
// platform/web/CMakeLists.txt.
//
// Usage: zarno_first FACTOR OUT.json
#include "platform/app/Application.h"
#include "platform/headless/Headless.h"
#include "window/Program.h"
#include "window/Unit1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TFirstDrawing {
    const TPictureData* Data;
    std::string Picture;
    int X;
    int Y;
    bool Transparent;
    TRect Clip; // the window pixels at 1 its control shows
};

// The drawings of the window's first picture, bottom first.
std::vector<TFirstDrawing> FirstDrawings(TForm& form)
{
    std::vector<TFirstDrawing> drawings;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* image = dynamic_cast<const TImage*>(form.Components(i));
        if (!image || !image->Visible || image->Picture().Empty())
            continue;
        const TRect area{image->Left, image->Top, image->Left + image->Picture().Width(),
                         image->Top + image->Picture().Height()};
        if (const TCanvas* canvas = image->Picture().ExistingCanvas()) {
            if (image->Transparent)
                throw std::runtime_error("a transparent image control drawn on through its canvas");
            for (const auto& d : canvas->Drawings()) {
                if (!d.Data || d.Picture.empty())
                    throw std::runtime_error("a drawing that is no named picture (a line of text)");
                drawings.push_back({d.Data.get(), d.Picture, image->Left + d.X, image->Top + d.Y, d.Transparent,
                                    area});
            }
        } else if (const TPictureData* picture = image->Picture().Data(); picture && !picture->Name().empty()) {
            drawings.push_back({picture, picture->Name(), image->Left, image->Top, image->Transparent, area});
        } else {
            throw std::runtime_error("an image control holding a picture with no name");
        }
    }
    return drawings;
}

// The drawings composed again at `factor` from the named pictures alone.
TPixels Composed(const std::vector<TFirstDrawing>& drawings, int width, int height, int factor)
{
    if (drawings.empty())
        throw std::runtime_error("no drawing");
    TPixels out(width * factor, height * factor);
    std::vector<bool> painted(std::size_t(out.Width()) * std::size_t(out.Height()), false);
    for (const TFirstDrawing& d : drawings) {
        const TPictureData& picture = d.Data->AtScale(factor);
        const TPixels& src = picture.Pixels();
        const TColor key = picture.TransparentColor();
        const int x0 = std::max(d.Clip.Left, 0) * factor, y0 = std::max(d.Clip.Top, 0) * factor;
        const int x1 = std::min(d.Clip.Right, width) * factor, y1 = std::min(d.Clip.Bottom, height) * factor;
        for (int sy = 0; sy < src.Height(); ++sy) {
            const int y = d.Y * factor + sy;
            if (y < y0 || y >= y1)
                continue;
            for (int sx = 0; sx < src.Width(); ++sx) {
                const int x = d.X * factor + sx;
                const TColor c = src.Row(sy)[sx];
                if (x < x0 || x >= x1 || (d.Transparent && c == key))
                    continue;
                out.Row(y)[x] = c;
                painted[std::size_t(y) * std::size_t(out.Width()) + std::size_t(x)] = true;
            }
        }
    }
    if (std::find(painted.begin(), painted.end(), false) != painted.end())
        throw std::runtime_error("pixels no picture covers (the page has no picture for them)");
    return out;
}

bool Same(const TPixels& a, const TPixels& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.Row(y), a.Row(y) + a.Width(), b.Row(y)))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarno_first FACTOR OUT.json\n");
        return 2;
    }
    const int factor = std::atoi(argv[1]);
    if (factor < 1 || factor > 3) {
        std::fprintf(stderr, "zarno_first: the factor %s is not 1, 2 or 3\n", argv[1]);
        return 2;
    }
    TScreenDensity density;
    density.DotsPerInch = 96 * factor;
    SetHeadlessDensity(density);
    TApplication application;
    if (RunProgram(application) != 0 || !Headless().Visible() || !Headless().MessageBoxes().empty()) {
        std::fprintf(stderr, "zarno_first: the game did not show its first picture\n");
        return 1;
    }
    std::vector<TFirstDrawing> drawings;
    try {
        drawings = FirstDrawings(*Form1);
        const TPixels& shown = Headless().FirstFrame();
        if (!Same(Composed(drawings, Form1->ClientWidth, Form1->ClientHeight, factor), shown))
            throw std::runtime_error("its pictures composed again differ from the first picture");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zarno_first: the first picture at %d cannot be made from its pictures: %s\n", factor,
                     error.what());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fputs("[", out);
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        const TFirstDrawing& d = drawings[i];
        // The build names its pictures in ASCII letters: nothing to escape.
        std::fprintf(out, "%s[\"%s\", %d, %d, %s]", i ? ", " : "", d.Picture.c_str(), d.X, d.Y,
                     d.Transparent ? "true" : "false");
    }
    std::fputs("]\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
