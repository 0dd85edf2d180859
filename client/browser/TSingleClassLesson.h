#pragma once
// One tile of the catalogue: the picture of a class or folder, enlarged under the pointer. A still
// picture is a PNG; an animated one is a chapter package whose "index.txt" lists its frames, shown one
// every 300 ms. A click reports "Lesson " + class id + " " + folder id + " " + children + " " + name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "client/services/BaseDataStructure.h"
#include "records/zipPackage.h"

namespace client {

class TSingleClassLesson : public QWidget, public TObject {
public:
    static constexpr int kFrameMilliseconds = 300;
    // Largest picture file read and the most frames an animation shows.
    static constexpr std::int64_t kMaxPictureFile = std::int64_t{8} << 20;
    static constexpr std::size_t kMaxFrames = 1000;

    explicit TSingleClassLesson(QWidget* parent);
    ~TSingleClassLesson() override;

    // "select" (Sender the tile) when the pointer enters; the "Lesson" message (Sender the class) on a click.
    TNotifyClick OnSendOut;

    // The class shown (a copy); none while hidden.
    const TClassIconItem* ClassData() const { return FClassData.get(); }
    void SetClassData(const TClassIconItem* item);
    std::int32_t AnimationCount() const { return FAniCount; }
    void SetAnimationCount(std::int32_t value) { FAniCount = value; }
    const std::string& BackGroundImagePath() const { return FBackGroundImagePath; }
    // Loads the picture of path: a still picture when AnimationCount is below 2, else an animation. A
    // missing or unusable file leaves the tile without picture (never another class's picture).
    void SetBackGroundImagePath(const std::string& path);

    // Unselects at once, without the zoom, and stops the animation.
    void Recovery();
    // Puts the tile at its place on the page. A tile enlarged under the pointer stays enlarged around its
    // new place, and the pointer leaving it brings it back to that place, not to an earlier one.
    void Place(const QRect& home);
    bool IsSelected() const { return FIsSelected; }
    // The hover zoom (in or out) is under way.
    bool Zooming() const;
    const QImage& Picture() const { return FPicture; }
    int CurrentFrame() const { return FCurrentBGAniIndex; }
    std::size_t FrameCount() const { return FAniList.size(); }
    bool Animating() const { return FGBAniTimer.isActive(); }

    // The tile's "Lesson" message.
    std::string LessonMessage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void NextBackgroundFrame();
    bool LoadAnimation(const std::string& path);
    bool LoadFrame(std::size_t index);
    void SendOut(TObject* sender, const std::string& msg);

    std::string FBackGroundImagePath;
    std::unique_ptr<TClassIconItem> FClassData;
    bool FIsSelected = false;
    std::int32_t FAniCount = 0;
    QTimer FGBAniTimer;
    records::tZipRecord FAniRecord;
    std::vector<std::string> FAniList;
    int FCurrentBGAniIndex = 0;
    QImage FPicture;
    bool FPressed = false;
};

}  // namespace client
