#pragma once
// The theme members in declaration order: X(getter, Setter, what it colours).
// A member ending _n is the normal form, _p the pressed or selected form.
#define PN_COLOR_MEMBERS(X) \
    X(pn_common, Pn_common) /* main accent colour: buttons, highlighted text and icons, selected items in most screens */ \
    X(pn_common_p, Pn_common_p) /* pressed form of the main accent colour; border of the default switch */ \
    X(pn_green, Pn_green) /* green text and marks of the wallet screens (trade records, transfers, trade results), the call introduction and tag reviews */ \
    X(pn_red, Pn_red) /* red text and marks: comment cells, wallet trade records and results, the input-length counter of text views, tag reviews, group member management */ \
    X(pn_blue, Pn_blue) /* link-style button titles of the login and registration screens */ \
    X(pn_text_gray0, Pn_text_gray0) /* lightest grey: faint text, lines and inactive backgrounds in composers, chat tool bars, text views and announcement cells */ \
    X(pn_text_gray1, Pn_text_gray1) /* secondary grey text: details, dates, counts */ \
    X(pn_text_gray2, Pn_text_gray2) /* dark grey body text of the announcement detail and the live video screen */ \
    X(pn_text_black, Pn_text_black) /* main near-black text */ \
    X(pn_text_placeholder, Pn_text_placeholder) /* placeholder text of the chat and composer inputs */ \
    X(pn_text_at, Pn_text_at) /* mention text (a name after an at sign) in conversation rows and chat bubbles */ \
    X(pn_cell_line, Pn_cell_line) /* separator lines of tables and cells */ \
    X(pn_header_bg, Pn_header_bg) /* section header background of tables */ \
    X(pn_header_text, Pn_header_text) /* section header text of tables */ \
    X(pn_cell_bg_n, Pn_cell_bg_n) /* cell background, normal */ \
    X(pn_cell_bg_p, Pn_cell_bg_p) /* cell and card background while pressed or selected */ \
    X(pn_cell_title, Pn_cell_title) /* cell title text */ \
    X(pn_cell_desc, Pn_cell_desc) /* cell description text */ \
    X(pn_cell_user_name, Pn_cell_user_name) /* user names in person cells */ \
    X(pn_iconbtn_n, Pn_iconbtn_n) /* icon buttons of the map-attention and friend-map screens and the local search history, normal */ \
    X(pn_iconbtn_p, Pn_iconbtn_p) /* the same icon buttons, pressed */ \
    X(pn_btngray_n, Pn_btngray_n) /* grey icons and buttons: unchecked marks, arrows, inactive states */ \
    X(pn_btngray_p, Pn_btngray_p) /* grey buttons, pressed (date picker arrows) */ \
    X(pn_navbar_bg, Pn_navbar_bg) /* navigation bar background */ \
    X(pn_navbar_title, Pn_navbar_title) /* navigation bar title (read by no screen) */ \
    X(pn_navbar_icon_n, Pn_navbar_icon_n) /* navigation bar icon buttons, normal */ \
    X(pn_navbar_icon_p, Pn_navbar_icon_p) /* navigation bar icon buttons, pressed */ \
    X(pn_toolbar_bg, Pn_toolbar_bg) /* home tab bar background (also the coupon detail bar) */ \
    X(pn_toolbar_icon_n, Pn_toolbar_icon_n) /* home tab icons, normal */ \
    X(pn_toolbar_icon_p, Pn_toolbar_icon_p) /* home tab icons, selected */ \
    X(pn_page_light_bg, Pn_page_light_bg) /* light screen background (every base screen) */ \
    X(pn_page_dark_bg, Pn_page_dark_bg) /* darker screen background: grouped tables, alert panels, skin chooser */ \
    X(pn_huihua_cell_time, Pn_huihua_cell_time) /* time in conversation rows (read by no screen) */ \
    X(pn_tongxunlu_bg, Pn_tongxunlu_bg) /* contacts tab background */ \
    X(pn_tongxunlu_header_bg, Pn_tongxunlu_header_bg) /* contacts section header background */ \
    X(pn_tongxunlu_cell_bg, Pn_tongxunlu_cell_bg) /* contact and member cell background */ \
    X(pn_tongxunlu_header_text, Pn_tongxunlu_header_text) /* contacts section header text */ \
    X(pn_tongxunlu_header_count, Pn_tongxunlu_header_count) /* member count in contacts section headers */ \
    X(pn_tongxunlu_user_mode, Pn_tongxunlu_user_mode) /* small status icons in contact cells and organisation headers */ \
    X(pn_chat_bg, Pn_chat_bg) /* background of the chat screens and of the announcement and activity lists */ \
    X(pn_chat_bar_bg, Pn_chat_bar_bg) /* chat input bar background */ \
    X(pn_chat_bar_top_line, Pn_chat_bar_top_line) /* top line of the chat input bar (read by no screen) */ \
    X(pn_chat_bar_input_border, Pn_chat_bar_input_border) /* border of the chat input field (read by no screen) */ \
    X(pn_chat_bar_keyboard, Pn_chat_bar_keyboard) /* keyboard panel background of the colour-chat and announcement-chat input bars */ \
    X(pn_chat_bar_icon_n, Pn_chat_bar_icon_n) /* chat input bar icons, normal */ \
    X(pn_chat_bar_icon_p, Pn_chat_bar_icon_p) /* chat input bar icons, pressed */ \
    X(pn_chat_bar_send_n, Pn_chat_bar_send_n) /* send button, normal */ \
    X(pn_chat_bar_send_p, Pn_chat_bar_send_p) /* send button, pressed */ \
    X(pn_chat_mine_bubble_text, Pn_chat_mine_bubble_text) /* own bubble text (read by no screen; see bubble text colours below) */ \
    X(pn_chat_else_bubble_text, Pn_chat_else_bubble_text) /* other's bubble text (read by no screen) */ \
    X(pn_gonggao_bottom_arrow, Pn_gonggao_bottom_arrow) /* bottom arrow of the announcement board */ \
    X(pn_gonggao_xiala_bg, Pn_gonggao_xiala_bg) /* drop-down background of the announcement board */ \
    X(pn_ann_cell_border, Pn_ann_cell_border) /* border of announcement and activity list cards */ \
    X(pn_ann_cell_sep_line, Pn_ann_cell_sep_line) /* separator inside announcement cards (read by no screen) */ \
    X(pn_call_log_in_success, Pn_call_log_in_success) /* call log: answered incoming call */ \
    X(pn_call_log_in_failure, Pn_call_log_in_failure) /* call log: missed incoming call */ \
    X(pn_call_log_out_success, Pn_call_log_out_success) /* call log: completed outgoing call */ \
    X(pn_call_log_out_failure, Pn_call_log_out_failure) /* call log: failed outgoing call */ \
    X(pn_more_cell_text, Pn_more_cell_text) /* text of the "more" tab cells and the add-people screen */ \
    X(pn_more_cell_icon, Pn_more_cell_icon) /* icons of the "more" tab cells and the add-people screen */ \
    X(pn_organization_avatar, Pn_organization_avatar) /* background of the generated organisation avatar (styles 1 to 4 only) */ \
    X(pn_vote_voted_by_self, Pn_vote_voted_by_self) /* vote option chosen by the user */ \
    X(pn_vote_voted_by_else, Pn_vote_voted_by_else) /* vote option chosen by others (read by no screen) */ \
    X(pn_vote_selected, Pn_vote_selected) /* selected vote or score option */ \
    X(pn_vote_item_text_percent, Pn_vote_item_text_percent) /* percentage text of vote and score results */ \
    X(pn_vote_item_0, Pn_vote_item_0) /* result bar of option 0 */ \
    X(pn_vote_item_1, Pn_vote_item_1) /* result bar of option 1 */ \
    X(pn_vote_item_2, Pn_vote_item_2) /* result bar of option 2 */ \
    X(pn_vote_item_3, Pn_vote_item_3) /* result bar of option 3 */ \
    X(pn_vote_item_4, Pn_vote_item_4) /* result bar of option 4 and beyond */ \
    X(pn_ann_sel_text, Pn_ann_sel_text) /* announcement kind chooser: text */ \
    X(pn_ann_sel_audio, Pn_ann_sel_audio) /* announcement kind chooser: voice */ \
    X(pn_ann_sel_pic, Pn_ann_sel_pic) /* announcement kind chooser: picture */ \
    X(pn_ann_sel_file, Pn_ann_sel_file) /* announcement kind chooser: file */ \
    X(pn_ann_sel_vote, Pn_ann_sel_vote) /* announcement kind chooser: vote */ \
    X(pn_ann_sel_video, Pn_ann_sel_video) /* announcement kind chooser: video */ \
    X(pn_ann_sel_sms, Pn_ann_sel_sms) /* announcement kind chooser: SMS */ \
    X(pn_ann_sel_baoming, Pn_ann_sel_baoming) /* announcement kind chooser: sign-up */ \
    X(pn_ann_sel_score, Pn_ann_sel_score) /* announcement kind chooser: score */ \
    X(pn_ann_score_star_n, Pn_ann_score_star_n) /* score stars, empty */ \
    X(pn_ann_score_star_p, Pn_ann_score_star_p) /* score stars, filled */ \
    X(iconcode_mainpage_huihua_n, Iconcode_mainpage_huihua_n) /* conversations tab, normal */ \
    X(iconcode_mainpage_huihua_p, Iconcode_mainpage_huihua_p) /* conversations tab, selected */ \
    X(iconcode_mainpage_tongxunlu_n, Iconcode_mainpage_tongxunlu_n) /* contacts tab, normal */ \
    X(iconcode_mainpage_tongxunlu_p, Iconcode_mainpage_tongxunlu_p) /* contacts tab, selected */ \
    X(iconcode_mainpage_faxian_n, Iconcode_mainpage_faxian_n) /* discover tab, normal */ \
    X(iconcode_mainpage_faxian_p, Iconcode_mainpage_faxian_p) /* discover tab, selected */ \
    X(iconcode_mainpage_gengduo_n, Iconcode_mainpage_gengduo_n) /* more tab, normal */ \
    X(iconcode_mainpage_gengduo_p, Iconcode_mainpage_gengduo_p) /* more tab, selected */
