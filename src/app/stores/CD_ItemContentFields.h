#pragma once
// What an option of a vote and an item of a score both carry: a text, or a picture with its
// caption, and the voice and video attachments; used in the entities' field tables.

#define CD_ItemContent_FIELDS(F)                      \
    F(Text, t_text, T_text)                           \
    F(Text, p_text, P_text)                           \
    F(Text, p_filename, P_filename)                   \
    F(Text, p_sid, P_sid)                             \
    F(Text, p_o_url, P_o_url)                         \
    F(Text, p_t_url, P_t_url)                         \
    F(Text, vo_text, Vo_text)                         \
    F(Text, vo_filename, Vo_filename)                 \
    F(Text, vo_sid, Vo_sid)                           \
    F(Text, vo_url, Vo_url)                           \
    F(Double, vo_audio_length, Vo_audio_length)       \
    F(Text, vi_text, Vi_text)                         \
    F(Text, vi_url, Vi_url)
