// The practice screen: showing the answer, the solution replay and its hand panel.

#include "client/study/TlylFrame.h"

#include <QPropertyAnimation>
#include <QRegion>

#include <optional>

#include "client/services/CommonUtils.h"
#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "client/study/PracticeLayout.h"
#include "client/study/PracticeProgress.h"
#include "client/study/PracticeWidgets.h"

namespace client {

using practice::PictureBox;

void TlylFrame::Image5Click()
{
    closeFeedbackSound();
    HideFeedback();
    if (!xBoard || !selfPu || xBoard->isHidden())
        return;
    if (!TrimText(selfPu->GetCurrentXuanze()).empty()) {
        const std::string& right = FChooseRightPos;
        if (right.size() == 1 && right[0] >= '1' && right[0] <= '4') {
            const int option = right[0] - '0';
            MarkChosenAnswer(option);
            img_answer[option - 1]->setPressed(true);
        }
        return;
    }
    if (!TrimText(selfPu->getChosenPoint()).empty()) {
        xBoard->SetCurrentChosenPoint();
        return;
    }
    // The solution's steps are shown, not answered.
    showingSolution_ = true;
    xBoard->CanClick = false;
    LastStepCount = 0;
    selfPu->SwitchToMainSolve();
    xBoard->GotoStep(-4);
    Timer1.start();
    ShowHandBoard();
}

void TlylFrame::Timer1Timer()
{
    if (!xBoard || !selfPu)
        return;
    xBoard->GotoStep(-3);
    const auto* node = selfPu->GetCurrentStep();
    const std::optional<int> reached = node ? std::optional<int>(node->StepCount()) : std::nullopt;
    if (!practice::replayGoesOn(reached, LastStepCount))
        Timer1.stop();
}

void TlylFrame::ShowHandBoard()
{
    if (!lyt_handBoard->isHidden())
        return;
    const practice::HandPanelPlace place =
        practice::handPanelPlace(Layout7->geometry(), Layout8->geometry(), Layout1->height());
    const QRect rest = pixelRect(place.panel);
    const QPoint start(rest.x(), static_cast<int>(place.startY));
    placeHandBoard(QRect(start, rest.size()));
    lyt_handBoard->show();
    lyt_handBoard->raise();
    handSlide_->stop();
    handSlide_->setStartValue(lyt_handBoard->pos());
    handSlide_->setEndValue(lyt_handBoard->pos() + (rest.topLeft() - start));
    handSlide_->start();
}

void TlylFrame::placeHandBoard(const QRect& panel)
{
    // The close button overhangs the panel's top right corner, and a child shows only inside its parent:
    // lyt_handBoard spans the panel and the button, and its mask leaves the rest of that span to the
    // controls beneath it.
    const practice::HandPanelParts parts = practice::handPanelParts(panel.size());
    const QRect outline = pixelRect(parts.outline);
    const QPoint inset = -outline.topLeft();
    lyt_handBoard->setGeometry(outline.translated(panel.topLeft()));
    const QRect background(inset, panel.size());
    if (auto* picture = lyt_handBoard->findChild<PictureBox*>("img_handBoard"))
        picture->setGeometry(background);
    img_preHand->setGeometry(pixelRect(parts.previous).translated(inset));
    img_nextHand->setGeometry(pixelRect(parts.next).translated(inset));
    const QRect close = pixelRect(parts.close).translated(inset);
    img_closeHandBoard->setGeometry(close);
    lyt_handBoard->setMask(QRegion(background) + QRegion(close));
}

void TlylFrame::hideHandBoard()
{
    handSlide_->stop();
    lyt_handBoard->hide();
}

void TlylFrame::img_preHandClick()
{
    Timer1.stop();
    if (xBoard)
        xBoard->GotoStep(-2);
}

void TlylFrame::img_nextHandClick()
{
    Timer1.stop();
    if (xBoard)
        xBoard->GotoStep(-3);
}

void TlylFrame::img_closeHandBoardClick()
{
    hideHandBoard();
}

}  // namespace client
