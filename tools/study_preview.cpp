// study_preview OUTDIR [ASSETDIR]: draws the study board and the confirm panel offscreen, for a look at
// their artwork and layout: OUTDIR/study19.png, a 19-line practice position zoomed onto its stones with
// a few moves played by clicks; OUTDIR/study9.png, a 9-line board with the black stones selected and
// the pointer over "next"; OUTDIR/confirm.png, the confirm panel asking over a screen, its OK button
// under the pointer.
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "client/shell/HoverImage.h"
#include "client/shell/TTipFrame.h"
#include "client/study/TyanjiuFrame.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/StyleBook.h"
#include "records/MoveText.h"
#include "tools/PreviewSupport.h"

namespace {

void hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

// A click on a point of the study board, sent as the window system would send it.
void play(client::TyanjiuFrame& frame, const char* letters)
{
    auto* board = frame.board();
    const auto g = board->boardGeometry();
    const QPointF at(g.point(records::CorStrToNum(letters[0])), g.point(records::CorStrToNum(letters[1])));
    const QPoint inFrame = board->mapTo(&frame, at).toPoint();
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QWidget* target = frame.childAt(inFrame);
        if (!target)
            target = &frame;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, target->mapFrom(&frame, QPointF(inFrame)), frame.mapToGlobal(QPointF(inFrame)), button,
                          held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: study_preview OUTDIR [ASSETDIR]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::filesystem::path out = argv[1];
    const std::string assets = argc > 2 ? std::string(argv[2]) + "/" : std::string(AMBER_ASSETS_DIR) + "/";
    std::filesystem::create_directories(out);
    platform::gui::StyleBook::install(
        std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(assets + "style.qss", assets)));
    platform::setProgramFolder(assets);
    bool ok = true;
    {
        client::TyanjiuFrame frame;
        frame.resize(900, 700);
        frame.show();
        frame.prepare();
        frame.SetBoardsize(19);
        frame.SetQipu("B[QD];W[DP];B[PQ];W[DD];B[FC];W[CF];B[JD];W[QO];B[OP];W[QL];B[RP];W[RQ];B[QQ];W[RR];");
        for (const char* point : {"SR", "QR", "SS"})
            play(frame, point);
        preview::waitFor(50);
        ok = preview::save(frame, out / "study19.png") && ok;

        frame.prepare();
        frame.SetBoardsize(9);
        frame.SetQipu("B[CC];W[GG];B[CG];W[GC];B[EE];");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), frame.Image5->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), frame.Image5->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame.Image5, &press);
        QCoreApplication::sendEvent(frame.Image5, &release);
        play(frame, "DF");
        hover(frame.Image2);
        preview::waitFor(300);
        ok = preview::save(frame, out / "study9.png") && ok;
    }
    {
        client::TyanjiuFrame screen;
        screen.resize(788, 565);
        screen.show();
        screen.prepare();
        screen.SetBoardsize(19);
        screen.SetQipu("B[QD];W[DP];B[PQ];W[DD];");
        QWidget* layer = new QWidget(&screen);
        layer->setGeometry(screen.rect());
        client::TTipFrame panel;
        panel.placeIn(layer);
        panel.ShowDlg("上次做到第 3 题，是否继续？", [] {}, [] {});
        layer->show();
        layer->raise();
        preview::waitFor(400);
        hover(panel.sureButton());
        preview::waitFor(400);
        ok = preview::save(screen, out / "confirm.png") && ok;
        panel.setParent(nullptr);
    }
    platform::gui::StyleBook::install(nullptr);
    return ok ? 0 : 1;
}
