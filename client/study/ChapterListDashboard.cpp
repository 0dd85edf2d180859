#include "client/study/ChapterListDashboard.h"

#include "client/shell/DesignLayout.h"
#include "client/study/TChapterDashboardFrame.h"

namespace client::study {

namespace {

class ChapterListDashboard final : public client::ChapterDashboard {
public:
    explicit ChapterListDashboard(QWidget* layer) : frame_(std::make_unique<TChapterDashboardFrame>(layer))
    {
        new client::ClientAlign(frame_.get());
        frame_->OnSendOut = [this](std::string& msg) {
            if (auto send = OnSendOut)
                send(msg);
        };
    }

    QWidget* widget() override { return frame_.get(); }
    void SetChapterContent(TPlayTypeEnum playType, const TSingleChapterItem& chapter) override
    {
        frame_->SetChapterContent(playType, chapter);
    }
    void BackPress() override { frame_->BackPress(); }
    void Button1Click() override { frame_->Button1Click(); }
    void Button2Click() override { frame_->Button2Click(); }

private:
    std::unique_ptr<TChapterDashboardFrame> frame_;
};

}  // namespace

std::unique_ptr<client::ChapterDashboard> MakeChapterDashboard(QWidget* layer)
{
    return std::make_unique<ChapterListDashboard>(layer);
}

}  // namespace client::study
