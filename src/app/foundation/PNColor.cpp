#include "foundation/PNColor.h"

#include <functional>
#include <mutex>

#include "foundation/PNColor_1.h"
#include "foundation/PNColor_2.h"
#include "foundation/PNColor_3.h"
#include "foundation/PNColor_4.h"
#include "foundation/PNColor_5.h"
#include "foundation/PNIconCodes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace {

std::mutex gSharedMutex;
std::shared_ptr<PNColor> gShared;

const QStringList& styleNames() {
    static const QStringList names{QStringLiteral("经典黑"), QStringLiteral("清新绿"),
                                   QStringLiteral("天空蓝"), QStringLiteral("高贵红"),
                                   QStringLiteral("琉璃蓝")};
    return names;
}

quint64 savedStyle() {
    // A missing key reads as 0, the first skin; so does an index of no skin (a damaged or
    // foreign settings file), rather than a theme without a name that no chooser marks.
    const qint64 saved = platform::UserDefaults::standard().integerForKey(QString::fromLatin1(kLocal_ColorStyle));
    return saved >= 0 && saved < PNColor::allStyleNames().size() ? quint64(saved) : 0;
}

void postChanged() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNotifyColorStyleChanged));
}

}  // namespace

PNColor::PNColor() = default;

PNColor::~PNColor() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<PNColor> PNColor::c() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = themeWithColorStyle(savedStyle());
    return gShared;
}

void PNColor::reloadShared() {
    std::shared_ptr<PNColor> old;
    std::lock_guard lock(gSharedMutex);
    old.swap(gShared);
}

void PNColor::install(std::shared_ptr<PNColor> theme) {
    std::shared_ptr<PNColor> old;
    {
        std::lock_guard lock(gSharedMutex);
        old = std::exchange(gShared, std::move(theme));
    }
    // The old theme is released here, outside the lock: its destructor unregisters it.
}

QStringList PNColor::allStyleNames() { return styleNames(); }

QString PNColor::styleNameForStyle(quint64 style) {
    return style < quint64(styleNames().size()) ? styleNames().at(int(style)) : QString();
}

QString PNColor::classNameForStyle(quint64 style) {
    if (style < 5) return QStringLiteral("PNColor_%1").arg(style + 1);
    return QStringLiteral("PNColor");
}

quint64 PNColor::styleForStyleName(const QString& name) {
    for (int i = 0; i < styleNames().size(); ++i)
        if (styleNames().at(i) == name) return quint64(i);
    return 0;
}

std::shared_ptr<PNColor> PNColor::themeWithColorStyle(quint64 style) {
    // The class is chosen by the name classNameForStyle gives, as the saved index says.
    static const QHash<QString, std::function<PNColor*()>> factories{
        {QStringLiteral("PNColor_1"), [] { return new PNColor_1; }},
        {QStringLiteral("PNColor_2"), [] { return new PNColor_2; }},
        {QStringLiteral("PNColor_3"), [] { return new PNColor_3; }},
        {QStringLiteral("PNColor_4"), [] { return new PNColor_4; }},
        {QStringLiteral("PNColor_5"), [] { return new PNColor_5; }},
    };
    const auto factory = factories.value(classNameForStyle(style));
    std::shared_ptr<PNColor> theme(factory ? factory() : new PNColor);
    theme->initWithColorStyle(style);
    return theme;
}

void PNColor::initWithColorStyle(quint64 style) {
    style_ = style;
    styleName_ = styleNameForStyle(style);
    isTempStyle_ = false;
    initDefaults();
    initMembers();
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), QString::fromLatin1(kNotifyChangeColorStyle),
        [this](const platform::Notification& n) { onChangeColorStyle(n.object); });
}

void PNColor::onChangeColorStyle(const QVariant& object) {
    // This theme may be released by the change; nothing of it is touched afterwards.
    changeStyle(quint64(object.toLongLong()));
}

void PNColor::changeStyle(quint64 style) {
    if (c()->style() == style) return;
    platform::UserDefaults::standard().setInteger(qint64(style), QString::fromLatin1(kLocal_ColorStyle));
    install(themeWithColorStyle(style));
    postChanged();
}

void PNColor::setTempStyle(quint64 style) {
    if (c()->style() == style) return;
    auto theme = themeWithColorStyle(style);
    theme->setIsTempStyle(true);
    install(theme);
    postChanged();
}

void PNColor::restoreDefaultStyle() {
    const quint64 saved = savedStyle();
    if (c()->style() == saved) return;
    auto theme = themeWithColorStyle(saved);
    install(theme);
    // Observers that skip previews also skip this return to the saved skin; observers that
    // re-read their colours still do.
    theme->setIsTempStyle(true);
    postChanged();
    theme->setIsTempStyle(false);
}

void PNColor::initDefaults() {
    setPn_text_gray2(QStringLiteral("626262"));
    setPn_text_placeholder(QStringLiteral("a5a5a5"));
    setPn_text_at(QStringLiteral("0072c1"));
    setPn_chat_bar_keyboard(QStringLiteral("e6e6e6"));
    setPn_vote_item_text_percent(QStringLiteral("626262"));
    setPn_vote_item_0(QStringLiteral("f19ec2"));
    setPn_vote_item_1(QStringLiteral("9cde92"));
    setPn_vote_item_2(QStringLiteral("facd89"));
    setPn_vote_item_3(QStringLiteral("81d4fa"));
    setPn_vote_item_4(QStringLiteral("a0a0a0"));
    setPn_ann_sel_text(QStringLiteral("82cd71"));
    setPn_ann_sel_audio(QStringLiteral("ee836f"));
    setPn_ann_sel_pic(QStringLiteral("f1bf72"));
    setPn_ann_sel_file(QStringLiteral("36c2ff"));
    setPn_ann_sel_vote(QStringLiteral("ef5581"));
    setPn_ann_sel_video(QStringLiteral("24d095"));
    setPn_ann_sel_sms(QStringLiteral("d06ce8"));
    setPn_ann_sel_baoming(QStringLiteral("448aca"));
    setPn_ann_sel_score(QStringLiteral("f39b76"));
    setPn_ann_score_star_n(QStringLiteral("7a7e83"));
    setPn_ann_score_star_p(QStringLiteral("ffe155"));
}
