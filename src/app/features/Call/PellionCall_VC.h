#pragma once
// The screen of an in-app call on both phones: the peer's avatar and name, a status line, the
// talk time, and hang-up, mute and loudspeaker buttons. It follows the call only through the
// codes the session posts on "postCallStateToUI": it changes the status line, plays a short
// sound for each failure, reports the time-out, cancel and end statuses, and closes itself.
//
//   auto* vc = new PellionCall_VC;
//   vc->setAcceptCall(true);            // the callee's answer: the ringing call is taken
//   BaseViewController::pushViewController(vc, true);
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "foundation/Dispatch.h"

class CD_User_Protocol;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class AudioPlayer;
class Button;
}  // namespace platform

class PellionCall_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr qint64 kBeConnectingDelayMs = 2000;
    static constexpr qint64 kTalkTickMs = 1000;
    static constexpr qint64 kRealBackDelayMs = 1500;
    // How long a failure (refused, do-not-disturb, busy, no answer, unreachable) stays on the
    // status line before the screen closes by itself.
    static constexpr qint64 kFailureStatusMs = 3500;
    static constexpr double kToggleSide = 75;

    explicit PellionCall_VC(QObject* parent = nullptr);
    ~PellionCall_VC() override;

    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(std::shared_ptr<CD_User_Protocol> user) { user_ = std::move(user); }
    bool acceptCall() const { return acceptCall_; }
    void setAcceptCall(bool on) { acceptCall_ = on; }

    // What the user sees and touches.
    QString nameText() const;
    QString statusText() const;
    QString connectedTimeText() const;
    bool connectedTimeShown() const;
    platform::Button* hangUpButton() const { return hangUpBtn_; }
    platform::Button* muteBtn() const { return muteBtn_; }
    platform::Button* speakerphoneBtn() const { return speakerphoneBtn_; }
    int connectedSecond() const { return connectedSecond_; }
    unsigned doChangeDefaultRoute() const { return doChangeDefaultRoute_; }
    // The name of the sound given to the player last ("busy", ...), empty before any.
    QString nowPath() const { return nowPath_; }
    bool isPlaying() const;

    // The talk time as shown: "%02d:%02d:%02d".
    static QString talkTimeText(int seconds);

    void _onReceiveCallState(int code);
    void playAudioWithPath(const QString& name);
    void playBeConnectingAudio();
    void showTimeLabelBySecond();
    void _handleKkkAction();
    void _handleMuteAction();
    void _handleSpeakerphoneAction();
    void audioPlayerDidFinishPlaying(bool successfully);
    // Stops the talk time, then after 1.5 s ends the call state and closes the screen.
    void back();
    void realBack();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void setStatus(const QString& text);
    void stopPlayer();
    void applyAudioRoute();

    std::shared_ptr<CD_User_Protocol> user_;
    bool acceptCall_ = false;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* statusLbl_ = nullptr;
    QLabel* connectedTimeLbl_ = nullptr;
    QLabel* muteLbl_ = nullptr;
    QLabel* speakerLbl_ = nullptr;
    platform::Button* hangUpBtn_ = nullptr;
    platform::Button* muteBtn_ = nullptr;
    platform::Button* speakerphoneBtn_ = nullptr;
    platform::TimerPtr connectedTimer_;
    platform::TimerPtr beConnectingTimer_;
    platform::TimerPtr realBackTimer_;
    platform::TimerPtr leaveTimer_;
    qint64 statusShownAtMs_ = 0;
    int connectedSecond_ = 0;
    unsigned doChangeDefaultRoute_ = 0;
    std::unique_ptr<platform::AudioPlayer> player_;
    bool playerHasDelegate_ = false;
    QString nowPath_;
    bool isNeedSendCancel_ = false;
    bool isCallRunning_ = false;
    bool leaving_ = false;
};
