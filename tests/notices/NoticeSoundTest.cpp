// When a notice rings and vibrates: settings, night silence on the platform clock, calls,
// and an organisation's own bell and vibration switches.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTimeZone>

#include <vector>

#include "client/NoticeManager/PlayNoticeSound.h"
#include "NoticesTestSupport.h"
#include "stores/CD_OrganizationUserManager.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "foundation/UserDefaults.h"
#include "media/Audio.h"

namespace {

using Effect = PlayNoticeSound::Effect;

// Checks which effects a notice produces by installing a sink that records them in order. A test
// sets the three switches, moves the virtual clock or the call flag where they matter, triggers a
// notice, and then empties the record with take(). The sink and the call flag live outside the
// fixture, so tear-down clears the sink, which holds a pointer to the fixture, and ends any call
// before the next test.
class NoticeSound : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        PlayNoticeSound::setEffectSink([this](Effect e) { effects_.push_back(e); });
    }
    void TearDown() override {
        PlayNoticeSound::setEffectSink({});
        GetData::data().setIsBeginCall(false);
        SignedInTest::TearDown();
    }
    void settings(bool sound, bool shake, bool night) {
        auto& d = platform::UserDefaults::standard();
        d.setBool(sound, PlayNoticeSound::kSoundKey);
        d.setBool(shake, PlayNoticeSound::kShakeKey);
        d.setBool(night, PlayNoticeSound::kNightSilenceKey);
    }
    // Local wall-clock time today.
    void at(testsupport::VirtualClock& clock, int h, int m, int s) {
        const QDateTime local(QDate(2026, 12, 13), QTime(h, m, s), QTimeZone::systemTimeZone());
        clock.setNowMs(local.toMSecsSinceEpoch());
    }
    // Hands over the record and leaves it empty, so each check sees only the effects since the
    // previous take().
    std::vector<Effect> take() { return std::exchange(effects_, {}); }

    std::vector<Effect> effects_;
};

TEST_F(NoticeSound, NightSilenceKeepsTheSoundHours) {
    testsupport::VirtualClock clock;
    settings(true, false, true);
    struct Moment {
        int h, m, s;
        bool plays;
    };
    // Both edges of the night are tested to the second: 22:00:00 is the first silent moment and
    // 07:00:00 the first that rings again, so the span crosses midnight.
    for (const Moment& t : {Moment{21, 59, 59, true}, Moment{22, 0, 0, false},
                            Moment{6, 59, 59, false}, Moment{7, 0, 0, true}}) {
        at(clock, t.h, t.m, t.s);
        EXPECT_EQ(PlayNoticeSound::canPlayNormalSound(), t.plays) << t.h << ":" << t.m;
        PlayNoticeSound::playNoticeAudio();
        EXPECT_EQ(take(), t.plays ? std::vector<Effect>{Effect::Sound} : std::vector<Effect>{});
    }
    // Without night silence every hour may ring; vibration ignores the hour.
    settings(true, true, false);
    at(clock, 3, 0, 0);
    PlayNoticeSound::playNoticeAudio();
    EXPECT_EQ(take(), (std::vector<Effect>{Effect::Vibration, Effect::Sound}));
    settings(false, true, true);
    PlayNoticeSound::playNoticeAudio();
    EXPECT_EQ(take(), (std::vector<Effect>{Effect::Vibration}));
}

TEST_F(NoticeSound, NothingDuringACallAndNothingWithoutSettings) {
    // With night silence off, the hour at which the test runs cannot be the reason for the
    // silence.
    settings(true, true, false);
    GetData::data().setIsBeginCall(true);
    PlayNoticeSound::playNoticeAudio();
    PlayNoticeSound::playNoticeAudioForOrg("1");
    EXPECT_TRUE(take().empty());

    GetData::data().setIsBeginCall(false);
    // Removing the keys differs from storing false: this covers a user for whom no value was ever
    // saved, and the outcome is silence.
    platform::UserDefaults::standard().removeObjectForKey(PlayNoticeSound::kSoundKey);
    platform::UserDefaults::standard().removeObjectForKey(PlayNoticeSound::kShakeKey);
    PlayNoticeSound::playNoticeAudio();
    EXPECT_TRUE(take().empty());
}

TEST_F(NoticeSound, OrganisationSwitchesComeFirst) {
    openObjectStore();
    settings(true, true, false);
    ASSERT_TRUE(CD_OrganizationUserManager::saveWithDictionary(
        {{"uid", "10001"}, {"org_id", "5"}, {"whether_the_bell", 0}, {"whether_vibration", 1}}, ""));
    ASSERT_TRUE(CD_OrganizationUserManager::saveWithDictionary(
        {{"uid", "10001"}, {"org_id", "6"}, {"whether_the_bell", 1}, {"whether_vibration", 1}}, ""));

    PlayNoticeSound::playNoticeAudioForOrg("5");
    EXPECT_EQ(take(), (std::vector<Effect>{Effect::Vibration}));
    PlayNoticeSound::playNoticeAudioForOrg("6");
    // Order counts in these comparisons: with a record the sound comes first, while the fallback
    // for an unknown organisation vibrates first, as playNoticeAudio does.
    EXPECT_EQ(take(), (std::vector<Effect>{Effect::Sound, Effect::Vibration}));
    PlayNoticeSound::playNoticeAudioForOrg("no-record");
    EXPECT_EQ(take(), (std::vector<Effect>{Effect::Vibration, Effect::Sound}));

    settings(false, true, false);
    PlayNoticeSound::playNoticeAudioForOrg("6");
    // Organisation 6 allows the bell, but the user's sound switch is off: both must allow the bell
    // for it to sound.
    EXPECT_EQ(take(), (std::vector<Effect>{Effect::Vibration}));
    // This query answers for the organisation's switch alone: it stays true with the user's sound
    // off, and a missing record counts as allowed.
    EXPECT_TRUE(PlayNoticeSound::canPlayOrgSoundByOrgId("no-record"));
    EXPECT_FALSE(PlayNoticeSound::canPlayOrgSoundByOrgId("5"));
}

TEST(NoticeSoundFile, IsAShortPcmChime) {
    QFile file(PlayNoticeSound::soundFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QByteArray pcm;
    int rate = 0;
    int channels = 0;
    ASSERT_TRUE(platform::parsePcmWav(data, &pcm, &rate, &channels));
    EXPECT_EQ(channels, 1);
    // Two bytes per sample and one channel, as checked just above: 22050 bytes at 22050 Hz would
    // be 11025 samples, or 0.5 seconds.
    const double seconds = double(pcm.size()) / 2 / rate;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 1.0);
}

}  // namespace
