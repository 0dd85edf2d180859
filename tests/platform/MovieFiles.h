#pragma once
// Movies made by the ffmpeg command line, as real lessons are, and a picture allocator that places a
// guard page right after every decoded picture, so a write past one faults in any build.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"

namespace testsupport {

// Runs ffmpeg with arguments (quiet, overwriting) and then the output path; false when it fails.
bool runFfmpeg(const std::vector<std::string>& arguments, const std::string& output);

// A lavfi source of size ("WxH") at 25 frames a second whose frame N tells its number: N mod 25 in its
// left half and N / 25 mod 25 in its right half, as limited-range grey 16 + 8 k.
std::string numberedFrames(const std::string& size, double seconds);
// The number a picture of numberedFrames shows, from the RGB of a pixel in each half.
int numberedFrameOf(std::uint32_t left, std::uint32_t right);

// While alive, pictures come from pages of their own with an inaccessible page right after their last
// byte.
class GuardedPictures {
public:
    GuardedPictures();
    ~GuardedPictures();
    GuardedPictures(const GuardedPictures&) = delete;
    GuardedPictures& operator=(const GuardedPictures&) = delete;

private:
    platform::media::PictureAllocator previous_;
};

}  // namespace testsupport
