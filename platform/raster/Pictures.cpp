// The named pictures: decoded once per run (the picture cache), and drawn
// at a scale from the one painted for it, or from the nearest factor's enlarged.
#include "platform/raster/Pictures.h"

#include "platform/raster/Bmp.h"
#include "platform/raster/Png.h"
#include "platform/Resources.h"
#include "platform/System.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

TPictureData::TPictureData(TPixels pixels, std::string name, int scale)
    : pixels_(std::move(pixels)), transparentColor_(TransparentColorOf(pixels_)), width_(pixels_.Width()),
      height_(pixels_.Height()), name_(std::move(name)), scale_(std::max(scale, 1))
{
}

TPictureData::TPictureData(int width, int height, std::function<TPixels()> decode, std::string name)
    : transparentColor_(clWhite), decode_(std::move(decode)), width_(width), height_(height), name_(std::move(name)),
      scale_(1)
{
}

void TPictureData::Decode() const
{
    TPixels pixels = decode_();
    if (pixels.Width() != width_ || pixels.Height() != height_)
        throw EInvalidGraphic("Picture " + name_ + " changed its size while decoded");
    pixels_ = std::move(pixels);
    transparentColor_ = TransparentColorOf(pixels_);
    decode_ = nullptr;
}

namespace {

// The named pictures drawn at some scale without their painted version (it
// was missing, or still on its way), which may come in later.
std::set<const TPictureData*>& WithoutPainted()
{
    // Never destroyed: pictures held by other statics leave it at the program's end.
    static auto* pictures = new std::set<const TPictureData*>;
    return *pictures;
}

} // namespace

TPictureData::~TPictureData()
{
    WithoutPainted().erase(this);
}

std::string PaintedName(const std::string& name, int scale)
{
    return name + "@" + std::to_string(scale) + "X";
}

namespace {

std::set<std::string, std::less<>>& OnTheirWay()
{
    static std::set<std::string, std::less<>> names;
    return names;
}

// The picture resource `name` painted for `scale`, decoded; none when the
// program has none, or has one that cannot be used (`fault` says what is
// wrong with it): that one is drawn as if it were missing.
std::unique_ptr<const TPictureData> PaintedFor(const TPictureData& picture, const std::string& name, int scale,
                                               std::string& fault)
{
    const int w = picture.Width() * scale;
    const int h = picture.Height() * scale;
    const std::string what = name + " for the density factor " + std::to_string(scale);
    try {
        // Decoded already (by the browser): its raster becomes the picture's.
        if (auto decoded = TakeResourcePixels(name)) {
            CheckPictureSize(*decoded, what, w, h);
            return std::make_unique<const TPictureData>(std::move(*decoded), std::string(), scale);
        }
        const auto bytes = FindResourceData(name, TResourceType::RCData);
        if (!bytes)
            return nullptr;
        TPixels pixels = DecodePng(*bytes, what, w, h);
        ForgetResourceData(*bytes);
        return std::make_unique<const TPictureData>(std::move(pixels), std::string(), scale);
    } catch (const EInvalidGraphic& error) {
        fault = std::string(error.what()) + "; a smaller picture is shown enlarged instead";
        return nullptr;
    }
}

} // namespace

const TPictureData& TPictureData::AtScale(int scale) const
{
    if (scale == scale_ || scale < 1)
        return *this;
    auto found = scaled_.find(scale);
    if (found != scaled_.end())
        return *found->second;
    std::unique_ptr<const TPictureData> made;
    bool pending = false;
    if (scale_ == 1 && !name_.empty()) {
        // The painted version for the scale, or for the largest factor of it that has one.
        for (int f = scale; f >= 2 && !made; --f) {
            if (scale % f != 0)
                continue;
            const std::string painted = PaintedName(name_, f);
            if (f == scale) {
                // A painted picture that was refused is not read (nor reported) again.
                std::string fault;
                if (!refused_.contains(f))
                    made = PaintedFor(*this, painted, f, fault);
                if (!fault.empty()) {
                    refused_.insert(f);
                    faults_.push_back(std::move(fault));
                }
            } else if (HasResourcePixels(painted) || FindResourceData(painted, TResourceType::RCData)) {
                made = std::make_unique<const TPictureData>(Rescaled(AtScale(f).Pixels(), f, scale), std::string(),
                                                            scale);
            }
            pending = pending || (!made && OnTheirWay().contains(painted));
        }
    }
    if (!made && pending) {
        // Drawn from the smaller picture for now, but not kept: the next
        // draw looks again, and takes the painted one once it has come.
        auto& standIn = provisional_[scale];
        WithoutPainted().insert(this);
        if (!standIn)
            standIn = std::make_unique<const TPictureData>(Rescaled(Pixels(), scale_, scale), std::string(), scale);
        return *standIn;
    }
    if (!made) {
        made = std::make_unique<const TPictureData>(Rescaled(Pixels(), scale_, scale), std::string(), scale);
        if (scale_ == 1 && !name_.empty() && !refused_.contains(scale)) {
            missing_.insert(scale);
            WithoutPainted().insert(this);
        }
    }
    return *scaled_.emplace(scale, std::move(made)).first->second;
}

void TPictureData::RetryMissingPainted() const
{
    for (int scale : missing_) {
        if (auto found = scaled_.find(scale); found != scaled_.end()) {
            retired_.push_back(std::move(found->second));
            scaled_.erase(found);
        }
    }
    missing_.clear();
}

namespace {

std::map<std::string, std::shared_ptr<const TPictureData>, std::less<>>& PictureCache()
{
    static std::map<std::string, std::shared_ptr<const TPictureData>, std::less<>> cache;
    return cache;
}

} // namespace

std::shared_ptr<const TPictureData> PendingPicture(std::string_view name, TResourceType type, std::pair<int, int> size)
{
    // A file that comes later, before it is first drawn: read then.
    return std::make_shared<const TPictureData>(
        size.first, size.second,
        [what = std::string(name), type, size] {
            // Decoded already (by the browser): its raster becomes the picture's.
            if (auto decoded = TakeResourcePixels(what)) {
                CheckPictureSize(*decoded, what, size.first, size.second);
                return std::move(*decoded);
            }
            const auto bytes = LoadResourceData(what, type);
            TPixels pixels = DecodePicture(bytes, what);
            ForgetResourceData(bytes);
            CheckPictureSize(pixels, what, size.first, size.second);
            return pixels;
        },
        UpperCaseName(name));
}

std::shared_ptr<const TPictureData> LoadPicture(std::string_view name)
{
    auto& cache = PictureCache();
    const std::string key = UpperCaseName(name);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    if (!FindResourceData(name, TResourceType::Bitmap)) {
        if (const auto size = FindPictureSize(name)) {
            auto data = PendingPicture(name, TResourceType::Bitmap, *size);
            cache.emplace(key, data);
            return data;
        }
    }
    const auto bytes = LoadResourceData(name, TResourceType::Bitmap);
    // Checked now, decoded when first drawn at its own scale (or never, on a
    // dense screen with a painted version), once for the whole run.
    const TBmpSize size = InspectPicture(bytes, name);
    auto data = std::make_shared<const TPictureData>(
        size.Width, size.Height,
        [bytes, what = std::string(name)] {
            TPixels pixels = DecodePicture(bytes, what);
            // The file's bytes are not needed again.
            ForgetResourceData(bytes);
            return pixels;
        },
        key);
    ForgetResourceData(bytes);
    cache.emplace(key, data);
    return data;
}

void TPictureData::KeepOnlyScale(int scale) const
{
    for (auto it = scaled_.begin(); it != scaled_.end();)
        it = it->first == scale ? std::next(it) : scaled_.erase(it);
    retired_.clear();
}

void KeepPicturesOnlyAtScale(int scale)
{
    for (const auto& [name, picture] : PictureCache())
        picture->KeepOnlyScale(scale);
}

void ClearPictureCache()
{
    PictureCache().clear();
}

bool RetryMissingPaintedPictures()
{
    // Those whose painted version was on its way look again at every draw by themselves.
    auto& pictures = WithoutPainted();
    if (pictures.empty())
        return false;
    for (const TPictureData* picture : pictures)
        picture->RetryMissingPainted();
    pictures.clear();
    return true;
}

void SetPendingPaintedPictures(std::vector<std::string> names)
{
    auto& onTheirWay = OnTheirWay();
    onTheirWay.clear();
    for (std::string& name : names)
        onTheirWay.insert(UpperCaseName(name));
}
