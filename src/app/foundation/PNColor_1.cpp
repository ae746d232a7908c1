/*
 * Fills in the colours and home-tab icon codes of one skin through the setters, one call a member,
 * with three members copying a value set earlier in the run. The colour texts equal the first
 * column of kMembers in PNColor.cpp, and a colour changed in one of the two places leaves the
 * other as it was. Members without a call here, such as pn_text_gray2 and pn_text_at, keep the
 * value they had before.
 */
#include "foundation/PNColor_1.h"

#include "foundation/PNIconCodes.h"

// Members are set in declaration order, so a member that copies another reads the value
// that member already holds.
void PNColor_1::initMembers() {
    setPn_common(QStringLiteral("#45c01a"));
    setPn_common_p(QStringLiteral("#3FAB17"));
    // A literal of its own although it equals pn_common here: in kMembers the green is the same
    // for each skin while the accent colour varies.
    setPn_green(QStringLiteral("#45c01a"));
    setPn_red(QStringLiteral("ff3333"));
    setPn_blue(QStringLiteral("045da1"));
    setPn_text_gray0(QStringLiteral("d3d3d3"));
    setPn_text_gray1(QStringLiteral("888888"));
    setPn_text_black(QStringLiteral("404040"));
    setPn_cell_line(QStringLiteral("#ececec"));
    setPn_header_bg(QStringLiteral("f0f0f0"));
    setPn_header_text(QStringLiteral("909090"));
    setPn_cell_bg_n(QStringLiteral("#fafafa"));
    setPn_cell_bg_p(QStringLiteral("#e6e6e6"));
    setPn_cell_title(QStringLiteral("333333"));
    setPn_cell_desc(QStringLiteral("888888"));
    setPn_cell_user_name(QStringLiteral("404040"));
    setPn_iconbtn_n(QStringLiteral("#00CC66"));
    // Gives "#ececec"; placed ahead of setPn_cell_line, it would copy whatever that member held
    // before.
    setPn_iconbtn_p(pn_cell_line());
    setPn_btngray_n(QStringLiteral("#7a7e83"));
    setPn_btngray_p(QStringLiteral("#09bb07"));
    setPn_navbar_bg(QStringLiteral("#22292C"));
    setPn_navbar_title(QStringLiteral("#ffffff"));
    setPn_navbar_icon_n(QStringLiteral("#ffffff"));
    setPn_navbar_icon_p(QStringLiteral("ececec"));
    setPn_toolbar_bg(QStringLiteral("fafafa"));
    setPn_toolbar_icon_n(QStringLiteral("#333333"));
    setPn_toolbar_icon_p(QStringLiteral("#45c01a"));
    setPn_page_light_bg(QStringLiteral("#fafafa"));
    setPn_page_dark_bg(QStringLiteral("#f0f0f0"));
    setPn_huihua_cell_time(QStringLiteral("#999999"));
    // Follows pn_cell_bg_n, here "#fafafa"; the header background set next is a separate literal
    // and does not follow.
    setPn_tongxunlu_bg(pn_cell_bg_n());
    setPn_tongxunlu_header_bg(QStringLiteral("fafafa"));
    setPn_tongxunlu_cell_bg(QStringLiteral("ffffff"));
    setPn_tongxunlu_header_text(QStringLiteral("404040"));
    setPn_tongxunlu_header_count(QStringLiteral("76716a"));
    setPn_tongxunlu_user_mode(QStringLiteral("6699ff"));
    setPn_chat_bg(QStringLiteral("#ebebeb"));
    setPn_chat_bar_bg(QStringLiteral("#edf1ee"));
    setPn_chat_bar_top_line(QStringLiteral("bfbfbf"));
    setPn_chat_bar_input_border(QStringLiteral("bfbfbf"));
    setPn_chat_bar_icon_n(QStringLiteral("7a7e83"));
    setPn_chat_bar_icon_p(QStringLiteral("09bb07"));
    setPn_chat_bar_send_n(QStringLiteral("45c01a"));
    setPn_chat_bar_send_p(QStringLiteral("3FAB17"));
    setPn_chat_mine_bubble_text(QStringLiteral("#414141"));
    setPn_chat_else_bubble_text(QStringLiteral("#414141"));
    // Copies the text "#45c01a" itself, so a later setPn_common does not change this member.
    setPn_gonggao_bottom_arrow(pn_common());
    setPn_gonggao_xiala_bg(QStringLiteral("#edf1ee"));
    setPn_ann_cell_border(QStringLiteral("d1d1d1"));
    setPn_ann_cell_sep_line(QStringLiteral("d1d1d1"));
    setPn_call_log_in_success(QStringLiteral("039be5"));
    setPn_call_log_in_failure(QStringLiteral("ff3333"));
    setPn_call_log_out_success(QStringLiteral("00CC66"));
    setPn_call_log_out_failure(QStringLiteral("ff3333"));
    setPn_more_cell_text(QStringLiteral("333333"));
    setPn_more_cell_icon(QStringLiteral("737373"));
    // A null text, like the {} in this member's row of kMembers: the skin has no avatar colour,
    // and a reader must expect an empty string.
    setPn_organization_avatar(QString());
    setPn_vote_voted_by_self(QStringLiteral("a0ea84"));
    setPn_vote_voted_by_else(QStringLiteral("d2d2d2"));
    setPn_vote_selected(QStringLiteral("bdf0aa"));
    setIconcode_mainpage_huihua_n(PNIconCodes::E83D);
    setIconcode_mainpage_huihua_p(PNIconCodes::E838);
    setIconcode_mainpage_tongxunlu_n(PNIconCodes::E837);
    setIconcode_mainpage_tongxunlu_p(PNIconCodes::E874);
    setIconcode_mainpage_faxian_n(PNIconCodes::E84B);
    setIconcode_mainpage_faxian_p(PNIconCodes::E857);
    // Both forms of this tab take the same code, so the code alone does not tell selected from
    // normal.
    setIconcode_mainpage_gengduo_n(PNIconCodes::E82F);
    setIconcode_mainpage_gengduo_p(PNIconCodes::E82F);
}
