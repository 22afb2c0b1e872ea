// A build tool of the page: the game's first picture at a factor, composed by
// the game itself on the headless backend, written as a binary PPM for the
// build to make the page's poster of (platform/web/png.py). Run on node;
// built by platform/web/CMakeLists.txt.
//
// Usage: zarno_poster FACTOR OUT.ppm
#include "platform/app/Application.h"
#include "platform/headless/Headless.h"
#include "window/Program.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarno_poster FACTOR OUT.ppm\n");
        return 2;
    }
    const int factor = std::atoi(argv[1]);
    if (factor < 1 || factor > 3) {
        std::fprintf(stderr, "zarno_poster: the factor %s is not 1, 2 or 3\n", argv[1]);
        return 2;
    }
    TScreenDensity density;
    density.DotsPerInch = 96 * factor;
    SetHeadlessDensity(density);
    TApplication application;
    if (RunProgram(application) != 0 || !Headless().Visible() || !Headless().MessageBoxes().empty()) {
        std::fprintf(stderr, "zarno_poster: the game did not show its first picture\n");
        return 1;
    }
    const TPixels& picture = Headless().FirstFrame();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", picture.Width(), picture.Height());
    std::string rgb(std::size_t(picture.Width()) * 3, '\0');
    for (int y = 0; y < picture.Height(); ++y) {
        const TColor* row = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            rgb[std::size_t(x) * 3] = char(RedOf(row[x]));
            rgb[std::size_t(x) * 3 + 1] = char(GreenOf(row[x]));
            rgb[std::size_t(x) * 3 + 2] = char(BlueOf(row[x]));
        }
        std::fwrite(rgb.data(), 1, rgb.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
