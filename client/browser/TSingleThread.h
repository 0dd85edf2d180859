#pragma once
// The catalogue's picture download: fetches the tile pictures of a list of classes one at a time on a
// worker, checks that each is a picture the tile can show (a PNG within 4096 x 4096, or an animation
// package whose "index.txt" names frames it holds) and saves it in the data folder under the class's
// icon name. Each saved picture is reported to the owner on the main thread (which updates the class
// file there); a picture that fails is reported too, so its class keeps a line that makes the next load
// try again.
// After the last class the owner gets "finish", always, unless it asked the thread to stop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/services/BaseDataStructure.h"
#include "platform/core/WorkerHost.h"
#include "platform/gui/MainThread.h"
#include "platform/net/HttpClient.h"
#include "records/BasicClass.h"

namespace client {

class TSingleThread {
public:
    // Largest picture taken from the server, and the largest side of a still picture.
    static constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{8} << 20;
    static constexpr int kMaxPictureSide = 4096;
    static constexpr std::size_t kMaxAnimationInflated = std::size_t{64} << 20;
    // The longest one picture may take, unless Timeouts sets its own total: the catalogue waits for
    // every picture, and a server that trickles must not hold it for ever.
    static constexpr std::chrono::milliseconds kPictureDeadline{60000};

    TSingleThread() = default;

    // "finish" once every picture has been tried.
    records::TSendOut OnSendOut;
    // A class whose picture has just been saved.
    std::function<void(const TClassIconItem& item)> OnIconSaved;
    // A class whose picture could not be fetched or was no picture the tile can show.
    std::function<void(const TClassIconItem& item)> OnIconFailed;
    platform::net::HttpTimeouts Timeouts;

    // Copies the classes whose pictures are to be fetched.
    void StartToWork(const std::vector<std::unique_ptr<TClassIconItem>>& updateList);
    std::size_t Count() const { return FUpdateList.size(); }

    // Runs the thread on a worker; its reports reach the handlers on the main thread, bound to receiver.
    static std::shared_ptr<platform::WorkerControl> Start(std::unique_ptr<TSingleThread> thread,
                                                          platform::gui::DispatchTarget receiver,
                                                          platform::WorkerHost& host = platform::WorkerHost::instance());

    // The address of a class's picture (its address + the icon name, escaped, + ".png" or ".dat"); none
    // unless the address is http or https.
    static std::optional<std::string> PictureAddress(const TClassIconItem& item);
    // True when bytes are a picture the tile can show for a class with frames frame count.
    static bool IsUsablePicture(const std::string& bytes, std::int32_t frames);

private:
    void Execute(platform::WorkerControl& control);
    // Fetches, checks and saves one picture; false when it failed.
    bool SaveDownloadedIcon(const TClassIconItem& item, platform::WorkerControl& control);

    std::vector<std::unique_ptr<TClassIconItem>> FUpdateList;
    platform::gui::DispatchTarget receiver_;
};

}  // namespace client
