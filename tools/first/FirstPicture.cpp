// A build tool of the page: the drawings of the game's first picture, for
// the page to lay out from the picture files themselves before the module
// runs (platform/web/page/first.js). Runs the game on the headless backend
// at a factor, takes what its window shows (TForm::ShownDrawings), composes
// that again from the pictures alone and checks it against the game's first
// picture, every pixel; then writes the drawings as JSON, in window pixels
// at 1: [["NAME", x, y, transparent], ...]; and, where asked, the first
// picture itself as a binary PPM, from which the build makes the manifest's
// screenshots. Run on node; built by platform/web/CMakeLists.txt.
//
// Usage: zarno_first FACTOR OUT.json [PICTURE.ppm]
#include "platform/app/Application.h"
#include "platform/headless/Headless.h"
#include "window/Program.h"
#include "window/Unit1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// The drawings composed again at `factor` from the named pictures alone.
TPixels Composed(const std::vector<TForm::TShownDrawing>& drawings, int width, int height, int factor)
{
    if (drawings.empty())
        throw std::runtime_error("it shows what is no named picture (a line of text, or a picture the program made), "
                                 "or its bottom picture does not cover it");
    // The form's bottom picture covers the client area (TForm::ShownDrawings).
    TPixels out(width * factor, height * factor);
    for (const TForm::TShownDrawing& d : drawings) {
        const TPictureData& picture = d.Picture->AtScale(factor);
        const TPixels& src = picture.Pixels();
        const TColor key = picture.TransparentColor();
        const int x0 = std::max(d.Clip.Left, 0) * factor, y0 = std::max(d.Clip.Top, 0) * factor;
        const int x1 = std::min(d.Clip.Right, width) * factor, y1 = std::min(d.Clip.Bottom, height) * factor;
        for (int sy = 0; sy < src.Height(); ++sy) {
            const int y = d.Shown.Y * factor + sy;
            if (y < y0 || y >= y1)
                continue;
            for (int sx = 0; sx < src.Width(); ++sx) {
                const int x = d.Shown.X * factor + sx;
                const TColor c = src.Row(sy)[sx];
                if (x < x0 || x >= x1 || (d.Shown.Transparent && c == key))
                    continue;
                out.Row(y)[x] = c;
            }
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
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
    std::vector<TForm::TShownDrawing> drawings;
    const TPixels& shown = Headless().FirstFrame();
    try {
        drawings = Form1->ShownDrawings();
        if (!Composed(drawings, Form1->ClientWidth, Form1->ClientHeight, factor).SameContent(shown))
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
        const TShownPicture& d = drawings[i].Shown;
        // The build names its pictures in ASCII letters: nothing to escape.
        std::fprintf(out, "%s[\"%s\", %d, %d, %s]", i ? ", " : "", d.Name.c_str(), d.X, d.Y,
                     d.Transparent ? "true" : "false");
    }
    std::fputs("]\n", out);
    if (std::fclose(out) != 0)
        return 1;
    if (argc == 4) {
        // The picture as it is shown, 0x00RRGGBB each pixel, as 8-bit RGB.
        std::FILE* picture = std::fopen(argv[3], "wb");
        if (!picture) {
            std::perror(argv[3]);
            return 1;
        }
        std::fprintf(picture, "P6\n%d %d\n255\n", shown.Width(), shown.Height());
        std::vector<unsigned char> row(std::size_t(shown.Width()) * 3);
        for (int y = 0; y < shown.Height(); ++y) {
            for (int x = 0; x < shown.Width(); ++x) {
                const TColor c = shown.At(x, y);
                row[std::size_t(x) * 3] = static_cast<unsigned char>(c >> 16);
                row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(c >> 8);
                row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(c);
            }
            std::fwrite(row.data(), 1, row.size(), picture);
        }
        if (std::fclose(picture) != 0)
            return 1;
    }
    return 0;
}
