/*
 * Declares three entities by means of field tables. Each table is a macro that applies another
 * macro, F, to its fields, and PN_ENTITY takes the table to build the class members. A line gives
 * the kind of value, the stored name and the form used in the setter: F(Text, msg_id, Msg_id)
 * stands behind msg_id() and setMsg_id(). The managers fill these records from dictionaries;
 * CD_Message adds only the step from colour code to colour.
 */
#pragma once
// Message-related records of the object store: a message record (the content of an
// announcement comment), the last history page received for a conversation, and one item of
// an announcement's live teletext.
#include <QtGui/QColor>

#include "store/Entity.h"

// Declared ahead because the table of CD_Message links to this class, which is defined further
// down.
class CD_MessagePageInfo;

// The stored names double as text keys: dictionaries are matched against them and queries name
// them, as in Attr(QStringLiteral("msg_id")). Renaming a field therefore means changing those
// strings too, and the compiler does not point them out. msg_content_type is overwritten after
// each fill in CD_MessageManager with a kind derived from msg_type.
#define CD_Message_FIELDS(F)                                    \
    F(Text, msg_id, Msg_id)                                     \
    F(Int, msg_type, Msg_type)                                  \
    F(Int, msg_content_type, Msg_content_type)                  \
    F(Text, text_content, Text_content)                         \
    F(Text, text, Text)                                         \
    F(Text, description_content, Description_content)           \
    F(Text, description_color, Description_color)               \
    F(Text, image_url, Image_url)                               \
    F(Text, original_img_url, Original_img_url)                 \
    F(Text, breviary_img_url, Breviary_img_url)                 \
    F(Text, thumbnail_image_url, Thumbnail_image_url)           \
    F(Text, sound_url, Sound_url)                               \
    F(Text, voice_url, Voice_url)                               \
    F(Double, audio_length, Audio_length)                       \
    F(Text, video_url, Video_url)                               \
    F(Text, file_url, File_url)                                 \
    F(Text, file_name, File_name)                               \
    F(Double, file_size, File_size)                             \
    F(Double, file_create_time, File_create_time)               \
    F(Double, file_modify_time, File_modify_time)               \
    F(Double, size, Size)                                       \
    F(Bool, is_share_msg, Is_share_msg)                         \
    F(Text, from_msg_id, From_msg_id)                           \
    F(Int, from_msg_type, From_msg_type)                        \
    F(Text, from_msg_description, From_msg_description)         \
    F(Text, my_uid, My_uid)                                     \
    F(Text, name, Name)                                         \
    F(Text, opt_id, Opt_id)                                     \
    F(Text, org_id, Org_id)                                     \
    F(Text, qid, Qid)                                           \
    F(Text, activity_id, Activity_id)                           \
    F(Text, msg_client_tag, Msg_client_tag)                     \
    F(Double, msg_time, Msg_time)                               \
    F(Double, time, Time)                                       \
    F(Double, create_time, Create_time)                         \
    F(Double, modify_time, Modify_time)                         \
    F(Int, type, Type)                                          \
    F(ToOne, lastMsgPageInfo, LastMsgPageInfo, CD_MessagePageInfo, )

class CD_Message : public platform::store::ManagedObject {
    PN_ENTITY(CD_Message, CD_Message_FIELDS)
public:
    // The colour of `description_color` when it is not empty, else the given default.
    QColor description_color_color(const QColor& defaultColor) const;

    // How a colour code becomes a colour (the app shell's message colours); until it is
    // set, a code is read as a hex colour.
    using ColorResolver = std::function<QColor(const QString&)>;
    // Replaces the former resolver for all messages; an empty function brings back the hex
    // reading. The resolver runs on the thread that asks for the colour and outside the lock, so
    // it has to cope with simultaneous calls if colours are asked for on several threads.
    static void setColorResolver(ColorResolver resolver);
};

// msg_category and opt_id together identify a record: CD_MessagePageInfoManager looks for that
// pair before it creates one, so the next page of the same conversation overwrites the values of
// the page before.
#define CD_MessagePageInfo_FIELDS(F)   \
    F(Int, msg_category, Msg_category) \
    F(Text, opt_id, Opt_id)            \
    F(Double, begin_time, Begin_time)  \
    F(Double, end_time, End_time)      \
    F(Int, msg_count, Msg_count)       \
    F(Int, page_index, Page_index)     \
    F(Int, page_size, Page_size)

class CD_MessagePageInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_MessagePageInfo, CD_MessagePageInfo_FIELDS)
};

// content_type is worked out from msg_type by CD_ShortHandsManager, which also replaces text when
// it does not know the kind. msg_id does not single out a record here, since the same dictionary
// saved twice makes two items.
#define CD_ShortHands_FIELDS(F)          \
    F(Text, msg_id, Msg_id)              \
    F(Int, msg_type, Msg_type)           \
    F(Int, content_type, Content_type)   \
    F(Text, text, Text)                  \
    F(Text, text_color, Text_color)      \
    F(Text, o_url, O_url)                \
    F(Text, file_name, File_name)        \
    F(Double, ct, Ct)                    \
    F(Text, slice_id, Slice_id)          \
    F(Text, slice_info, Slice_info)      \
    F(Text, my_uid, My_uid)

class CD_ShortHands : public platform::store::ManagedObject {
    PN_ENTITY(CD_ShortHands, CD_ShortHands_FIELDS)
};
