#include "client/services/TDownloadPackageThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "client/services/CommonUtils.h"
#include "client/services/QueryValue.h"
#include "client/services/TBasicDB.h"
#include "client/services/TCheckSrcVersionThread.h"
#include "client/services/TLogger.h"
#include "platform/core/Stream.h"

namespace client {
namespace {

constexpr const char* kLogTag = "DownloadReSourceFile";

class DownloadFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file being written, refusing every byte past the package's listed size: a server that ignores
// the start offset, or sends more than the package holds, cannot grow the file beyond it.
class BoundedFile final : public platform::Stream {
public:
    BoundedFile(platform::FileStream& file, std::int64_t limit) : file_(file), limit_(limit) {}

    bool overrun() const { return overrun_; }

    std::size_t read(void* buffer, std::size_t n) override { return file_.read(buffer, n); }
    std::size_t write(const void* buffer, std::size_t n) override
    {
        if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(limit_ - file_.position())) {
            overrun_ = true;
            throw platform::StreamError("more bytes than the package holds");
        }
        return file_.write(buffer, n);
    }
    std::int64_t position() const override { return file_.position(); }
    void seek(std::int64_t position) override { file_.seek(position); }
    std::int64_t size() const override { return file_.size(); }
    void setSize(std::int64_t size) override { file_.setSize(size); }

private:
    platform::FileStream& file_;
    std::int64_t limit_;
    bool overrun_ = false;
};

bool parseSize(const std::string& text, std::int64_t& value)
{
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc() && end == last && value >= 0;
}

// Puts what was written to path on the disk before the file takes its final name, so that a power
// cut cannot leave a final name over missing data.
void flushToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DownloadFailed("cannot open " + path + " to flush it");
    const int result = ::fsync(fd);
    ::close(fd);
    if (result != 0)
        throw DownloadFailed("cannot flush " + path);
}

}  // namespace

TDownloadPackageThread::TDownloadPackageThread(std::string packageStr, std::string getPath, std::string savePath)
    : FFileGetPath(std::move(getPath)), FFileSavePath(std::move(savePath)), FPackageStr(std::move(packageStr))
{
}

TDownloadPackageThread::~TDownloadPackageThread() = default;

std::shared_ptr<platform::WorkerControl> TDownloadPackageThread::Start(std::unique_ptr<TDownloadPackageThread> thread,
                                                                       platform::gui::DispatchTarget receiver,
                                                                       platform::WorkerHost& host)
{
    if (!thread)
        throw std::invalid_argument("TDownloadPackageThread::Start without a thread");
    thread->receiver_ = std::move(receiver);
    std::shared_ptr<TDownloadPackageThread> running(std::move(thread));
    return host.start("package-load", [running](platform::WorkerControl& control) {
        running->control_ = &control;
        running->Execute();
    });
}

void TDownloadPackageThread::Execute()
{
    try {
        while (!Stopped()) {
            if (!TakeNextEntry())
                return;
            if (FIsFirst) {
                FIsFirst = false;
                SendOut("begin");
            }
            FetchCurrentFile();
            if (Stopped())
                return;
            SendOut("end");
            FinishCurrentFile();
            std::string rest = FPackageStr;
            std::string next;
            NextToken(rest, ' ', next);
            if (next.empty()) {
                SendOut("workend");
                return;
            }
        }
    } catch (const std::exception& error) {
        TLogger::GetInstance()->d(kLogTag, nullptr, "package " + FCurFileName + " failed: " + error.what());
        if (!Stopped())
            SendOut("error");
    } catch (...) {
        if (!Stopped())
            SendOut("error");
    }
}

bool TDownloadPackageThread::TakeNextEntry()
{
    std::string entry;
    do {
        if (FPackageStr.empty())
            return false;
        NextToken(FPackageStr, ' ', entry);
    } while (entry.empty());

    const std::size_t nameEnd = entry.find('~');
    const std::size_t sizeEnd = nameEnd == std::string::npos ? std::string::npos : entry.find('~', nameEnd + 1);
    if (sizeEnd == std::string::npos)
        throw DownloadFailed("a package entry without name, size and address: " + entry);
    std::string name = entry.substr(0, nameEnd);
    std::int64_t size = 0;
    if (!IsPlainFileName(name))
        throw DownloadFailed("a package name that is no plain file name: " + name);
    if (!parseSize(entry.substr(nameEnd + 1, sizeEnd - nameEnd - 1), size))
        throw DownloadFailed("a package size that is not a whole number: " + entry);
    std::string address = entry.substr(sizeEnd + 1);
    if (address.empty())
        throw DownloadFailed("a package without an address: " + name);
    FCurFileName = std::move(name);
    FPackageSize = size;
    FFileGetPath = std::move(address);
    return true;
}

void TDownloadPackageThread::FetchCurrentFile()
{
    const std::string tmpPath = FFileSavePath + "tmp_" + FCurFileName;
    std::error_code ignored;
    const bool resuming = std::filesystem::is_regular_file(tmpPath, ignored);
    platform::FileStream file(tmpPath, resuming ? platform::FileStream::Mode::ReadWrite : platform::FileStream::Mode::Create);
    FStartPos = file.size();
    // More than the package holds cannot be a part of it: start again from nothing.
    if (FStartPos > FPackageSize) {
        file.setSize(0);
        FStartPos = 0;
    }
    HttpWork(0);
    // A file that already holds every byte (a run stopped just before the rename) needs no request; a
    // server would rightly refuse a start offset at the end of the file.
    if (FStartPos == FPackageSize)
        return;
    file.seek(FStartPos);

    BoundedFile target(file, FPackageSize);
    platform::net::HttpRequest request;
    request.url = FFileGetPath + "?fname=" + EncodeQueryValue(FCurFileName) + "&fstart=" + std::to_string(FStartPos);
    request.timeouts = Timeouts;
    // The file itself refuses bytes past the listed size; the request's own cap would refuse a long
    // reply before its first byte and leave a held part in doubt.
    request.maxBodyBytes = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    request.failOnErrorStatus = true;
    request.expectedRangeStart = static_cast<std::uint64_t>(FStartPos);
    request.stop = control_ != nullptr ? &control_->stopFlag() : nullptr;
    request.onProgress = [this](std::uint64_t received, std::uint64_t) { HttpWork(received); };
    // Bytes of a broken transfer are kept for the next start only when the reply declared the length
    // asked for; any other reply that ends before the package does (a portal page, a cut file, a
    // reply without a length) is taken back out, so the next start resumes from where it began.
    const auto wanted = static_cast<std::uint64_t>(FPackageSize - FStartPos);
    bool trusted = false;
    request.onHead = [&trusted, wanted](long, std::optional<std::uint64_t> declared) { trusted = declared == wanted; };
    FIsLoading = true;
    try {
        platform::net::getInto(request, target);
    } catch (const platform::net::HttpError&) {
        FIsLoading = false;
        if (target.overrun()) {
            // The server sent another file than the one asked for: nothing held can be trusted.
            file.setSize(0);
            throw DownloadFailed("the server sent more than " + std::to_string(FPackageSize) + " bytes of " + FCurFileName);
        }
        if (!trusted)
            file.setSize(FStartPos);
        throw;
    }
    FIsLoading = false;
    const std::int64_t held = file.size();
    HttpWork(static_cast<std::uint64_t>(held - FStartPos));
    if (held != FPackageSize) {
        file.setSize(FStartPos);
        throw DownloadFailed(FCurFileName + " ended at " + std::to_string(held) + " of " + std::to_string(FPackageSize) +
                             " bytes");
    }
}

void TDownloadPackageThread::FinishCurrentFile()
{
    const std::string tmpPath = FFileSavePath + "tmp_" + FCurFileName;
    const std::string finalPath = FFileSavePath + FCurFileName;
    std::error_code error;
    const std::uintmax_t held = std::filesystem::file_size(tmpPath, error);
    if (error)
        throw DownloadFailed("cannot read the size of " + tmpPath);
    if (static_cast<std::int64_t>(held) != FPackageSize)
        throw DownloadFailed(FCurFileName + " is not whole on the disk");
    // The chapter database is never replaced once present, so only a file that is one takes its name.
    if (IsDatabasePackageName(FCurFileName) && !IsChapterDatabaseFile(tmpPath)) {
        std::filesystem::remove(tmpPath, error);
        throw DownloadFailed(FCurFileName + " arrived, but it is no database");
    }
    flushToDisk(tmpPath);
    // One step replaces an older package: there is never a moment with a half file, or none, under the
    // package's own name.
    std::filesystem::rename(tmpPath, finalPath, error);
    if (error)
        throw DownloadFailed("cannot move " + tmpPath + " to " + finalPath + ": " + error.message());
}

void TDownloadPackageThread::HttpWork(std::uint64_t received)
{
    const float fraction =
        FPackageSize > 0 ? static_cast<float>(static_cast<double>(FStartPos + static_cast<std::int64_t>(received)) /
                                              static_cast<double>(FPackageSize))
                         : 0.0f;
    FDownloadPercent.store(fraction, std::memory_order_relaxed);
    if (control_ != nullptr)
        control_->setProgress(fraction);
}

void TDownloadPackageThread::SendOut(const std::string& msg)
{
    if (!OnSendOut)
        return;
    platform::gui::postToMainThread(receiver_, "TDownloadPackageThread.SendOut", [handler = OnSendOut, msg] {
        std::string text = msg;
        handler(text);
    });
}

bool TDownloadPackageThread::Stopped() const
{
    return control_ != nullptr && control_->stopRequested();
}

}  // namespace client
