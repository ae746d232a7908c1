#pragma once
// The advertisement band of a video: the advertisements' titles cross it from right to left,
// one after the other, each over min(title length × 1.5, 30) seconds of the platform clock, a
// repeating one-second timer starting each pass. Touching the band opens the web page of the
// advertisement on show (or, between passes, of the next one) when it has a web address.
//
//   auto* band = new AnnmentVideoMarquee_View(QRectF(0, y, w, 30), parent);
//   band->setAnnModel(ann);   // starts; again: replaces the container and the timer
//   band->handleBack();       // stops starting passes (also when the band goes away)
#include <QtWidgets/QWidget>

#include <memory>

#include "stores/AnnouncementModel.h"
#include "foundation/Dispatch.h"

class CD_Org_Ann_OtherEnter;
class PNEmotionView;
class QLabel;
namespace platform {
class Animation;
}

class AnnmentVideoMarquee_View : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTickMs = 1000;
    static constexpr double kSecondsPerCharacter = 1.5;
    static constexpr double kLongestPassSeconds = 30;
    static inline const QString kWebTitle = QStringLiteral("浏览");

    explicit AnnmentVideoMarquee_View(const QRectF& frame, QWidget* parent = nullptr);
    ~AnnmentVideoMarquee_View() override;

    const AnnouncementModel& annModel() const { return annModel_; }
    void setAnnModel(const AnnouncementModel& model);
    void handleBack();

    // Milliseconds a title takes to cross the band.
    static qint64 passMs(const QString& title);

    const QList<std::shared_ptr<CD_Org_Ann_OtherEnter>>& otherEnters() const { return otherEnters_; }
    qint64 index() const { return index_; }
    bool isBegin() const { return isBegin_; }
    QWidget* sview() const { return sview_; }
    PNEmotionView* contentLb() const { return contentLb_; }
    QLabel* linkGlyph() const { return linkGlyph_; }
    bool timerRunning() const { return timer_ && timer_->isValid(); }
    // What a touch on the band does now.
    void handleTap();

private:
    void layoutEntry(qint64 index);
    void tick();

    AnnouncementModel annModel_;
    QList<std::shared_ptr<CD_Org_Ann_OtherEnter>> otherEnters_;
    qint64 index_ = 0;
    QWidget* sview_ = nullptr;
    PNEmotionView* contentLb_ = nullptr;
    QLabel* linkGlyph_ = nullptr;
    platform::TimerPtr timer_;
    std::shared_ptr<platform::Animation> pass_;
    bool isBegin_ = false;
};
