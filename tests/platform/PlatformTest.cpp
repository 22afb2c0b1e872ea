// Pictures, resources, drawing, text, the click rules, the message loop, the error report and the
// place of a window centred on the desktop.
#include "TestSupport.h"

#include "platform/raster/Bmp.h"
#include "platform/Placement.h"
#include "platform/raster/Png.h"
#include "platform/Resources.h"
#include "platform/raster/Text.h"

#include <cstring>
#include <random>
#include <fstream>
#include <iterator>

namespace {

// A 24-bit BMP file in memory, rows bottom-up, for the reader's tests.
std::vector<std::uint8_t> MakeBmp(int w, int h, const std::vector<TColor>& topDownPixels, bool fileHeader = true)
{
    // Rounds a row up to a multiple of 4 bytes, as BMP requires: 3 pixels take 9 bytes and are
    // stored in 12.
    const int rowBytes = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> out;
    // BMP numbers are little-endian, so the lowest byte goes first.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    // The 14-byte file header gives the whole size and the offset of the pixels, 54, which is 14
    // plus the 40-byte header below. Without it the bytes are a bare DIB, which starts at that
    // second header.
    if (fileHeader) {
        out.push_back('B');
        out.push_back('M');
        put32(std::uint32_t(54 + rowBytes * h));
        put32(0);
        put32(54);
    }
    // In a file this header starts at byte 14, which puts the width at 18, the height at 22, the
    // bit depth at 28 and the compression at 30. The malformed cases patch these positions. A
    // positive height means that the bottom row is stored first.
    put32(40);
    put32(std::uint32_t(w));
    put32(std::uint32_t(h));
    put16(1);
    put16(24);
    put32(0);
    put32(std::uint32_t(rowBytes * h));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            const TColor c = topDownPixels[std::size_t(row * w + x)];
            out.push_back(std::uint8_t(BlueOf(c)));
            out.push_back(std::uint8_t(GreenOf(c)));
            out.push_back(std::uint8_t(RedOf(c)));
        }
        for (int pad = w * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

// Runs f and returns the message of the standard exception it throws. Something thrown that is not
// a std::exception passes through to the test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Bmp, FileAndBareDibDecodeAlikeTopRowFirst)
{
    const std::vector<TColor> px = {RGBColor(1, 2, 3), RGBColor(4, 5, 6), RGBColor(7, 8, 9),
                                    RGBColor(10, 11, 12), RGBColor(13, 14, 15), RGBColor(16, 17, 18)};
    const TPixels file = DecodeBmp(MakeBmp(3, 2, px), "test");
    const TPixels dib = DecodeBmp(MakeBmp(3, 2, px, false), "test");
    ASSERT_EQ(file.Width(), 3);
    ASSERT_EQ(file.Height(), 2);
    EXPECT_TRUE(file.SameContent(dib));
    EXPECT_EQ(file.At(0, 0), RGBColor(1, 2, 3));
    EXPECT_EQ(file.At(2, 1), RGBColor(16, 17, 18));
    // Rows start on 64-byte boundaries. Row 1 is the telling one: packed directly after an aligned
    // row 0 of three pixels, it would miss the boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(file.Row(1)) % 64, 0u);
}

TEST(Bmp, MalformedPicturesAreErrorsNamingThemAndTheFault)
{
    // 78 bytes: 14 and 40 of headers and two rows of 12. Break damages a copy of them.
    const auto good = MakeBmp(3, 2, std::vector<TColor>(6, clWhite));
    struct Case {
        const char* Fault;
        // Damages the bytes in place, and may shorten them. The multi-byte fields are
        // little-endian, so 0x7F in the fourth byte of the height makes it enormous, and two bytes
        // of 0xFF make the pixel offset 65535, far past the 78 bytes.
        std::function<void(std::vector<std::uint8_t>&)> Break;
        const char* Says;
    } cases[] = {
        {"truncated header", [](auto& b) { b.resize(30); }, "truncated"},
        {"8-bit", [](auto& b) { b[14 + 14] = 8; }, "8 bits per pixel"},
        {"compressed", [](auto& b) { b[14 + 16] = 1; }, "compressed"},
        {"truncated pixels", [](auto& b) { b.resize(b.size() - 5); }, "truncated"},
        {"offset beyond the file", [](auto& b) { b[10] = 0xFF; b[11] = 0xFF; }, "offset"},
        {"zero width", [](auto& b) { std::memset(&b[18], 0, 4); }, "out of range"},
        {"huge height", [](auto& b) { b[22 + 3] = 0x7F; }, "out of range"},
        {"unknown header", [](auto& b) { b[14] = 12; }, "header size"},
        {"empty", [](auto& b) { b.clear(); }, "truncated"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.Break(bytes);
        const std::string error = ErrorOf([&] { DecodeBmp(bytes, "kapusta"); });
        EXPECT_NE(error.find("kapusta"), std::string::npos) << c.Fault << ": " << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Fault << ": " << error;
    }
}

TEST(Png, MalformedPicturesAreErrorsNamingThem)
{
    const auto found = FindResourceData("KAPUSTA@2X", TResourceType::RCData);
    ASSERT_TRUE(found.has_value());
    const std::vector<std::uint8_t> good(found->begin(), found->end());
    // The undamaged bytes must decode both with and without an expected size; otherwise the
    // failures below would prove nothing.
    EXPECT_EQ(DecodePng(good, "KAPUSTA@2X").Width(), 162);
    EXPECT_EQ(DecodePng(good, "KAPUSTA@2X", 162, 158).Height(), 158);
    // The header's size, bytes 16..23: big-endian width and height.
    const auto claim = [](std::vector<std::uint8_t>& b, std::uint32_t w, std::uint32_t h) {
        // The shift runs 24, 16, 8, 0, so the highest byte comes first: 16384 is written as 00 00
        // 40 00.
        for (int i = 0; i < 4; ++i) {
            b[std::size_t(16 + i)] = std::uint8_t(w >> (24 - 8 * i));
            b[std::size_t(20 + i)] = std::uint8_t(h >> (24 - 8 * i));
        }
    };
    struct Case {
        const char* Fault;
        // A PNG opens with an 8-byte signature; the header chunk's length is at 8, its type at 12
        // and its data from 16. Cutting to 8 bytes therefore leaves no header, and changing byte
        // 12 spoils the chunk's type.
        std::function<void(std::vector<std::uint8_t>&)> Break;
        const char* Says;
    } cases[] = {
        {"truncated", [](auto& b) { b.resize(b.size() / 2); }, "cut short inside its IDAT chunk"},
        {"not a PNG", [](auto& b) { b[1] = 'X'; }, "not a PNG file"},
        {"only the signature", [](auto& b) { b.resize(8); }, "no header"},
        {"empty", [](auto& b) { b.clear(); }, "not a PNG file"},
        // A decompression bomb is refused by its header, before anything is decoded.
        {"16384 x 16384", [&](auto& b) { claim(b, 16384, 16384); }, "16384 x 16384 pixels instead of 162 x 158"},
        {"too large a header", [&](auto& b) { claim(b, 1u << 30, 2); }, "header gives a size of 1073741824 x 2"},
        {"no width", [&](auto& b) { claim(b, 0, 158); }, "header gives a size of 0 x 158"},
        {"the header second", [](auto& b) { b[12] = 'X'; }, "header is missing or damaged"},
        // The header's bytes 24..28: bit depth, colour type, compression, filter, interlace.
        {"colour type 5", [](auto& b) { b[25] = 5; }, "header is damaged"},
        {"a depth of 4 in colour", [](auto& b) { b[24] = 4; b[25] = 2; }, "header is damaged"},
        {"interlace method 2", [](auto& b) { b[28] = 2; }, "header is damaged"},
        {"image data damaged", [](auto& b) { std::fill(b.begin() + 60, b.begin() + 90, std::uint8_t(0xEE)); },
         "image data is damaged"},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.Break(bytes);
        // The expected size 162 x 158 is passed because the 16384 x 16384 claim is refused by
        // comparison with it.
        const std::string error = ErrorOf([&] { DecodePng(bytes, "KAPUSTA@2X", 162, 158); });
        EXPECT_NE(error.find("KAPUSTA@2X is malformed: "), std::string::npos) << c.Fault << ": " << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Fault << ": " << error;
    }
}

TEST(Png, ItsSizeIsReadFromItsHeaderWhichIsCheckedAsDecodingChecksIt)
{
    const auto found = FindResourceData("KAPUSTA@2X", TResourceType::RCData);
    ASSERT_TRUE(found.has_value());
    const std::vector<std::uint8_t> good(found->begin(), found->end());
    const TPixels decoded = DecodePng(good, "KAPUSTA@2X");
    const TBmpSize size = InspectPicture(good, "KAPUSTA@2X");
    EXPECT_EQ(size.Width, decoded.Width());
    EXPECT_EQ(size.Height, decoded.Height());
    struct Case {
        const char* Fault;
        // The size is big-endian here, so byte 20 is the height's highest byte, and 0x7F there
        // makes it over two thousand million.
        std::function<void(std::vector<std::uint8_t>&)> Break;
    } cases[] = {
        {"only the signature", [](auto& b) { b.resize(8); }},
        {"zero width", [](auto& b) { std::memset(&b[16], 0, 4); }},
        {"huge height", [](auto& b) { b[20] = 0x7F; }},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        c.Break(bytes);
        // No expected size is given, so the huge height has to be refused on its own account.
        const std::string error = ErrorOf([&] { InspectPicture(bytes, "KAPUSTA@2X"); });
        EXPECT_NE(error.find("KAPUSTA@2X is malformed"), std::string::npos) << c.Fault << ": " << error;
    }
}

TEST(Png, AlphaIsEachPixelsOpacityBesideTheSameColours)
{
    // The window's 16 x 16 icon: clear at its corner, half clear at the mast's top, opaque in the hull.
    std::ifstream in(std::string(ZARNO_SOURCE_DIR) + "/resources/icons/hicolor/16x16/apps/zarno.png", std::ios::binary);
    const std::vector<std::uint8_t> icon{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TPixels alpha;
    const TPixels colours = DecodePng(icon, "zarno.png", 16, 16, &alpha);
    EXPECT_TRUE(colours.SameContent(DecodePng(icon, "zarno.png")));
    ASSERT_EQ(alpha.Width(), 16);
    ASSERT_EQ(alpha.Height(), 16);
    EXPECT_EQ(alpha.At(0, 0), 0u);
    EXPECT_EQ(alpha.At(8, 0), 127u);
    EXPECT_EQ(alpha.At(8, 9), 255u);
    // A picture without alpha is opaque throughout.
    const auto kapusta = FindResourceData("KAPUSTA@2X", TResourceType::RCData);
    ASSERT_TRUE(kapusta.has_value());
    // Zeros for the expected size accept a picture of 162 x 158, so they stand for no expectation.
    // The same alpha object is passed again, and its 16 x 16 content has to be replaced.
    DecodePng(*kapusta, "KAPUSTA@2X", 0, 0, &alpha);
    // The size of the comparison picture is taken from alpha, so this checks the values and not
    // the dimensions.
    EXPECT_TRUE(alpha.SameContent(TPixels(alpha.Width(), alpha.Height(), 255)));
}

TEST(Drawing, ANamedPictureAtAScaleIsTheOnePaintedForItOrTheNearestFactorEnlarged)
{
    const auto pozadie = LoadPicture("pozadie");
    const auto painted = [](const char* name) {
        const auto bytes = FindResourceData(name, TResourceType::RCData);
        return DecodePng(*bytes, name);
    };
    // Scale 1 is the picture itself, hence the comparison of addresses and not of pixels.
    EXPECT_EQ(&pozadie->AtScale(1), pozadie.get());
    EXPECT_TRUE(pozadie->AtScale(2).Pixels().SameContent(painted("POZADIE@2X")));
    EXPECT_TRUE(pozadie->AtScale(3).Pixels().SameContent(painted("POZADIE@3X")));
    // Scale 4 comes from the 2X picture with its pixels doubled. Scale 5 is a multiple of neither
    // 2 nor 3 and comes from the base picture, each pixel becoming a block of 5 x 5.
    EXPECT_TRUE(pozadie->AtScale(4).Pixels().SameContent(Rescaled(painted("POZADIE@2X"), 2, 4)));
    EXPECT_TRUE(pozadie->AtScale(5).Pixels().SameContent(Rescaled(pozadie->Pixels(), 1, 5)));
    EXPECT_EQ(&pozadie->AtScale(2), &pozadie->AtScale(2)) << "decoded once";
    EXPECT_EQ(pozadie->AtScale(6).Pixels().Width(), 3840);
    // Rescaled repeats each pixel into a block.
    const TPixels one = pozadie->Pixels();
    const TPixels& five = pozadie->AtScale(5).Pixels();
    // Integer division finds the source pixel: 4, 4 is still in the block of 0, 0, while 5, 9
    // belongs to 1, 1, and the last pixel 3199, 2399 comes from 639, 479.
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {5, 9}, {3199, 2399}, {1234, 567}})
        EXPECT_EQ(five.At(x, y), one.At(x / 5, y / 5)) << x << ", " << y;
}

TEST(Drawing, APaintedPictureMissingWhenDrawnIsLookedForAgainWhenAsked)
{
    // A named picture with no painted version: drawn at 2 from its own, pixels doubled.
    TPixels pixels(3, 2, clRed);
    pixels.Set(1, 1, RGBColor(0, 0, 255));
    const auto picture = std::make_shared<const TPictureData>(pixels, "NIKDE");
    const TPictureData& first = picture->AtScale(2);
    EXPECT_TRUE(first.Pixels().SameContent(Rescaled(pixels, 1, 2)));
    EXPECT_EQ(&picture->AtScale(2), &first) << "kept while nobody asks again";
    EXPECT_TRUE(RetryMissingPaintedPictures());
    const TPictureData& again = picture->AtScale(2);
    EXPECT_NE(&again, &first) << "looked for again";
    EXPECT_TRUE(again.Pixels().SameContent(Rescaled(pixels, 1, 2)));
    EXPECT_TRUE(first.Pixels().SameContent(again.Pixels())) << "the stand-in drawn before still readable";
    // A picture drawn at its own scale, or one whose painted version is there, has nothing to look for.
    (void)picture->AtScale(1);
    (void)LoadPicture("pozadie")->AtScale(2);
    EXPECT_TRUE(RetryMissingPaintedPictures()) << "NIKDE at 2 again";
    EXPECT_FALSE(RetryMissingPaintedPictures());
}

TEST(Drawing, APicturePaintedForAScaleStillOnItsWayIsDrawnEnlargedButNotKept)
{
    // As a page tells it with its density: the picture for 7 is still coming.
    const auto koza = LoadPicture("koza");
    SetPendingPaintedPictures({"koza@7x"});
    const TPictureData& standIn = koza->AtScale(7);
    EXPECT_TRUE(standIn.Pixels().SameContent(Rescaled(koza->Pixels(), 1, 7)));
    // The next density tells nothing on its way: what is drawn from then on is kept.
    SetPendingPaintedPictures({});
    const TPictureData& kept = koza->AtScale(7);
    EXPECT_NE(&kept, &standIn) << "the stand-in was not kept";
    EXPECT_TRUE(kept.Pixels().SameContent(standIn.Pixels()));
    EXPECT_EQ(&koza->AtScale(7), &kept);
}

TEST(Drawing, ACanvasAtAScaleDrawsAtThatScaleAndDrawsItsPictureAgainAtAnother)
{
    // A 4 x 3 sprite with a transparent white hole, an opaque 9 x 8 ground, and a line of text.
    const TColor W = clWhite, R = clRed, G = RGBColor(0, 128, 0);
    // White at 0, 2, the lower left corner, makes white the transparent colour. White at 1, 1 is
    // then the hole inside.
    TPixels sprite(4, 3, R);
    sprite.Set(1, 1, W);
    sprite.Set(0, 2, W);
    TBitmap piece, ground;
    piece.Assign(std::make_shared<const TPictureData>(sprite));
    piece.Transparent = true;
    ground.Assign(std::make_shared<const TPictureData>(TPixels(9, 8, G)));
    // The same five drawings are made on both canvases. The last sprite is cut by the left and
    // bottom edges, and the text starts at x 6, clear of the sprite at 2, 3 which is compared
    // pixel by pixel.
    const auto draw = [&](TCanvas& canvas) {
        canvas.Draw(5, 5, piece); // covered by the ground next: not kept
        canvas.Draw(0, 0, ground);
        canvas.Draw(2, 3, piece);
        canvas.Draw(-2, 6, piece);
        canvas.Font.Height = 4;
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.TextOut(6, 0, "A");
    };
    TPixels atTwo(18, 16);
    TCanvas direct(atTwo, {}, 2);
    draw(direct);
    EXPECT_EQ(direct.Width(), 9);
    // Pixel, like Width, takes canvas units: 2, 3 is the sprite's corner and 3, 4 its hole,
    // although they lie at 4, 6 and 6, 8 in the target.
    EXPECT_EQ(direct.Pixel(2, 3), R);
    EXPECT_EQ(direct.Pixel(3, 4), G) << "the hole shows the ground";
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(atTwo.At(4 + x, 6 + y), (sprite.At(x / 2, y / 2) == W ? G : R)) << x << ", " << y;
    TPixels atOne(9, 8);
    TCanvas moved(atOne);
    draw(moved);
    // Five drawings were made; the first sprite lies wholly under the opaque ground and is
    // dropped.
    EXPECT_EQ(moved.KeptDrawings(), 4u) << "what the ground covered is not kept";
    TPixels again(18, 16);
    moved.Retarget(again, 2);
    // Retarget repeats the kept drawings at the new scale. The result must equal the canvas drawn
    // at 2 from the start, text included, so enlarging the old pixels would not do. An empty
    // answer means no difference.
    EXPECT_EQ(FirstDifference(again, atTwo), "");
    EXPECT_EQ(moved.PixelScale(), 2);
}

TEST(Drawing, ACanvasPaintedAsItGoesShowsWhatPaintingEverythingInOrderShowsAndKeepsOneFramesDrawings)
{
    // Frames as the scene draws them: an opaque ground at (1, 1) that never
    // covers the canvas's first column and row, then sprites, some of them
    // past the edges, and now and then an opaque piece. The raster is read
    // after some frames only. Whatever was drawn, it equals every drawing
    // painted in order on white, also drawn again at twice the scale, and the
    // canvas keeps no more than the last frame's drawings and a picture of
    // what the sprites left in the column and one of the row outside the ground.
    std::mt19937 random(29);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const TColor W = clWhite;
    TPixels groundPixels(48, 36, RGBColor(0, 90, 0));
    for (int y = 0; y < 36; ++y)
        groundPixels.Set(y % 48, y, RGBColor(0, 0, 200));
    TBitmap ground;
    ground.Assign(std::make_shared<const TPictureData>(groundPixels));
    std::vector<std::unique_ptr<TBitmap>> sprites;
    for (int k = 0; k < 4; ++k) {
        TPixels pixels(pick(3, 12), pick(3, 12), RGBColor(pick(0, 254), pick(0, 254), pick(0, 254)));
        for (int n = 0; n < 10; ++n)
            pixels.Set(pick(0, pixels.Width() - 1), pick(0, pixels.Height() - 1), W);
        pixels.Set(0, pixels.Height() - 1, W);
        sprites.push_back(std::make_unique<TBitmap>());
        sprites.back()->Assign(std::make_shared<const TPictureData>(pixels));
        sprites.back()->Transparent = k < 3;
    }
    TPixels raster(49, 37), expected(49, 37);
    TCanvas canvas(raster);
    const auto paint = [&](int x, int y, TBitmap& bitmap) {
        const TPixels& src = bitmap.Pixels();
        for (int sy = 0; sy < src.Height(); ++sy)
            for (int sx = 0; sx < src.Width(); ++sx)
                if (x + sx >= 0 && y + sy >= 0 && x + sx < 49 && y + sy < 37 && (!bitmap.Transparent || src.At(sx, sy) != W))
                    expected.Set(x + sx, y + sy, src.At(sx, sy));
        canvas.Draw(x, y, bitmap);
    };
    for (int frame = 0; frame < 400; ++frame) {
        paint(1, 1, ground);
        const int drawn = pick(1, 5);
        for (int k = 0; k < drawn; ++k) {
            TBitmap& sprite = *sprites[std::size_t(pick(0, 3))];
            paint(pick(-14, 52), pick(-14, 40), sprite);
        }
        if (pick(0, 2) == 0)
            continue;
        ASSERT_EQ(FirstDifference(canvas.Target(), expected), "") << "frame " << frame;
        ASSERT_LE(canvas.KeptDrawings(), std::size_t(drawn + 3)) << "frame " << frame;
    }
    TPixels twice(98, 74);
    canvas.Retarget(twice, 2);
    EXPECT_EQ(FirstDifference(twice, Rescaled(expected, 1, 2)), "");
}

TEST(Resources, NamesAreFoundWithoutRegardToCaseAndAMissingOneIsNamed)
{
    for (const char* name : {"pozadie", "POZADIE", "PoZaDiE"})
        EXPECT_TRUE(FindResourceData(name, TResourceType::Bitmap).has_value()) << name;
    // The kind is part of the lookup: the name exists as a bitmap, not as raw data.
    EXPECT_FALSE(FindResourceData("pozadie", TResourceType::RCData).has_value());
    EXPECT_EQ(ErrorOf([] { LoadResourceData("nic", TResourceType::Bitmap); }), "Resource nic not found");
    TBitmap bitmap;
    EXPECT_EQ(ErrorOf([&] { bitmap.LoadFromResourceName("vlcica"); }), "Resource vlcica not found");
}

TEST(Drawing, TransparentPicturesLeaveTheirLowerLeftColourOutAndAreClipped)
{
    // A 4 x 3 sprite: white is its transparent colour; near-white (254) is drawn.
    const TColor W = clWhite, N = RGBColor(254, 255, 255), R = clRed, G = RGBColor(0, 128, 0);
    // Indexed by row, then column. The lower left entry, sprite[2][0], is white and so sets the
    // transparent colour.
    const TColor sprite[3][4] = {{R, W, N, G}, {W, R, W, G}, {W, G, R, R}};
    TPixels pixels(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.Set(x, y, sprite[y][x]);
    TBitmap bitmap;
    bitmap.Assign(std::make_shared<const TPictureData>(pixels));
    const TColor ground = RGBColor(10, 20, 30);
    // The positions put the sprite inside the 9 x 8 target, across its edges and outside it: at 8,
    // 8 it starts below the last row, and at -4, 0 it ends just left of the first column.
    struct Case {
        int X, Y;
        bool Transparent;
    } cases[] = {{2, 2, true}, {-2, -1, true}, {7, 6, true}, {-3, 5, false}, {2, 1, false}, {8, 8, true}, {-4, 0, true}};
    for (const Case& c : cases) {
        TPixels target(9, 8, ground);
        TCanvas canvas(target);
        bitmap.Transparent = c.Transparent;
        canvas.Draw(c.X, c.Y, bitmap);
        canvas.Update();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x) {
                // The target pixel in the sprite's own coordinates. Drawn at -2, -1, target pixel
                // 0, 0 meets sprite[1][2], which is white, so the ground stays.
                const int sx = x - c.X, sy = y - c.Y;
                TColor expected = ground;
                if (sx >= 0 && sy >= 0 && sx < 4 && sy < 3 && (!c.Transparent || sprite[sy][sx] != W))
                    expected = sprite[sy][sx];
                ASSERT_EQ(target.At(x, y), expected) << "at " << x << "," << y << " drawn at " << c.X << "," << c.Y;
            }
    }
}

TEST(Drawing, AReloadedPictureIsDecodedOnceAndShared)
{
    TBitmap a, b;
    a.LoadFromResourceName("vlk");
    b.LoadFromResourceName("VLK");
    // The same data object, not just equal pixels, although the names differ in case.
    EXPECT_EQ(a.Data(), b.Data());
    EXPECT_EQ(a.Width(), 81);
    EXPECT_EQ(a.Height(), 79);
    EXPECT_EQ(a.TransparentColor(), clWhite);
}

TEST(Text, Windows1250BytesDecodeToTheirLetters)
{
    EXPECT_EQ(Cp1250ToUtf32("N\xC1KLAD PREVIEZ\x8D ZO\x8ER\xE1\x9A"),
              U"N\u00C1KLAD PREVIEZ\u0164 ZO\u017DR\u00E1\u0161");
    EXPECT_EQ(Cp1250ToUtf8("\x8E"), "\xC5\xBD");
    // Windows-1250 assigns no character to 0x81, so it becomes the replacement character.
    EXPECT_EQ(Cp1250ToCodePoint(0x81), U'\uFFFD');
}

TEST(Text, TextsWrittenAsTheyReadAreTheCodePagesBytes)
{
    // Made by the compiler from UTF-8: every letter of the code page's upper
    // half that the game writes, and the ASCII around them, as Windows-1250.
    const struct {
        const char* Made;
        const char* Bytes;
    } kTexts[] = {
        {Cp1250<"Ťah späť. ">, "\x8D" "ah sp\xE4\x9D. "},
        {Cp1250<"Loďka sa plaví na ľavý breh.">, "Lo\xEFka sa plav\xED na \xBE" "av\xFD breh."},
        {Cp1250<"Myš: začne, naloží, novú">, "My\x9A: za\xE8ne, nalo\x9E\xED, nov\xFA"},
        {Cp1250<"ŽĽŠČŤŇÝÁÍÉÚÔÄ€">, "\x8E\xBC\x8A\xC8\x8D\xD2\xDD\xC1\xCD\xC9\xDA\xD4\xC4\x80"},
        {Cp1250<"">, ""},
    };
    for (const auto& text : kTexts)
        EXPECT_EQ(std::string(text.Made), std::string(text.Bytes)) << Cp1250ToUtf8(text.Bytes);
    // And back: each byte of the upper half the code page assigns comes back as itself.
    EXPECT_EQ(Cp1250ToUtf8(Cp1250<"žľščťňýáíéúôä">), "žľščťňýáíéúôä");
}

TEST(Text, ALineWithClearBrushChangesOnlyTheGlyphsInItsCell)
{
    const TColor ground = RGBColor(0, 128, 0);
    TPixels target(400, 60, ground);
    TCanvas canvas(target);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Color = clRed;
    canvas.Font.Height = 24;
    canvas.TextOut(40, 20, "N\xC1KLAD");
    canvas.Update();
    int red = 0, changed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            if (target.At(x, y) == ground)
                continue;
            // Glyph edges can be blended with the ground, so they count as changed without being
            // pure red.
            ++changed;
            red += target.At(x, y) == clRed;
            // Every changed pixel lies in the text's cell: 24 rows from the top, from x 40 on.
            EXPECT_TRUE(y >= 20 && y < 44 && x >= 40 && x < 40 + canvas.TextWidth("N\xC1KLAD")) << x << "," << y;
        }
    // Without a lower bound a canvas that drew nothing would pass the cell check.
    EXPECT_GT(red, 100);
    EXPECT_GE(changed, red);
    EXPECT_EQ(canvas.TextHeight("X"), 24);

    // A solid brush fills the text's cell behind the glyphs.
    TPixels solid(400, 60, ground);
    TCanvas solidCanvas(solid);
    solidCanvas.Brush.Color = clWhite;
    solidCanvas.Font.Height = 24;
    solidCanvas.TextOut(0, 0, "a");
    solidCanvas.Update();
    EXPECT_EQ(solid.At(0, 23), clWhite);
    EXPECT_EQ(solid.At(0, 24), ground);
}

TEST(Text, AGlyphCutByTheCanvasEdgeLooksAsTheSameGlyphDrawnWhole)
{
    // The first letter at x -7 is cut by the left edge; at x 3 it lies whole on
    // the canvas. Where both show it, the pixels must agree.
    const TColor ground = RGBColor(90, 160, 60);
    // whole is 10 pixels wider because its text starts 10 further right, so x + 10 stays inside it
    // for x up to 199.
    TPixels cut(200, 40, ground), whole(210, 40, ground);
    for (auto [target, x] : {std::pair{&cut, -7}, std::pair{&whole, 3}}) {
        TCanvas canvas(*target);
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Font.Color = RGBColor(200, 30, 120);
        canvas.Font.Height = 24;
        // The literal is split because A is a hexadecimal digit and would be taken into the escape
        // \x8E.
        canvas.TextOut(x, 5, "W\x8E" "A");
        canvas.Update();
    }
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(cut.At(x, y), whole.At(x + 10, y)) << x << "," << y;
            inked += cut.At(x, y) != ground;
        }
    EXPECT_GT(inked, 100);
}

// A form built in code, with two overlapping zones that count their clicks.
class ClickRules : public ::testing::Test {
protected:
    struct TCountingForm : public TForm {
        using TForm::TForm;
        int Lower = 0, Upper = 0;
        void LowerClick(TObject*) { ++Lower; }
        void UpperClick(TObject*) { ++Upper; }
        void Throwing(TObject*) { throw Exception("The zone broke"); }
    };

    // The order matters: the application first, since Application is used right after it, then the
    // form, its zones and Run. Run returns here, leaving the tests to send the events themselves.
    void SetUp() override
    {
        application_ = std::make_unique<TApplication>();
        Application->Initialize();
        Application->CreateForm(form_);
        form_->ClientWidth = form_->Width = 200;
        form_->ClientHeight = form_->Height = 100;
        // Zones lie over one another in creation order, the later on top. This one covers 10 to 59
        // both ways and the next 40 to 89, so they share 40 to 59.
        auto* lower = new TImage(form_);
        lower->Left = 10, lower->Top = 10, lower->Width = 50, lower->Height = 50;
        lower->OnClick = MakeNotifyEvent(form_, &TCountingForm::LowerClick);
        auto* upper = new TImage(form_);
        upper->Left = 40, upper->Top = 40, upper->Width = 50, upper->Height = 50;
        upper->OnClick = MakeNotifyEvent(form_, &TCountingForm::UpperClick);
        throwing_ = new TImage(form_);
        throwing_->Left = 150, throwing_->Top = 0, throwing_->Width = 50, throwing_->Height = 50;
        throwing_->OnClick = MakeNotifyEvent(form_, &TCountingForm::Throwing);
        Application->Run();
    }

    std::unique_ptr<TApplication> application_;
    TCountingForm* form_ = nullptr;
    TImage* throwing_ = nullptr;
};

TEST_F(ClickRules, PressAndReleaseInTheSameZoneClickTheTopmost)
{
    // Lower and Upper are the click counts expected after one press and release. The release point
    // is tested against the pressed zone alone, not against the topmost zone there, which is why
    // 59, 59 still clicks the lower one.
    struct Case {
        int PressX, PressY, ReleaseX, ReleaseY, Lower, Upper;
    } cases[] = {
        {20, 20, 25, 25, 1, 0}, // the lower zone alone
        {45, 45, 45, 45, 0, 1}, // the shared area: the later zone wins
        {80, 80, 89, 89, 0, 1}, // the upper zone alone, up to its last pixel
        {20, 20, 80, 80, 0, 0}, // pressed in one zone, released in another
        {80, 80, 20, 20, 0, 0},
        {20, 20, 150, 95, 0, 0}, // released outside every zone
        {100, 5, 20, 20, 0, 0},  // pressed where no zone lies
        {20, 20, 59, 59, 1, 0},  // released in the shared area, still inside the pressed zone
    };
    for (const Case& c : cases) {
        form_->Lower = form_->Upper = 0;
        Headless().Press(c.PressX, c.PressY);
        // The mouse is captured by a press even where no zone lies, and each release lets it go.
        EXPECT_TRUE(Headless().Captured());
        Headless().Release(c.ReleaseX, c.ReleaseY);
        EXPECT_FALSE(Headless().Captured());
        EXPECT_EQ(form_->Lower, c.Lower) << c.PressX << "," << c.PressY << " -> " << c.ReleaseX << "," << c.ReleaseY;
        EXPECT_EQ(form_->Upper, c.Upper) << c.PressX << "," << c.PressY << " -> " << c.ReleaseX << "," << c.ReleaseY;
    }
}

TEST_F(ClickRules, ADoubleClickCountsOnceAndOtherButtonsNotAtAll)
{
    Headless().DoubleClick(20, 20);
    EXPECT_EQ(form_->Lower, 1);
    Headless().Press(20, 20, false, TMouseButton::Right);
    Headless().Release(20, 20, TMouseButton::Right);
    EXPECT_EQ(form_->Lower, 1);
    Headless().Click(20, 20);
    EXPECT_EQ(form_->Lower, 2);
}

TEST_F(ClickRules, AnErrorInAHandlerIsReportedAndTheLoopGoesOn)
{
    Headless().Click(160, 10);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Title, "Zarno");
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "The zone broke.");
    Headless().Click(20, 20);
    EXPECT_EQ(form_->Lower, 1);
}

TEST_F(ClickRules, KeysReachOnKeyDownWithTheirModifiersAndRepeatFlagAndAnErrorThereIsReported)
{
    struct Seen {
        int Key;
        TShiftState Shift;
        bool Repeat;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> keys;
    // The handler keeps a reference to keys, a local, so keys must be sent only while this test's
    // body runs.
    form_->OnKeyDown = TKeyEvent{[&keys](TObject*, int key, TShiftState shift, bool repeat) {
                                     // Throws before recording, so F1 is missing from the expected
                                     // list.
                                     if (key == Vk::F1)
                                         throw Exception("The key broke");
                                     keys.push_back({key, shift, repeat});
                                 },
                                 nullptr, {}};
    Headless().Key('2');
    Headless().Key('2', true);
    Headless().Key(Vk::F1);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "The key broke.");
    EXPECT_EQ(Headless().MessageBoxes()[0].Kind, TMessageKind::Error);
    Headless().Key(Vk::Space);
    Headless().Chord('Z', ssCtrl);
    Headless().Chord('Z', ssCtrl | ssShift, true);
    const std::vector<Seen> expected = {{'2', 0, false},
                                        {'2', 0, true},
                                        {Vk::Space, 0, false},
                                        {'Z', ssCtrl, false},
                                        {'Z', ssCtrl | ssShift, true}};
    EXPECT_TRUE(keys == expected);
    // Clicks go on as before.
    Headless().Click(20, 20);
    EXPECT_EQ(form_->Lower, 1);
}

// A form built and driven by itself, with no application in the process:
// its clicks and keys run their handlers, what a handler throws reaches the
// caller (the loop is what guards them), and its timers run on what holds it.
TEST(FormAlone, ClicksKeysAndTimersNeedNoApplication)
{
    ASSERT_EQ(Application, nullptr);
    // What holds the form hands it a list of timers to run, as the loop does.
    struct THost : public TComponent {
        THost() : TComponent(nullptr) { ShareTimers(&List); }
        TTimerList List;
    } host;
    auto* form = new TForm(&host);
    form->ClientWidth = form->Width = 100;
    form->ClientHeight = form->Height = 100;
    auto* zone = new TImage(form);
    zone->Width = zone->Height = 50;
    int clicks = 0;
    std::vector<int> keys;
    zone->OnClick = TNotifyEvent{[&clicks](TObject*) { ++clicks; }, &clicks, {}};
    form->OnKeyDown = TKeyEvent{[&keys](TObject*, int key, TShiftState, bool) { keys.push_back(key); }, &keys, {}};
    const TEvent press{TEventKind::MouseDown, 10, 10}, release{TEventKind::MouseUp, 10, 10};
    form->MouseDown(press);
    form->MouseUp(release);
    form->KeyDown({TEventKind::KeyDown, 0, 0, TMouseButton::Left, false, 0, 'N'});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(keys, std::vector<int>{'N'});
    zone->OnClick = TNotifyEvent{[](TObject*) { throw Exception("The zone broke"); }, form, {}};
    form->MouseDown(press);
    EXPECT_THROW(form->MouseUp(release), Exception);

    // A timer joins what holds its form, counts from the time of the step it is started in, and leaves when destroyed.
    auto* timer = new TTimer(form);
    EXPECT_EQ(timer->List(), &host.List);
    EXPECT_EQ(host.List.Timers, std::vector<TTimer*>{timer});
    host.List.SteppingAt = 1000;
    timer->SetInterval(40);
    timer->SetOnTimer(TNotifyEvent{[&clicks](TObject*) { ++clicks; }, &clicks, {}});
    EXPECT_EQ(timer->DeadlineUs(), std::optional<std::int64_t>(41000));
    timer->Fire(41000);
    EXPECT_EQ(clicks, 2);
    delete timer;
    EXPECT_TRUE(host.List.Timers.empty());
    // Outside anything that runs timers, a timer never fires.
    TForm loose(nullptr);
    TTimer* idle = new TTimer(&loose);
    idle->SetOnTimer(TNotifyEvent{[&clicks](TObject*) { ++clicks; }, &clicks, {}});
    EXPECT_EQ(idle->List(), nullptr);
    EXPECT_FALSE(idle->DeadlineUs().has_value());
    EXPECT_FALSE(idle->Waiting());
}

TEST(OneApplication, ASecondOneWhileTheFirstLivesIsAnError)
{
    {
        TApplication first;
        EXPECT_THROW(TApplication second, EInvalidOperation);
        EXPECT_EQ(Application, &first) << "the first one stays the application";
    }
    EXPECT_EQ(Application, nullptr);
    TApplication again; // once the first is gone, another may be made
    EXPECT_EQ(Application, &again);
}

TEST(ErrorReport, AFullStopIsAddedOnlyWhereTheTextLacksOne)
{
    TApplication application;
    Application->Initialize();
    // The rule looks for a full stop alone: an exclamation mark doesn't count, and an empty text
    // becomes a lone stop.
    struct Case {
        const char* Text;
        const char* Shown;
    } cases[] = {{"Resource vlk not found", "Resource vlk not found."}, {"Done.", "Done."}, {"", "."},
                 {"Wait!", "Wait!."}};
    for (const Case& c : cases)
        Application->ShowException(Exception(c.Text));
    ASSERT_EQ(Headless().MessageBoxes().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Headless().MessageBoxes()[i].Text, cases[i].Shown);
}

TEST_F(ClickRules, TheWindowIsPresentedOnceAfterEachEventThatChangedIt)
{
    auto* image = new TImage(form_);
    image->Width = 10;
    image->Height = 10;
    image->OnClick = TNotifyEvent{[image](TObject*) {
                                      image->Canvas()->TextOut(0, 0, "ab");
                                      image->Canvas()->TextOut(0, 2, "cd");
                                  },
                                  nullptr, {}};
    // Covers 100 to 109 by 60 to 69, clear of the other zones, so the click at 105, 65 reaches
    // this image.
    image->Left = 100;
    image->Top = 60;
    const int before = Headless().PresentCount();
    Headless().Click(20, 20); // counts a click, draws nothing
    EXPECT_EQ(Headless().PresentCount(), before);
    Headless().Click(105, 65); // two drawing operations, one present
    EXPECT_EQ(Headless().PresentCount(), before + 1);
}

// The desktop as Windows reports it (the virtual screen) is the bounding box of
// the screens, with the main one at (0, 0): a screen left of or above it puts
// the desktop's corner at negative coordinates.
TEST(Placement, ACentredWindowLiesOnTheScreensWhereverTheyStand)
{
    // Expected is the desktop's corner plus half of the spare room. With a second screen on the
    // left the desktop is 3840 wide from -1920, so X is -1920 + (3840 - 640) / 2 = -320. When
    // there is no spare room, as with 1400 in 1280, the corner itself is used.
    struct Layout {
        const char* Name;
        std::vector<TScreenRect> Screens;
        int Width, Height; // the window's outer size
        TScreenPoint Expected;
    } layouts[] = {
        {"one screen", {{0, 0, 1024, 768}}, 640, 506, {192, 131}},
        {"a second screen on the left", {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}}, 640, 506, {-320, 287}},
        {"a smaller one left and lower", {{0, 0, 1920, 1080}, {-1280, 200, 1280, 1024}}, 640, 506, {0, 359}},
        {"a second screen above", {{0, 0, 1920, 1080}, {320, -1024, 1280, 1024}}, 640, 506, {640, -225}},
        {"a portrait screen on the left, higher", {{0, 0, 1920, 1080}, {-1080, -420, 1080, 1920}}, 640, 506,
         {100, 287}},
        {"three screens in a row", {{-1920, 0, 1920, 1080}, {0, 0, 2560, 1440}, {2560, 0, 1920, 1080}}, 640, 506,
         {960, 467}},
        {"a window larger than the desktop keeps to its corner", {{0, 0, 640, 480}, {-640, 0, 640, 480}}, 1400,
         600, {-640, 0}},
    };
    for (const Layout& l : layouts) {
        TScreenRect desktop = l.Screens.front();
        for (const TScreenRect& s : l.Screens) {
            // The far edges are worked out before Left and Top move, since they depend on the old
            // corner. For a screen at -1920 beside one at 0, right is 1920 and the width becomes
            // 3840; moving Left first would give a right edge of 0.
            const int right = std::max(desktop.Left + desktop.Width, s.Left + s.Width);
            const int bottom = std::max(desktop.Top + desktop.Height, s.Top + s.Height);
            desktop.Left = std::min(desktop.Left, s.Left);
            desktop.Top = std::min(desktop.Top, s.Top);
            desktop.Width = right - desktop.Left;
            desktop.Height = bottom - desktop.Top;
        }
        const TScreenPoint at = CentredOnDesktop(desktop, l.Width, l.Height);
        EXPECT_EQ(at.X, l.Expected.X) << l.Name;
        EXPECT_EQ(at.Y, l.Expected.Y) << l.Name;
        if (l.Width > desktop.Width || l.Height > desktop.Height)
            continue;
        // Every pixel of a window that fits lies on one of the screens.
        int off = 0;
        // The box can hold areas that no screen covers, such as the 200 rows above the lower left
        // screen, so lying inside it is not enough.
        for (int y = at.Y; y < at.Y + l.Height; ++y)
            for (int x = at.X; x < at.X + l.Width; ++x)
                off += std::none_of(l.Screens.begin(), l.Screens.end(), [x, y](const TScreenRect& s) {
                    return x >= s.Left && x < s.Left + s.Width && y >= s.Top && y < s.Top + s.Height;
                });
        EXPECT_EQ(off, 0) << l.Name << ": pixels of the window on no screen";
    }
}
