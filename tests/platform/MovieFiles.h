#pragma once
// Movies made by the ffmpeg command line, as real lessons are, and a picture allocator that places a
// guard page right after every decoded picture, so a write past one faults in any build.

#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"

namespace testsupport {

// Runs ffmpeg with arguments (quiet, overwriting) and then the output path; false when it fails.
bool runFfmpeg(const std::vector<std::string>& arguments, const std::string& output);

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
