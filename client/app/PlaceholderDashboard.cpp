#include "client/app/PlaceholderDashboard.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "client/shell/DesignLayout.h"
#include "platform/gui/ErrorReport.h"

namespace client {

namespace {

class PlaceholderView final : public QWidget {
public:
    explicit PlaceholderView(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x3B, 0x1A, 0x08, 235));
    }
};

class PlaceholderDashboard final : public ChapterDashboard {
public:
    explicit PlaceholderDashboard(QWidget* layer) : view_(new PlaceholderView(layer))
    {
        auto* column = new QVBoxLayout(view_);
        column->setAlignment(Qt::AlignCenter);
        name_ = new QLabel(view_);
        name_->setAlignment(Qt::AlignCenter);
        name_->setStyleSheet("color: #FFE2A8; font-size: 28px;");
        notice_ = new QLabel(QString::fromUtf8("本章节的学习界面即将推出"), view_);
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setStyleSheet("color: white; font-size: 18px;");
        auto* back = new QPushButton(QString::fromUtf8("返回"), view_);
        back->setFixedWidth(160);
        QObject::connect(back, &QPushButton::clicked, view_, [this] {
            platform::gui::runGuarded("BackPress", [this] { BackPress(); });
        });
        column->addWidget(name_);
        column->addWidget(notice_);
        column->addWidget(back, 0, Qt::AlignHCenter);
        new ClientAlign(view_);
    }

    // The view goes with the object, so no click reaches it afterwards.
    ~PlaceholderDashboard() override { delete view_; }

    QWidget* widget() override { return view_; }
    void SetChapterContent(TPlayTypeEnum, const TSingleChapterItem& chapter) override
    {
        name_->setText(QString::fromStdString(chapter.ChapterName));
    }
    void BackPress() override
    {
        const auto send = OnSendOut;
        if (send) {
            std::string msg = "close";
            send(msg);
        }
    }
    void Button1Click() override {}
    void Button2Click() override {}

private:
    QPointer<QWidget> view_;
    QLabel* name_ = nullptr;
    QLabel* notice_ = nullptr;
};

}  // namespace

std::unique_ptr<ChapterDashboard> MakePlaceholderDashboard(QWidget* layer)
{
    return std::make_unique<PlaceholderDashboard>(layer);
}

}  // namespace client
