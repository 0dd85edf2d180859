#include "client/services/TSingleBMPSourceItem.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "client/services/CommonUtils.h"
#include "client/services/TLogger.h"
#include "platform/core/TextCodec.h"
#include "records/MoveText.h"

namespace client {

namespace {

constexpr char kSkinSeparator = '`';
constexpr const char* kLogTag = "BaseDataStructure";

void logSkinProblem(const void* item, const std::string& text)
{
    TLogger::GetInstance()->d(kLogTag, item, text);
}

// The picture in the package entry name, or nothing when the entry is missing or is no picture we can
// read within the bitmap size limit.
std::optional<platform::gui::Bitmap> pictureFrom(records::tZipRecord& package, const std::string& name)
{
    platform::MemoryStream bytes;
    if (name.empty() || !package.LoadFileFromPackage(name, bytes))
        return std::nullopt;
    const auto span = bytes.bytes();
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(span.data()),
                                              static_cast<qsizetype>(span.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > platform::gui::kMaxBitmapSide || size.height() > platform::gui::kMaxBitmapSide))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return platform::gui::Bitmap(std::move(image));
}

// The next field as a whole number; 0 (with a log line) when it is not one.
std::int32_t numberField(std::string& rest, const std::string& key, const void* item)
{
    std::string field;
    NextToken(rest, kSkinSeparator, field);
    try {
        return records::parseDecimal(field);
    } catch (const std::exception& e) {
        logSkinProblem(item, "skin setting " + key + ": " + e.what());
        return 0;
    }
}

bool sameKey(const std::string& a, const char* b)
{
    return !CaseInsensitiveLess{}(a, b) && !CaseInsensitiveLess{}(b, a);
}

}  // namespace

void TSingleBMPSourceItem::ReadConfig(records::tZipRecord& srcRecord, const std::string& fileName)
{
    FSourceRecord = &srcRecord;
    platform::MemoryStream entry;
    if (!srcRecord.LoadFileFromPackage(fileName, entry))
        return;
    const std::string text = platform::decodeTextFile(entry.toString());
    for (const std::string_view line : platform::splitLines(text)) {
        std::string rest(line);
        std::string key;
        NextToken(rest, kSkinSeparator, key);
        if (key.empty())
            continue;
        if (key == "titleangle") {
            FTitleAngle = numberField(rest, key, this);
        } else if (key == "needsubmit") {
            std::string field;
            NextToken(rest, kSkinSeparator, field);
            FNeedSubmit = field != "0";
        } else if (key == "titlecolor") {
            FTitleColorPos = numberField(rest, key, this);
        } else {
            loadPictureSetting(key, std::move(rest));
        }
    }
}

void TSingleBMPSourceItem::loadPictureSetting(const std::string& key, std::string rest)
{
    try {
        if (key == "animation") {
            loadAnimation(std::move(rest));
            return;
        }
        const std::string name(TrimText(rest));
        if (auto picture = pictureFrom(*FSourceRecord, name))
            FSourceManager[key] = std::make_unique<platform::gui::Bitmap>(std::move(*picture));
    } catch (const std::exception& e) {
        logSkinProblem(this, "skin setting " + key + ": " + e.what());
    }
}

void TSingleBMPSourceItem::loadAnimation(std::string rest)
{
    struct Pair {
        std::string entry;
        std::int32_t frames = 0;
    };
    // The count is taken only as far as whole pairs follow it, so a damaged line never promises strips
    // that are not there.
    const std::int32_t count = std::clamp(numberField(rest, "animation", this), 0, kMaxAnimationStrips);
    std::vector<Pair> pairs;
    while (static_cast<std::int32_t>(pairs.size()) < count && !rest.empty()) {
        Pair pair;
        NextToken(rest, kSkinSeparator, pair.entry);
        std::string frames;
        NextToken(rest, kSkinSeparator, frames);
        try {
            pair.frames = std::max(records::parseDecimal(frames), 0);
        } catch (const std::exception& e) {
            logSkinProblem(this, std::string("skin setting animation: ") + e.what());
            break;
        }
        pairs.push_back(std::move(pair));
    }

    FAnimationArray.clear();
    FAnimationArray.resize(pairs.size());
    FAnimationCount = static_cast<std::int32_t>(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (auto picture = pictureFrom(*FSourceRecord, pairs[i].entry)) {
            FAnimationArray[i].AnimationBitmap = std::move(*picture);
            FAnimationArray[i].AnimationCount = pairs[i].frames;
        }
    }
}

const platform::gui::Bitmap* TSingleBMPSourceItem::GetBitmapByName(const std::string& name, int /*index*/) const
{
    if (sameKey(name, "animation"))
        return nullptr;
    const auto found = FSourceManager.find(name);
    return found == FSourceManager.end() ? nullptr : found->second.get();
}

const TSingleAnimationBmp* TSingleBMPSourceItem::GetAnimationBitmpItem(const std::string& name, int index) const
{
    if (!sameKey(name, "animation") || index < 0 || index >= static_cast<int>(FAnimationArray.size()))
        return nullptr;
    return &FAnimationArray[static_cast<std::size_t>(index)];
}

}  // namespace client
