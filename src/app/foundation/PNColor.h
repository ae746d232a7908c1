#pragma once
// The theme: the current skin's named colours (hex texts) and home-tab icon codes. One shared
// theme is current at a time; a change builds a new theme object and replaces the shared one
// whole, so a caller that holds a theme keeps a consistent set of colours. Every skin's values
// stand in one table (PNColor.cpp), one row a member and one column a skin.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <memory>

#include "foundation/PNColorMembers.h"

// Posted (no object) after the shared theme was replaced.
inline constexpr const char* kNotifyColorStyleChanged = "kNotifyColorStyleChanged";
// Observed by every theme object: its object is a style index to change to.
inline constexpr const char* kNotifyChangeColorStyle = "kNotifyChangeColorStyle";
// User-default key of the saved style index.
inline constexpr const char* kLocal_ColorStyle = "kLocal_ColorStyle";

class PNColor final {
public:
    // The members by their getters' names, in declaration order.
    enum class Member {
#define PN_COLOR_ENUMERATOR(name, Name) name,
        PN_COLOR_MEMBERS(PN_COLOR_ENUMERATOR)
#undef PN_COLOR_ENUMERATOR
    };
#define PN_COLOR_COUNT(name, Name) +1
    static constexpr int kMemberCount = 0 PN_COLOR_MEMBERS(PN_COLOR_COUNT);
#undef PN_COLOR_COUNT

    ~PNColor();
    PNColor(const PNColor&) = delete;
    PNColor& operator=(const PNColor&) = delete;

    // The shared current theme, built from the saved style on first use.
    static std::shared_ptr<PNColor> c();
    // Drops the shared theme so that the next c() reads the saved style again (tests start
    // every case from a fresh data root).
    static void reloadShared();

    static QStringList allStyleNames();
    // Empty for an index outside 0..4.
    static QString styleNameForStyle(quint64 style);
    // The skin's identifier, "PNColor_1".."PNColor_5"; "PNColor" for any other index.
    static QString classNameForStyle(quint64 style);
    // 0 when no display name matches.
    static quint64 styleForStyleName(const QString& name);

    // Makes the style current and saved; nothing when it is already the current style.
    static void changeStyle(quint64 style);
    // Makes the style current without saving it (a preview).
    static void setTempStyle(quint64 style);
    // Returns to the saved style; nothing when that is already current.
    static void restoreDefaultStyle();

    // A new theme holding the style's values; an index of no skin holds only the values every
    // theme shares, its other members empty.
    static std::shared_ptr<PNColor> themeWithColorStyle(quint64 style);

    quint64 style() const { return style_; }
    QString styleName() const { return styleName_; }
    bool isTempStyle() const { return isTempStyle_; }
    void setIsTempStyle(bool temp) { isTempStyle_ = temp; }

#define PN_COLOR_ACCESSORS(name, Name)                                              \
    const QString& name() const { return values_[size_t(Member::name)]; }         \
    void set##Name(const QString& value) { values_[size_t(Member::name)] = value; }
    PN_COLOR_MEMBERS(PN_COLOR_ACCESSORS)
#undef PN_COLOR_ACCESSORS

private:
    PNColor();
    void initWithColorStyle(quint64 style);
    void onChangeColorStyle(const QVariant& object);
    static void install(std::shared_ptr<PNColor> theme);

    quint64 style_ = 0;
    QString styleName_;
    bool isTempStyle_ = false;
    std::array<QString, kMemberCount> values_;
};
