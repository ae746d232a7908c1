/*
 * Builds a theme by copying one column of the table kMembers into a new object, and keeps the
 * current theme in gShared behind a mutex. c() fills it from the saved index when it is empty;
 * changeStyle, setTempStyle and restoreDefaultStyle compare with the current index, build a theme,
 * swap it in through install and then post the change. A change requested by notification reaches
 * each live theme and ends in changeStyle as well. Code that runs under the mutex, savedStyle and
 * themeWithColorStyle among it, must not call c(), because one thread cannot lock a std::mutex
 * twice.
 */
#include "foundation/PNColor.h"

#include <QtCore/QStringView>

#include <iterator>
#include <mutex>

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace {

// Guards the pointer gShared, not the members of the theme it points to.
std::mutex gSharedMutex;
// Null until the first c() and again after reloadShared.
std::shared_ptr<PNColor> gShared;

// The skins' display names, by style index.
constexpr std::array<QStringView, 5> kSkinNames{u"经典黑", u"清新绿", u"天空蓝", u"高贵红", u"琉璃蓝"};
constexpr size_t kSkinCount = kSkinNames.size();

// One member's value in each skin, in the order of kSkinNames. A null view leaves the member
// a null QString.
struct MemberValues {
    PNColor::Member member;
    // Also held by a theme of an index of no skin.
    bool everyTheme;
    // A theme of no skin reads entry 0 of the rows marked everyTheme, which is enough because
    // always() puts one value in all entries.
    std::array<QStringView, kSkinCount> bySkin;
};

using M = PNColor::Member;

constexpr std::array<QStringView, kSkinCount> inEverySkin(QStringView value) {
    std::array<QStringView, kSkinCount> values;
    values.fill(value);
    return values;
}
// The same value in every theme, of a skin or not.
constexpr MemberValues always(M member, QStringView value) { return {member, true, inEverySkin(value)}; }
// The same value in every skin; a theme of no skin leaves it empty.
constexpr MemberValues inSkins(M member, QStringView value) { return {member, false, inEverySkin(value)}; }
// A value per skin.
static_assert(kSkinCount == 5, "perSkin takes one value per skin");
// An empty {} in place of a value leaves the member null in that skin, as pn_organization_avatar
// does for the first one.
constexpr MemberValues perSkin(M member, QStringView s0, QStringView s1, QStringView s2, QStringView s3,
                               QStringView s4) {
    return {member, false, {s0, s1, s2, s3, s4}};
}

// Every member, in declaration order: colours as hex texts (with or without "#", as each screen
// was drawn with them), the home tab icons as codes of the icon font (PNIconCodes).
constexpr MemberValues kMembers[] = {
    perSkin(M::pn_common, u"#45c01a", u"#00CC66", u"#41a4ea", u"#d9213c", u"#1974df"),
    perSkin(M::pn_common_p, u"#3FAB17", u"#00a050", u"#288acf", u"#bc112a", u"#115eb8"),
    inSkins(M::pn_green, u"#45c01a"),
    inSkins(M::pn_red, u"ff3333"),
    inSkins(M::pn_blue, u"045da1"),
    inSkins(M::pn_text_gray0, u"d3d3d3"),
    inSkins(M::pn_text_gray1, u"888888"),
    always(M::pn_text_gray2, u"626262"),
    inSkins(M::pn_text_black, u"404040"),
    always(M::pn_text_placeholder, u"a5a5a5"),
    always(M::pn_text_at, u"0072c1"),
    perSkin(M::pn_cell_line, u"#ececec", u"ececec", u"#ececec", u"#ececec", u"#ececec"),
    inSkins(M::pn_header_bg, u"f0f0f0"),
    inSkins(M::pn_header_text, u"909090"),
    perSkin(M::pn_cell_bg_n, u"#fafafa", u"fafafa", u"#fafafa", u"#fafafa", u"#fafafa"),
    perSkin(M::pn_cell_bg_p, u"#e6e6e6", u"c1e3fb", u"#c1e3fb", u"#ffcdd2", u"#bad9fe"),
    inSkins(M::pn_cell_title, u"333333"),
    perSkin(M::pn_cell_desc, u"888888", u"999999", u"888888", u"888888", u"888888"),
    inSkins(M::pn_cell_user_name, u"404040"),
    inSkins(M::pn_iconbtn_n, u"#00CC66"),
    perSkin(M::pn_iconbtn_p, u"#ececec", u"#cccccc", u"cccccc", u"cccccc", u"cccccc"),
    inSkins(M::pn_btngray_n, u"#7a7e83"),
    inSkins(M::pn_btngray_p, u"#09bb07"),
    perSkin(M::pn_navbar_bg, u"#22292C", u"#00CC66", u"#41a4ea", u"#d9213c", u"#1974df"),
    inSkins(M::pn_navbar_title, u"#ffffff"),
    inSkins(M::pn_navbar_icon_n, u"#ffffff"),
    perSkin(M::pn_navbar_icon_p, u"ececec", u"#cccccc", u"ececec", u"ececec", u"ececec"),
    perSkin(M::pn_toolbar_bg, u"fafafa", u"#fafafa", u"fafafa", u"fafafa", u"fafafa"),
    inSkins(M::pn_toolbar_icon_n, u"#333333"),
    perSkin(M::pn_toolbar_icon_p, u"#45c01a", u"#00cc66", u"#41a4ea", u"#d9213c", u"#1974df"),
    perSkin(M::pn_page_light_bg, u"#fafafa", u"fafafa", u"#fafafa", u"#fafafa", u"#fafafa"),
    perSkin(M::pn_page_dark_bg, u"#f0f0f0", u"f0f0f0", u"#f0f0f0", u"#f0f0f0", u"#f0f0f0"),
    inSkins(M::pn_huihua_cell_time, u"#999999"),
    perSkin(M::pn_tongxunlu_bg, u"#fafafa", u"fafafa", u"fafafa", u"fafafa", u"fafafa"),
    inSkins(M::pn_tongxunlu_header_bg, u"fafafa"),
    inSkins(M::pn_tongxunlu_cell_bg, u"ffffff"),
    inSkins(M::pn_tongxunlu_header_text, u"404040"),
    inSkins(M::pn_tongxunlu_header_count, u"76716a"),
    inSkins(M::pn_tongxunlu_user_mode, u"6699ff"),
    perSkin(M::pn_chat_bg, u"#ebebeb", u"#e8ece9", u"#e5e5e5", u"#e5e5e5", u"#e5e5e5"),
    inSkins(M::pn_chat_bar_bg, u"#edf1ee"),
    inSkins(M::pn_chat_bar_top_line, u"bfbfbf"),
    inSkins(M::pn_chat_bar_input_border, u"bfbfbf"),
    always(M::pn_chat_bar_keyboard, u"e6e6e6"),
    perSkin(M::pn_chat_bar_icon_n, u"7a7e83", u"#737373", u"7a7e83", u"7a7e83", u"7a7e83"),
    perSkin(M::pn_chat_bar_icon_p, u"09bb07", u"#00CC66", u"41a4ea", u"d9213c", u"1974df"),
    perSkin(M::pn_chat_bar_send_n, u"45c01a", u"00CC66", u"41a4ea", u"d9213c", u"2987f6"),
    perSkin(M::pn_chat_bar_send_p, u"3FAB17", u"00a050", u"288acf", u"bc112a", u"176cd0"),
    inSkins(M::pn_chat_mine_bubble_text, u"#414141"),
    perSkin(M::pn_chat_else_bubble_text, u"#414141", u"#414141", u"#fafafa", u"#414141", u"#414141"),
    perSkin(M::pn_gonggao_bottom_arrow, u"#45c01a", u"#00CC66", u"41a4ea", u"d9213c", u"1974df"),
    inSkins(M::pn_gonggao_xiala_bg, u"#edf1ee"),
    inSkins(M::pn_ann_cell_border, u"d1d1d1"),
    inSkins(M::pn_ann_cell_sep_line, u"d1d1d1"),
    inSkins(M::pn_call_log_in_success, u"039be5"),
    inSkins(M::pn_call_log_in_failure, u"ff3333"),
    inSkins(M::pn_call_log_out_success, u"00CC66"),
    inSkins(M::pn_call_log_out_failure, u"ff3333"),
    inSkins(M::pn_more_cell_text, u"333333"),
    inSkins(M::pn_more_cell_icon, u"737373"),
    perSkin(M::pn_organization_avatar, {}, u"00CC66", u"32c5d6", u"ff5252", u"41a9b6"),
    perSkin(M::pn_vote_voted_by_self, u"a0ea84", u"84e7b6", u"afddfe", u"ff7b7b", u"94c5ff"),
    inSkins(M::pn_vote_voted_by_else, u"d2d2d2"),
    perSkin(M::pn_vote_selected, u"bdf0aa", u"b0f2d1", u"c1e3fb", u"fea7a7", u"bad9fe"),
    always(M::pn_vote_item_text_percent, u"626262"),
    always(M::pn_vote_item_0, u"f19ec2"),
    always(M::pn_vote_item_1, u"9cde92"),
    always(M::pn_vote_item_2, u"facd89"),
    always(M::pn_vote_item_3, u"81d4fa"),
    always(M::pn_vote_item_4, u"a0a0a0"),
    always(M::pn_ann_sel_text, u"82cd71"),
    always(M::pn_ann_sel_audio, u"ee836f"),
    always(M::pn_ann_sel_pic, u"f1bf72"),
    always(M::pn_ann_sel_file, u"36c2ff"),
    always(M::pn_ann_sel_vote, u"ef5581"),
    always(M::pn_ann_sel_video, u"24d095"),
    always(M::pn_ann_sel_sms, u"d06ce8"),
    always(M::pn_ann_sel_baoming, u"448aca"),
    always(M::pn_ann_sel_score, u"f39b76"),
    always(M::pn_ann_score_star_n, u"7a7e83"),
    always(M::pn_ann_score_star_p, u"ffe155"),
    inSkins(M::iconcode_mainpage_huihua_n, u"\uE83D"),
    perSkin(M::iconcode_mainpage_huihua_p, u"\uE838", u"\uE820", u"\uE820", u"\uE820", u"\uE820"),
    inSkins(M::iconcode_mainpage_tongxunlu_n, u"\uE837"),
    perSkin(M::iconcode_mainpage_tongxunlu_p, u"\uE874", u"\uE867", u"\uE867", u"\uE867", u"\uE867"),
    inSkins(M::iconcode_mainpage_faxian_n, u"\uE84B"),
    perSkin(M::iconcode_mainpage_faxian_p, u"\uE857", u"\uE822", u"\uE822", u"\uE822", u"\uE822"),
    inSkins(M::iconcode_mainpage_gengduo_n, u"\uE82F"),
    inSkins(M::iconcode_mainpage_gengduo_p, u"\uE82F"),
};

// Row i must name member i. Together with the size check this proves that no member is missing or
// listed twice; a missing row would otherwise just leave its member empty in every theme.
constexpr bool everyMemberInDeclarationOrder() {
    if (std::size(kMembers) != size_t(PNColor::kMemberCount)) return false;
    for (size_t i = 0; i < std::size(kMembers); ++i)
        if (kMembers[i].member != M(i)) return false;
    return true;
}
static_assert(everyMemberInDeclarationOrder(), "kMembers has one row per member, in declaration order");

// Built once, on the first call; the language makes the initialisation of a local static
// thread-safe, so callers need no lock.
const QStringList& styleNames() {
    static const QStringList names = [] {
        QStringList list;
        for (QStringView name : kSkinNames) list << name.toString();
        return list;
    }();
    return names;
}

quint64 savedStyle() {
    // A missing key reads as 0, the first skin; so does an index of no skin (a damaged or
    // foreign settings file), rather than a theme without a name that no chooser marks.
    const qint64 saved = platform::UserDefaults::standard().integerForKey(QString::fromLatin1(kLocal_ColorStyle));
    // With five skins, 0 to 4 pass, while -1 or 7 gives 0. The sign is tested before the cast,
    // which would turn -1 into a huge index.
    return saved >= 0 && saved < PNColor::allStyleNames().size() ? quint64(saved) : 0;
}

// Call this after install has returned: the mutex is free by then, so an observer may call c() and
// gets the new theme.
void postChanged() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kNotifyColorStyleChanged));
}

}  // namespace

PNColor::PNColor() = default;

// The observer registered in initWithColorStyle captures the bare this pointer, so it has to go
// before the object does.
PNColor::~PNColor() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// The caller gets its own reference, so its theme stays alive even if another one is installed
// meanwhile. Building under the lock keeps two first callers from making two themes.
std::shared_ptr<PNColor> PNColor::c() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = themeWithColorStyle(savedStyle());
    return gShared;
}

void PNColor::reloadShared() {
    // Declared before the lock and therefore destroyed after it, so the old theme's destructor
    // reaches the notification center with the mutex already free.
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
    // The comparison is made on the full unsigned value, so the narrowing to int only sees indexes
    // from 0 to 4.
    return style < quint64(styleNames().size()) ? styleNames().at(int(style)) : QString();
}

QString PNColor::classNameForStyle(quint64 style) {
    // The identifiers count from 1 and the indexes from 0: style 0 gives "PNColor_1" and style 4
    // "PNColor_5".
    if (style < kSkinCount) return QStringLiteral("PNColor_%1").arg(style + 1);
    return QStringLiteral("PNColor");
}

quint64 PNColor::styleForStyleName(const QString& name) {
    for (int i = 0; i < styleNames().size(); ++i)
        if (styleNames().at(i) == name) return quint64(i);
    // The same answer as for the first skin's name, so a caller cannot tell an unknown name from
    // that skin.
    return 0;
}

std::shared_ptr<PNColor> PNColor::themeWithColorStyle(quint64 style) {
    // Plain new, because the constructor is private and std::make_shared could not call it.
    std::shared_ptr<PNColor> theme(new PNColor);
    theme->initWithColorStyle(style);
    return theme;
}

// Runs once for each new theme. Style 9, for example, gets an empty name, "626262" for
// pn_text_gray2 from an everyTheme row, and a null pn_common, whose row is skipped.
void PNColor::initWithColorStyle(quint64 style) {
    style_ = style;
    styleName_ = styleNameForStyle(style);
    isTempStyle_ = false;
    const bool skin = style < kSkinCount;
    for (const MemberValues& row : kMembers)
        if (skin || row.everyTheme) values_[size_t(row.member)] = row.bySkin[skin ? size_t(style) : 0].toString();
    // The object's address is the key under which the destructor removes this observer. Every
    // theme registers, including an old one that some caller still holds, so one request can
    // arrive several times.
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), QString::fromLatin1(kNotifyChangeColorStyle),
        [this](const platform::Notification& n) { onChangeColorStyle(n.object); });
}

void PNColor::onChangeColorStyle(const QVariant& object) {
    // This theme may be released by the change; nothing of it is touched afterwards.
    changeStyle(quint64(object.toLongLong()));
}

void PNColor::changeStyle(quint64 style) {
    // Also ends repeated requests: when several live themes get the same notification, the first
    // one makes the change and the others find the style already current.
    if (c()->style() == style) return;
    // The index is saved and the theme installed before the post, so an observer finds both up to
    // date.
    platform::UserDefaults::standard().setInteger(qint64(style), QString::fromLatin1(kLocal_ColorStyle));
    install(themeWithColorStyle(style));
    postChanged();
}

void PNColor::setTempStyle(quint64 style) {
    if (c()->style() == style) return;
    auto theme = themeWithColorStyle(style);
    // Marked before install, so nobody can get the preview from c() without its flag. Nothing is
    // written to the user defaults, which is what lets restoreDefaultStyle find the earlier skin.
    theme->setIsTempStyle(true);
    install(theme);
    postChanged();
}

void PNColor::restoreDefaultStyle() {
    const quint64 saved = savedStyle();
    // Only the indexes are compared. With skin 1 saved and skin 3 previewed, 3 differs from 1 and
    // a fresh theme of skin 1 is installed.
    if (c()->style() == saved) return;
    auto theme = themeWithColorStyle(saved);
    // The local pointer keeps this theme alive for the flag changes below, even if an observer
    // installs another one during the post.
    install(theme);
    // Observers that skip previews also skip this return to the saved skin; observers that
    // re-read their colours still do.
    theme->setIsTempStyle(true);
    postChanged();
    // The flag is up only while the post runs, so it reaches just the observers called within it;
    // afterwards the theme counts as a normal one.
    theme->setIsTempStyle(false);
}
