#include "client/browser/TSingleClassLesson.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <filesystem>
#include <system_error>

#include "client/services/CommonUtils.h"
#include "platform/core/Stream.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/ErrorReport.h"

namespace client {
namespace {

constexpr std::size_t kMaxAnimationInflated = std::size_t{64} << 20;

QImage imageOf(const platform::MemoryStream& stream)
{
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(stream.data()), static_cast<int>(stream.size()));
    return image;
}

}  // namespace

TSingleClassLesson::TSingleClassLesson(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    FGBAniTimer.setInterval(kFrameMilliseconds);
    QObject::connect(&FGBAniTimer, &QTimer::timeout, this,
                     [this] { platform::gui::runGuarded("TSingleClassLesson.NextBackgroundFrame", [this] { NextBackgroundFrame(); }); });
}

TSingleClassLesson::~TSingleClassLesson() = default;

void TSingleClassLesson::SetClassData(const TClassIconItem* item)
{
    if (item == nullptr) {
        FClassData.reset();
        return;
    }
    auto copy = std::make_unique<TClassIconItem>();
    item->AssignTo(*copy);
    FClassData = std::move(copy);
}

void TSingleClassLesson::SetBackGroundImagePath(const std::string& path)
{
    FBackGroundImagePath = path;
    FGBAniTimer.stop();
    FAniList.clear();
    FAniRecord.Clear();
    FPicture = QImage();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size <= static_cast<std::uintmax_t>(kMaxPictureFile)) {
        if (FAniCount < 2)
            FPicture = QImage(QString::fromStdString(path));
        else if (LoadAnimation(path))
            FGBAniTimer.start();
    }
    update();
}

bool TSingleClassLesson::LoadAnimation(const std::string& path)
{
    try {
        const platform::ByteBuffer bytes = platform::readWholeFile(path);
        FAniRecord.loadFromBytes(bytes.span(), path, kMaxAnimationInflated, 1);
        platform::MemoryStream index;
        if (!FAniRecord.LoadFileFromPackage("index.txt", index))
            return false;
        const std::string text = platform::decodeTextFile(index.toString());
        std::size_t start = 0;
        while (start < text.size() && FAniList.size() < kMaxFrames) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            const std::string_view name = TrimText(std::string_view(text).substr(start, end - start));
            if (!name.empty())
                FAniList.emplace_back(name);
            start = end + 1;
        }
        FAniCount = static_cast<std::int32_t>(FAniList.size());
        FCurrentBGAniIndex = 0;
        return !FAniList.empty() && LoadFrame(0);
    } catch (const std::exception&) {
        FAniList.clear();
        FAniRecord.Clear();
        return false;
    }
}

bool TSingleClassLesson::LoadFrame(std::size_t index)
{
    if (index >= FAniList.size())
        return false;
    platform::MemoryStream frame;
    if (!FAniRecord.LoadFileFromPackage(FAniList[index], frame))
        return false;
    QImage image = imageOf(frame);
    if (image.isNull())
        return false;
    FPicture = std::move(image);
    update();
    return true;
}

void TSingleClassLesson::NextBackgroundFrame()
{
    if (FAniList.size() < 2)
        return;
    FCurrentBGAniIndex = (FCurrentBGAniIndex + 1) % static_cast<int>(FAniList.size());
    LoadFrame(static_cast<std::size_t>(FCurrentBGAniIndex));
}

void TSingleClassLesson::Recovery()
{
    if (FIsSelected) {
        FIsSelected = false;
        ZoomResetControl(this);
    }
    if (FAniCount > 1)
        FGBAniTimer.stop();
}

void TSingleClassLesson::Place(const QRect& home)
{
    // A zoom under way would end around the old place, and the way back would lead there.
    ZoomResetControl(this);
    setGeometry(home);
    if (FIsSelected)
        ZoomInControl(this);
}

bool TSingleClassLesson::Zooming() const
{
    return ZoomRunning(this);
}

std::string TSingleClassLesson::LessonMessage() const
{
    if (!FClassData)
        return {};
    return "Lesson " + FClassData->ClassId + " " + FClassData->ParentId + " " + std::to_string(FClassData->ChildrenCount) +
           " " + FClassData->ClassName;
}

void TSingleClassLesson::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!FPicture.isNull()) {
        painter.drawImage(QRectF(rect()), FPicture);
        return;
    }
    // No picture yet: a plain card with the name, so the class can still be found and opened.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
    painter.fillPath(card, QColor(0xF4, 0xE3, 0xC1));
    painter.setPen(QPen(QColor(0xB0, 0x7A, 0x35), 3));
    painter.drawPath(card);
    if (FClassData) {
        painter.setPen(QColor(0x5A, 0x35, 0x10));
        QFont font = painter.font();
        font.setPixelSize(std::max(10, height() / 9));
        painter.setFont(font);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(FClassData->ClassName));
    }
}

void TSingleClassLesson::enterEvent(QEnterEvent*)
{
    if (FIsSelected)
        return;
    FIsSelected = true;
    ZoomInControl(this);
    raise();
    SendOut(this, "select");
}

void TSingleClassLesson::leaveEvent(QEvent*)
{
    if (!FIsSelected)
        return;
    FIsSelected = false;
    ZoomOutControl(this);
}

void TSingleClassLesson::mousePressEvent(QMouseEvent* event)
{
    FPressed = event->button() == Qt::LeftButton;
}

void TSingleClassLesson::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click && FClassData) {
        // The handler may hide this tile and drop its class: the message goes out with a copy.
        TClassIconItem sender;
        FClassData->AssignTo(sender);
        SendOut(&sender, LessonMessage());
    }
}

void TSingleClassLesson::SendOut(TObject* sender, const std::string& msg)
{
    auto handler = OnSendOut;
    platform::gui::runGuarded("TSingleClassLesson.BackgroundClick", [&] {
        if (handler) {
            std::string text = msg;
            handler(sender, text);
        }
    });
}

}  // namespace client
