// The headless game fixture and the independent composer.
#include "TestSupport.h"

#include "platform/raster/Bmp.h"
#include "platform/raster/Png.h"
#include "window/Program.h"
#include "window/Unit1.h"

#include <fstream>
#include <iterator>
#include <map>

// Starts the program for the test fixtures and composes, pixel by pixel, the pictures they expect
// of it. A scene state becomes a list of sprites, the list is painted in order over the
// background, the canvas is cut to the client area with the restart picture on top, and the result
// is compared with the actual raster. Decoded pictures stay in static caches shared by the tests
// of one process, and a shared set of file names switches chosen pictures to their enlarged form.
// Recorded games are read from JSON into steps that each carry the whole scene expected
// afterwards.
void ProgramTest::SetUp()
{
    application_ = std::make_unique<TApplication>();
    exitCode_ = RunProgram(*application_);
}

// Destroys the application here rather than later with the fixture object, so a derived TearDown
// can rely on it being gone once this returns.
void ProgramTest::TearDown()
{
    application_.reset();
}

void GameTest::SetUp()
{
    ProgramTest::SetUp();
    ASSERT_EQ(ExitCode(), 0);
    ASSERT_NE(Form1, nullptr);
    // The streamed text is evaluated on failure alone, so indexing the first box is valid: the
    // list is then known not to be empty.
    ASSERT_TRUE(Headless().MessageBoxes().empty()) << Headless().MessageBoxes()[0].Text;
}

// Decodes a file once per process and hands out copies, so a caller may change its picture without
// touching the cache.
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

// Returns a reference to one static set, so a name put in by one test stays for the following ones
// until it is cleared.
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
    // A listed picture skips the cache, since its painted version may have been stored before it
    // was listed. The stored entry stays and serves again once the name is removed.
    if (found != cache.end() && !UnpaintedPictures().count(file))
        return found->second;
    const std::string base = file.substr(0, file.rfind('.'));
    std::ifstream in;
    // For a listed picture the stream is left unopened, which sends it to the enlarging branch
    // below even if the painted file exists.
    if (!UnpaintedPictures().count(file))
        in.open(std::string(ZARNO_SOURCE_DIR) + "/resources/" + base + "@" + std::to_string(scale) + "x.png",
                std::ios::binary);
    TPixels pixels;
    if (in.is_open()) {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pixels = DecodePng(bytes, file);
    } else {
        // Looks downwards for the largest proper divisor of the scale. For 4 it tries 3, then
        // takes 2, and each pixel of that picture becomes a 2 by 2 block; for 3 it ends at 1. A
        // listed picture starts from 1 directly, so that its painted versions for other factors
        // are not used either.
        int factor = UnpaintedPictures().count(file) ? 1 : scale - 1;
        while (scale % factor != 0)
            --factor;
        // The recursion repeats the search for the smaller factor and ends at scale 1, which reads
        // the BMP.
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
    const TTestLayout& layout = TestLayout();
    const int w = layout.CanvasWidth * scale, h = layout.CanvasHeight * scale;
    TPixels canvas(w, h, clWhite);
    const TPixels background = ResourcePictureAt("pozadie.bmp", scale);
    const int bx = layout.Background.X * scale, by = layout.Background.Y * scale;
    // Pixels above and to the left of the background's position stay white. The background picture
    // has to reach the right and lower canvas edges, because its size is not checked here.
    for (int y = by; y < h; ++y)
        for (int x = bx; x < w; ++x)
            canvas.Set(x, y, background.At(x - bx, y - by));
    for (const TSprite& s : sprites) {
        const TPixels p = ResourcePictureAt(s.File, scale);
        // The transparent colour is read from the scaled picture itself, at column 0 of its last
        // row.
        const TColor key = p.At(0, p.Height() - 1);
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                const int cx = s.X * scale + x, cy = s.Y * scale + y;
                // Sprites may hang over the canvas edge; the part outside is dropped.
                if (cx >= 0 && cy >= 0 && cx < w && cy < h && p.At(x, y) != key)
                    canvas.Set(cx, cy, p.At(x, y));
            }
    }
    return canvas;
}

std::vector<TSprite> BankSprites(const TBankState& bank, const TTestLayout::TBank& at)
{
    const TTestLayout& l = TestLayout();
    // Piece positions are three offsets added up: the bank's boat position, the bank's offset for
    // its pieces, and the offset of the single piece. They are in canvas pixels, and scaling is
    // left to ComposeCanvas.
    const int x = at.Boat.X + at.Pieces.X, y = at.Boat.Y + at.Pieces.Y;
    std::vector<TSprite> sprites;
    if (bank.Vlk)
        sprites.push_back({"vlk.bmp", x + l.Vlk.X, y + l.Vlk.Y});
    if (bank.Koza)
        sprites.push_back({"koza.bmp", x + l.Koza.X, y + l.Koza.Y});
    if (bank.Kapusta)
        sprites.push_back({"kapusta.bmp", x + l.Kapusta.X, y + l.Kapusta.Y});
    return sprites;
}

std::vector<TSprite> SceneSprites(const TSceneState& state)
{
    const TTestLayout& l = TestLayout();
    std::vector<TSprite> sprites;
    // The cargo follows the boat directly in the list, so it is painted over it.
    auto boat = [&](int x, int y) {
        sprites.push_back({"lodka.bmp", x, y});
        if (!state.Cargo.empty())
            sprites.push_back({state.Cargo, x + l.Cargo.X, y + l.Cargo.Y});
    };
    auto bank = [&](const TBankState& b, const TTestLayout::TBank& at, bool docked) {
        if (docked)
            boat(at.Boat.X, at.Boat.Y);
        for (const TSprite& piece : BankSprites(b, at))
            sprites.push_back(piece);
    };
    bank(state.Right, l.Right, state.Dock == TDock::Right);
    bank(state.Left, l.Left, state.Dock == TDock::Left);
    // A docked boat is listed a second time, after both banks, so it ends up above the pieces of
    // its bank. A boat docked nowhere is listed once, at its own position.
    if (state.Dock == TDock::Right)
        boat(l.Right.Boat.X, l.Right.Boat.Y);
    else if (state.Dock == TDock::Left)
        boat(l.Left.Boat.X, l.Left.Boat.Y);
    else
        boat(state.BoatX, state.BoatY);
    return sprites;
}

TPixels ComposeScene(const TSceneState& state, int scale)
{
    return ComposeCanvas(SceneSprites(state), scale);
}

TPixels ClientFor(const TPixels& canvas, int scale)
{
    const TTestLayout& layout = TestLayout();
    TPixels client(layout.ClientWidth * scale, layout.ClientHeight * scale, clBtnFace);
    // The shift of one canvas pixel is `scale` raster pixels: at 2, client (0, 0) shows canvas (2,
    // 2). The canvas must therefore exceed the client area by at least one canvas pixel each way.
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x)
            client.Set(x, y, canvas.At(x + scale, y + scale));
    const TPixels znovu = ResourcePictureAt("znovu.bmp", scale);
    const TColor key = znovu.At(0, znovu.Height() - 1);
    for (int y = 0; y < znovu.Height(); ++y)
        for (int x = 0; x < znovu.Width(); ++x)
            if (znovu.At(x, y) != key)
                client.Set(layout.Restart.X * scale + x, layout.Restart.Y * scale + y, znovu.At(x, y));
    return client;
}

std::string FirstDifference(const TPixels& actual, const TPixels& expected, int skipTop, int skipBottom)
{
    // The sizes are compared first, because the loops below read both rasters with the bounds of
    // one.
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) + " instead of " +
               std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
    for (int y = 0; y < actual.Height(); ++y) {
        // With the defaults of -1 no row matches, since rows start at 0.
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
    // The range is clamped to the raster, so a band lying wholly outside it counts 0.
    for (int y = std::max(0, y0); y <= std::min(raster.Height() - 1, y1); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            count += raster.At(x, y) == clRed;
    return count;
}

std::vector<TGameStep> GameSteps(const std::string& game)
{
    const nlohmann::json& steps = TestData("games.json").at(game).at("steps");
    std::vector<TGameStep> out;
    // The state lives across the loop: a step names what changes, and whatever it leaves out
    // carries over from the step before.
    TSceneState state;
    bool message = false;
    // Builds a bank from nothing, so a step's list names all pieces standing there, not just those
    // added.
    auto bank = [](const nlohmann::json& pieces) {
        TBankState b;
        for (const std::string piece : pieces) {
            if (piece == "vlk")
                b.Vlk = true;
            else if (piece == "koza")
                b.Koza = true;
            else if (piece == "kapusta")
                b.Kapusta = true;
            else
                throw std::runtime_error("tests/data/games.json: no piece " + piece);
        }
        return b;
    };
    try {
        for (const nlohmann::json& s : steps) {
            TGameStep step;
            step.What = s.at("what");
            step.Click = s.value("click", "");
            if (s.contains("key")) {
                std::string chord = s.at("key");
                // Each turn takes the modifier before the first plus sign and cuts it off, until
                // the key's name remains: "Shift_L+F1" sets ssShift and leaves "F1".
                for (std::size_t plus; (plus = chord.find('+')) != std::string::npos; chord.erase(0, plus + 1)) {
                    const std::string held = chord.substr(0, plus);
                    step.Shift |= held == "Control_L" ? ssCtrl : held == "Shift_L" ? ssShift : held == "Alt_L" ? ssAlt : 0;
                }
                step.Key = KeyCode(chord);
            }
            step.Repeat = s.value("repeat", false);
            step.Still = s.value("still", false);
            step.Said = s.value("said", std::vector<std::string>{});
            step.Described = s.value("described", "");
            const TDock before = state.Dock;
            if (s.contains("right"))
                state.Right = bank(s.at("right"));
            if (s.contains("left"))
                state.Left = bank(s.at("left"));
            // A null boat means docked nowhere, whereas a missing entry keeps the previous dock.
            if (s.contains("boat"))
                state.Dock = s.at("boat").is_null() ? TDock::None : s.at("boat") == "left" ? TDock::Left : TDock::Right;
            if (s.contains("cargo"))
                state.Cargo = s.at("cargo").is_null() ? "" : s.at("cargo").get<std::string>() + ".bmp";
            message = s.value("message", message);
            step.BoatMoves = state.Dock != before;
            step.After = state;
            step.Message = message;
            out.push_back(step);
        }
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error("tests/data/games.json, " + game + ": " + error.what());
    }
    return out;
}

std::string GameSaid(const std::string& game)
{
    return TestData("games.json").at(game).at("said");
}

int KeyCode(const std::string& name)
{
    const nlohmann::json& keys = TestData("keys.json").at("keys");
    if (!keys.contains(name))
        throw std::runtime_error("tests/data/keys.json: no key " + name);
    // The code is stored as hexadecimal text, so "70" gives 112.
    return std::stoi(keys.at(name).at("vk").get<std::string>(), nullptr, 16);
}

std::string ExpectedHelpText()
{
    return TestData("texts.json").at("help");
}

// Reads through Form1, so the program must have been started and its window built.
const TPixels& GameCanvas()
{
    return Form1->Image1->Picture().Pixels();
}
