#pragma once
// The catalogue of red-dot identifiers. Each getter answers a new handle carrying only the
// identifier and its description; handles show and read markers and are never stored.
#include "UnreadObj.h"

class UnreadCode {
public:
    static UnreadCode& shared();

    static UnreadObj unreadObj(const QString& identifier, const QString& explain);

    UnreadObj pn_mainpage_huihua() const;
    UnreadObj pn_mainpage_tongxunlu() const;
    UnreadObj pn_mainpage_faxian() const;
    UnreadObj pn_mainpage_gengduo() const;
    UnreadObj pn_faxian_zeltaSound() const;
    UnreadObj pn_zeltaSound_menu() const;
    UnreadObj pn_chatmenu() const;
    UnreadObj pn_chatmenu_zelta_review() const;
    UnreadObj pn_gengduo_general() const;
    UnreadObj pn_gengduo_general_skin() const;
    UnreadObj pn_ann_detail_shorthand() const;

private:
    UnreadCode() = default;
};
