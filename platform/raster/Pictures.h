// The pictures: a decoded picture with its versions for the scales it is
// drawn at (TPictureData), and the program's named pictures, decoded once and
// looked up per factor (defined in Pictures.cpp).
#pragma once

#include "platform/raster/PixelKernels.h"
#include "platform/raster/Pixels.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TResourceType;

// A decoded picture, shared read-only by every bitmap filled from it. Its
// opaque runs are worked out the first time it is drawn transparent, so such
// a draw copies whole runs instead of testing every pixel; a picture only
// ever drawn opaque (the background) carries none.
//
// A picture is painted for a number of screen pixels per canvas pixel, its
// scale (1 for the named pictures). On a canvas of another scale it is drawn
// from its version for that scale: for a named picture the resource painted
// for it (NAME@2X for 2), decoded the first time it is asked for; where there
// is none, the version for the largest factor that divides the scale, its
// pixels duplicated. A painted picture that cannot be used (it does not
// decode, or is not exactly its scale times the picture's size) counts as
// none, decided once per picture and scale.
// The resource name of the named picture painted for a scale: POZADIE@2X.
std::string PaintedName(const std::string& name, int scale);

class TPictureData {
public:
    explicit TPictureData(TPixels pixels, std::string name = {}, int scale = 1);
    // A picture of `width` x `height` pixels decoded by `decode` when its
    // pixels are first asked for, which must not fail: on a dense screen a
    // named picture is drawn from its painted version, and its own pixels are
    // never needed.
    TPictureData(int width, int height, std::function<TPixels()> decode, std::string name);
    ~TPictureData();

    const TPixels& Pixels() const
    {
        if (decode_)
            Decode();
        return pixels_;
    }
    // Whether its pixels were decoded yet.
    bool Decoded() const { return !decode_; }
    // The size in pixels at its own scale, known without decoding.
    int Width() const { return width_; }
    int Height() const { return height_; }
    TColor TransparentColor() const
    {
        Pixels();
        return transparentColor_;
    }
    // The resource the picture was decoded from, in upper case; empty for none.
    const std::string& Name() const { return name_; }
    int Scale() const { return scale_; }
    // The same picture at `scale` screen pixels per canvas pixel; this one at its own scale.
    const TPictureData& AtScale(int scale) const;
    // Drawn at a scale whose painted picture was missing, from the smaller
    // one: forgets that, so the next AtScale looks for the painted one again.
    void RetryMissingPainted() const;
    // Lets go of its versions for every other scale than `scale` (a draw
    // asks again for one it needs, from the resource it was made from).
    void KeepOnlyScale(int scale) const;
    // What was wrong with the pictures painted for a scale that were found
    // unusable since last asked (each is found once, when first needed, and
    // drawn as if missing); asking empties the list. Whoever draws the
    // picture hands them on, up to the loop that reports them.
    std::vector<std::string> TakeFaults() const { return std::exchange(faults_, {}); }

    // Copies the opaque pixels of row y between columns x0 and x1 to `dst`, which receives column x0.
    void CopyOpaque(int y, int x0, int x1, TColor* dst) const
    {
        if (!runs_)
            runs_ = std::make_unique<const TOpaqueRuns>(Pixels(), TransparentColor());
        runs_->CopyRow(y, x0, x1, dst);
    }

private:
    void Decode() const;

    // Decoded on first use when made with a decoder.
    mutable TPixels pixels_;
    mutable TColor transparentColor_;
    mutable std::function<TPixels()> decode_;
    int width_;
    int height_;
    std::string name_;
    int scale_;
    // Made on first use; the decoded picture itself never changes.
    mutable std::unique_ptr<const TOpaqueRuns> runs_;
    mutable std::map<int, std::unique_ptr<const TPictureData>> scaled_;
    // Stand-ins for a scale whose painted picture may still come; kept for
    // as long as the picture lives, as a draw may still hold one.
    mutable std::map<int, std::unique_ptr<const TPictureData>> provisional_;
    // The factors whose painted picture cannot be used: drawn as if missing.
    mutable std::set<int> refused_;
    // The scales drawn from the smaller picture because their painted one was
    // missing, and those stand-ins once forgotten (a draw may still hold one).
    mutable std::set<int> missing_;
    mutable std::vector<std::unique_ptr<const TPictureData>> retired_;
    // What was wrong with them, until taken.
    mutable std::vector<std::string> faults_;
};

// The picture cache behind LoadFromResourceName: decoded on first use. Cleared
// only by tests that swap resource sets.
std::shared_ptr<const TPictureData> LoadPicture(std::string_view name);
// A named picture of the given size whose file the resource step hands over
// later (FindPictureSize), before it is first drawn: taken then, decoded
// already where the resource step holds its raster, else from its file.
std::shared_ptr<const TPictureData> PendingPicture(std::string_view name, TResourceType type, std::pair<int, int> size);
void ClearPictureCache();
// Lets every named picture go of its versions for scales other than `scale`,
// before anything is drawn at that scale: a change of factor holds at most
// the pictures of the larger factor at any time, never both.
void KeepPicturesOnlyAtScale(int scale);
// Painted pictures that were missing when drawn are looked for again at their
// next draw (the page's came later); whether any picture was drawn without one.
bool RetryMissingPaintedPictures();

// The painted pictures still on their way (a page's files for its factor,
// which the backend tells with the density): what is drawn in their place is
// not kept, so that each is used once it has come. Handed over with each
// density the loop follows; none until then.
void SetPendingPaintedPictures(std::vector<std::string> names);
