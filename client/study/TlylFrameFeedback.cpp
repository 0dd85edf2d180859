// The practice screen: the board's verdicts, the multiple-choice panel, and the feedback animation and
// sound.

#include "client/study/TlylFrame.h"

#include <QLabel>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "client/services/CommonUtils.h"
#include "client/services/TLogger.h"
#include "client/shell/DesignLayout.h"
#include "client/study/PracticeLayout.h"
#include "client/study/PracticeMessages.h"
#include "client/study/PracticeWidgets.h"
#include "client/study/TlylFrameParts.h"
#include "platform/gui/ImageList.h"

namespace client {

namespace {

// The choice panel's marks: entry 2 the cross, entry 3 the tick.
const platform::gui::ImageList& choiceMarkList()
{
    static const platform::gui::ImageList list = [] {
        platform::gui::ImageList marks;
        marks.source.resize(4);
        marks.source[2].resolutions.emplace_back(practice::picture("cross.png"));
        marks.source[3].resolutions.emplace_back(practice::picture("tick.png"));
        return marks;
    }();
    return list;
}

}  // namespace

void TlylFrame::OnBoardMessage(std::string& Msg)
{
    TLogger::GetInstance()->d("lylF", this, "MsgFromBoard:" + Msg);
    if (!selfPu)
        return;
    practice::BoardState state;
    state.chosenPoints = xBoard->GetCurrentChosenPoint();
    state.comment = selfPu->GetCurrentComment();
    state.choiceText = selfPu->GetCurrentXuanze();
    state.endType = selfPu->GetCurrentEndType();
    state.colourToPlay = xBoard->GetCurrentColor();
    state.showingSolution = showingSolution_;
    const practice::BoardMessageOutcome outcome = practice::judgeBoardMessage(Msg, state);
    for (const std::string& text : outcome.texts)
        ShowContentText(text);
    if (outcome.showChoice) {
        ShowChoicePanel(state.choiceText);
        xBoard->NowShowMoveIndicator = false;
        return;
    }
    if (outcome.verdict != practice::Verdict::None)
        ShowAnswerFeedback(outcome.verdict == practice::Verdict::Right);
    Msg = outcome.message;
    if (outcome.move)
        xBoard->ReceiveStep(*outcome.move);
    Layout2->update();
}

void TlylFrame::ShowChoicePanel(const std::string& choiceText)
{
    const std::optional<practice::ChoiceQuestion> question = practice::ParseChoiceText(choiceText);
    if (!question)
        return;
    img_bigBG->setVisible(question->large());
    img_smallBG->setVisible(!question->large());
    for (std::size_t i = 0; i < question->options.size(); ++i) {
        img_answer[i]->show();
        txt_answer[i]->setText(QString::fromStdString(question->options[i]));
        txt_answer[i]->show();
        txt_answer[i]->raise();
    }
    FChooseRightPos = question->rightOption;
    layoutChoicePanel();
    lyt_answerDashboard->show();
    lyt_answerDashboard->raise();
}

void TlylFrame::ResetChoicePanel()
{
    FChooseRightPos = "0";
    FHasChooseAnswer = false;
    img_smallBG->hide();
    img_bigBG->hide();
    for (int i = 0; i < 4; ++i) {
        if (img_answer[i]->pressed())
            img_answer[i]->setPressed(false);
        img_answer[i]->hide();
        txt_answer[i]->clear();
        txt_answer[i]->hide();
    }
    img_chooseResult->hide();
    // The panel takes clicks where it lies: without a question it stays out of the board's way.
    lyt_answerDashboard->hide();
}

void TlylFrame::chooseAnswer(int option)
{
    if (FHasChooseAnswer || option < 1 || option > 4 || img_answer[option - 1]->isHidden())
        return;
    img_answer[option - 1]->setPressed(true);
    FHasChooseAnswer = true;
    MarkChosenAnswer(option);
    ShowAnswerFeedback(std::to_string(option) == FChooseRightPos);
}

void TlylFrame::MarkChosenAnswer(int option)
{
    if (option < 1 || option > 4)
        return;
    img_chooseResult->setGeometry(
        pixelRect(practice::choiceMarkRect(practice::choiceOptionRect(option, choiceScale_), choiceScale_)));
    platform::gui::Bitmap mark;
    GetImageListBitmap(&choiceMarkList(), mark, std::to_string(option) == FChooseRightPos ? 3 : 2);
    img_chooseResult->setPicture(mark.image());
    img_chooseResult->setObjectName(std::to_string(option) == FChooseRightPos ? "tick" : "cross");
    img_chooseResult->show();
    img_chooseResult->raise();
}

bool TlylFrame::readFeedbackEntry(const std::string& name, platform::MemoryStream& into)
{
    into.clear();
    return FAnimationPackage && FAnimationPackage->LoadFileFromPackage(name, into) && into.size() > 0;
}

bool TlylFrame::showAnimationFrame()
{
    QImage frame;
    if (!frame.loadFromData(FAnimationStream.data(), static_cast<int>(std::min<std::int64_t>(FAnimationStream.size(), INT32_MAX))))
        return false;
    Image10->setPicture(std::move(frame));
    return true;
}

void TlylFrame::ShowAnswerFeedback(bool right)
{
    feedback_.start(right, random_);
    Timer2.start();
    PlayFeedbackSound(right);
    donghuaLayout->show();
    donghuaLayout->raise();
    donghuaLayout->repaint();
    Image10->show();
    // Without the feedback package or its first frame the animation is left out; the text, the sound
    // and the lifetime stay.
    if (readFeedbackEntry(feedback_.frameEntry(), FAnimationStream) && showAnimationFrame()) {
        const QSizeF pictureSize = Image10->picture().size();
        Image10->setGeometry(pixelRect(practice::feedbackPictureRect(donghuaLayout->size(), pictureSize)));
    } else {
        Image10->hide();
    }
    feedback_.reset();
    Timer4.start();
}

void TlylFrame::Timer4Timer()
{
    feedback_.nextFrame();
    if (readFeedbackEntry(feedback_.frameEntry(), FAnimationStream))
        showAnimationFrame();
}

void TlylFrame::Timer2Timer()
{
    if (feedback_.tick()) {
        Timer2.stop();
        HideFeedback();
    }
}

void TlylFrame::HideFeedback()
{
    Timer2.stop();
    Timer4.stop();
    donghuaLayout->hide();
    Image10->hide();
    feedback_.reset();
}

void TlylFrame::PlayFeedbackSound(bool right)
{
    if (xBoard)
        xBoard->CanClick = false;
    // The player may still read the stream of the last sound: close it before the stream changes.
    closeFeedbackSound();
    finishStream.clear();
    const std::string name = practice::feedbackSoundEntry(right, random_);
    if (!readFeedbackEntry(name, finishStream))
        return;
    finishStream.seek(0);
    NowMovieLoaded1 = sound_->open(finishStream);
}

void TlylFrame::closeFeedbackSound()
{
    if (!NowMovieLoaded1)
        return;
    sound_->close();
    NowMovieLoaded1 = false;
}

}  // namespace client
