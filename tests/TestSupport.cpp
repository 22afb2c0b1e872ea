// The headless game fixture and the independent composer.
#include "TestSupport.h"

#include "platform/Bmp.h"
#include "platform/Png.h"
#include "window/Program.h"
#include "window/Unit1.h"

#include <fstream>
#include <iterator>
#include <map>

#ifndef ZARNO_SOURCE_DIR
#error "ZARNO_SOURCE_DIR must name the source tree"
#endif

void ProgramTest::SetUp()
{
    application_ = std::make_unique<TApplication>();
    exitCode_ = RunProgram(*application_);
}

void ProgramTest::TearDown()
{
    application_.reset();
}

void GameTest::SetUp()
{
    ProgramTest::SetUp();
    ASSERT_EQ(ExitCode(), 0);
    ASSERT_NE(Form1, nullptr);
    ASSERT_TRUE(Headless().MessageBoxes().empty()) << Headless().MessageBoxes()[0].Text;
}

TPixels ResourcePicture(const std::string& file)
{
    static std::map<std::string, TPixels> cache;
    auto found = cache.find(file);
    if (found != cache.end())
        return found->second;
    std::ifstream in(std::string(ZARNO_SOURCE_DIR) + "/resources/" + file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TPixels pixels = DecodeBmp(bytes, file);
    cache.emplace(file, pixels);
    return pixels;
}

std::set<std::string>& UnpaintedPictures()
{
    static std::set<std::string> files;
    return files;
}

TPixels ResourcePictureAt(const std::string& file, int scale)
{
    if (scale == 1)
        return ResourcePicture(file);
    static std::map<std::pair<std::string, int>, TPixels> cache;
    const auto key = std::make_pair(file, scale);
    auto found = cache.find(key);
    if (found != cache.end() && !UnpaintedPictures().count(file))
        return found->second;
    const std::string base = file.substr(0, file.rfind('.'));
    std::ifstream in;
    if (!UnpaintedPictures().count(file))
        in.open(std::string(ZARNO_SOURCE_DIR) + "/resources/" + base + "@" + std::to_string(scale) + "x.png",
                std::ios::binary);
    TPixels pixels;
    if (in.is_open()) {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pixels = DecodePng(bytes, file);
    } else {
        int factor = UnpaintedPictures().count(file) ? 1 : scale - 1;
        while (scale % factor != 0)
            --factor;
        const TPixels part = ResourcePictureAt(file, factor);
        const int k = scale / factor;
        pixels = TPixels(part.Width() * k, part.Height() * k);
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x)
                pixels.Set(x, y, part.At(x / k, y / k));
    }
    if (!UnpaintedPictures().count(file))
        cache.emplace(key, pixels);
    return pixels;
}

TPixels ComposeCanvas(const std::vector<TSprite>& sprites, int scale)
{
    const int w = 640 * scale, h = 480 * scale;
    TPixels canvas(w, h, clWhite);
    const TPixels background = ResourcePictureAt("pozadie.bmp", scale);
    for (int y = scale; y < h; ++y)
        for (int x = scale; x < w; ++x)
            canvas.Set(x, y, background.At(x - scale, y - scale));
    for (const TSprite& s : sprites) {
        const TPixels p = ResourcePictureAt(s.File, scale);
        const TColor key = p.At(0, p.Height() - 1);
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                const int cx = s.X * scale + x, cy = s.Y * scale + y;
                if (cx >= 0 && cy >= 0 && cx < w && cy < h && p.At(x, y) != key)
                    canvas.Set(cx, cy, p.At(x, y));
            }
    }
    return canvas;
}

std::vector<TSprite> SceneSprites(const TSceneState& state)
{
    std::vector<TSprite> sprites;
    auto bank = [&](const TBankState& b, int x, int y, int ox, int oy, bool docked) {
        if (docked)
            sprites.push_back({"lodka.bmp", x, y});
        if (docked && !state.Cargo.empty())
            sprites.push_back({state.Cargo, x - 8, y - 12});
        if (b.Vlk)
            sprites.push_back({"vlk.bmp", x + ox, y + oy});
        if (b.Koza)
            sprites.push_back({"koza.bmp", x + ox + 80, y + oy});
        if (b.Kapusta)
            sprites.push_back({"kapusta.bmp", x + ox + 40, y + oy + 20});
    };
    bank(state.Right, 360, 225, -10, -100, state.Dock == TDock::Right);
    bank(state.Left, 140, 195, -30, 100, state.Dock == TDock::Left);
    int bx = state.BoatX, by = state.BoatY;
    if (state.Dock == TDock::Right) {
        bx = 360;
        by = 225;
    } else if (state.Dock == TDock::Left) {
        bx = 140;
        by = 195;
    }
    sprites.push_back({"lodka.bmp", bx, by});
    if (!state.Cargo.empty())
        sprites.push_back({state.Cargo, bx - 8, by - 12});
    return sprites;
}

TPixels ComposeScene(const TSceneState& state, int scale)
{
    return ComposeCanvas(SceneSprites(state), scale);
}

TPixels ClientFor(const TPixels& canvas, int scale)
{
    TPixels client(633 * scale, 478 * scale, clBtnFace);
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x)
            client.Set(x, y, canvas.At(x + scale, y + scale));
    const TPixels znovu = ResourcePictureAt("znovu.bmp", scale);
    const TColor key = znovu.At(0, znovu.Height() - 1);
    for (int y = 0; y < znovu.Height(); ++y)
        for (int x = 0; x < znovu.Width(); ++x)
            if (znovu.At(x, y) != key)
                client.Set(564 * scale + x, 442 * scale + y, znovu.At(x, y));
    return client;
}

std::string FirstDifference(const TPixels& actual, const TPixels& expected, int skipTop, int skipBottom)
{
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) + " instead of " +
               std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
    for (int y = 0; y < actual.Height(); ++y) {
        if (y >= skipTop && y <= skipBottom)
            continue;
        for (int x = 0; x < actual.Width(); ++x)
            if (actual.At(x, y) != expected.At(x, y)) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "pixel (%d, %d) is %06X instead of %06X", x, y, actual.At(x, y),
                              expected.At(x, y));
                return buf;
            }
    }
    return {};
}

int RedPixels(const TPixels& raster, int y0, int y1)
{
    int count = 0;
    for (int y = std::max(0, y0); y <= std::min(raster.Height() - 1, y1); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            count += raster.At(x, y) == clRed;
    return count;
}
