-- The database shipped with the app and copied for each user ("Pellion2"): the conversation
-- list, the tag tables of every tag kind, the map attention tables, discussion groups and
-- industries. Every table starts empty. Column names are those the owning stores bind and
-- read; types are chosen so that bound numbers and quoted numbers compare alike.
PRAGMA user_version = 2;

-- Conversation rows. mid is a plain row id (not AUTOINCREMENT): the first row inserted into
-- an empty table is the notice list and must get mid 1.
CREATE TABLE IF NOT EXISTS Message (
    mid INTEGER PRIMARY KEY,
    opt_id TEXT,
    image_url TEXT,
    title TEXT,
    content TEXT,
    time REAL,
    type INTEGER,
    categoryId INTEGER,
    isread INTEGER DEFAULT 0,
    deleted INTEGER DEFAULT 0,
    unreadCount INTEGER DEFAULT 0,
    reserved TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS Message_conversation ON Message (opt_id, categoryId);

-- One table of tag entries per tag kind; IsSearched is never written by an insert and must
-- start at 0.
CREATE TABLE IF NOT EXISTS HobbyTagInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS HobbyTagInformation_owner ON HobbyTagInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS HobbyTagInformation_uid ON HobbyTagInformation (uid);

CREATE TABLE IF NOT EXISTS NeedTagInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS NeedTagInformation_owner ON NeedTagInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS NeedTagInformation_uid ON NeedTagInformation (uid);

CREATE TABLE IF NOT EXISTS AdeptTagInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS AdeptTagInformation_owner ON AdeptTagInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS AdeptTagInformation_uid ON AdeptTagInformation (uid);

CREATE TABLE IF NOT EXISTS TutorDemandInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS TutorDemandInformation_owner ON TutorDemandInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS TutorDemandInformation_uid ON TutorDemandInformation (uid);

CREATE TABLE IF NOT EXISTS TutorSupplyInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS TutorSupplyInformation_owner ON TutorSupplyInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS TutorSupplyInformation_uid ON TutorSupplyInformation (uid);

CREATE TABLE IF NOT EXISTS ZeltaProblemTagInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ZeltaProblemTagInformation_owner
    ON ZeltaProblemTagInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS ZeltaProblemTagInformation_uid ON ZeltaProblemTagInformation (uid);

CREATE TABLE IF NOT EXISTS ZeltaAnswerTagInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS ZeltaAnswerTagInformation_owner
    ON ZeltaAnswerTagInformation (OwnerTagId);
CREATE INDEX IF NOT EXISTS ZeltaAnswerTagInformation_uid ON ZeltaAnswerTagInformation (uid);

CREATE TABLE IF NOT EXISTS IndustryTagInformation (
    TagId TEXT, MyEvaluate TEXT, CreateTime REAL, ModifyTime REAL, TagName TEXT,
    BeGood INTEGER DEFAULT 0, BeBad INTEGER DEFAULT 0, ReviewCount INTEGER DEFAULT 0,
    OwnerTagId TEXT, uid TEXT, IsReviewAble INTEGER DEFAULT 0, IsSearched INTEGER DEFAULT 0,
    industry_id TEXT
);
CREATE INDEX IF NOT EXISTS IndustryTagInformation_owner
    ON IndustryTagInformation (OwnerTagId, industry_id);
CREATE INDEX IF NOT EXISTS IndustryTagInformation_uid ON IndustryTagInformation (uid, industry_id);

-- The tag counters and switches of each user whose tag list was fetched: one row per uid.
CREATE TABLE IF NOT EXISTS UserTagInfo (
    uid TEXT,
    MyHobbyReviewCount INTEGER DEFAULT 0,
    MyIntrestReviewCount INTEGER DEFAULT 0,
    MyNeedReviewCount INTEGER DEFAULT 0,
    MyTutorDemandReviewCount INTEGER DEFAULT 0,
    MyTutorSupplyReviewCount INTEGER DEFAULT 0,
    MyZeltaAnswerReviewCount INTEGER DEFAULT 0,
    MyZeltaProblemReviewCount INTEGER DEFAULT 0,
    MyIndustryReviewCount INTEGER DEFAULT 0,
    CreateTime REAL,
    ModifyTime REAL,
    IsHobbyDontDisturb INTEGER DEFAULT 0,
    IsNeedDontDisturb INTEGER DEFAULT 0,
    IsAdeptDontDisturb INTEGER DEFAULT 0,
    IsTutorDemandDontDisturb INTEGER DEFAULT 0,
    IsTutorSupplyDontDisturb INTEGER DEFAULT 0,
    IsZeltaAnswerDontDisturb INTEGER DEFAULT 0,
    IsZeltaProblemDontDisturb INTEGER DEFAULT 0,
    industryDontDisturbInfo TEXT,
    IsOnlyShowVolunteer INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS UserTagInfo_uid ON UserTagInfo (uid);

-- Map attention: relations, per-day fetched spans, footprints and points awaiting upload.
CREATE TABLE IF NOT EXISTS attentionUserList (
    create_time REAL DEFAULT 0,
    disband_time REAL DEFAULT 0,
    attention_status INTEGER DEFAULT 0,
    called_uid TEXT,
    calling_uid TEXT,
    my_uid TEXT
);
CREATE INDEX IF NOT EXISTS attentionUserList_pair ON attentionUserList (called_uid, calling_uid);

CREATE TABLE IF NOT EXISTS attentionUserInfo (
    ownerUid TEXT,
    day TEXT,
    beginValidTime REAL DEFAULT 0,
    endValidTime REAL DEFAULT 0,
    finished INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS attentionUserInfo_day ON attentionUserInfo (ownerUid, day);

CREATE TABLE IF NOT EXISTS attentionLocationInfo (
    ownerUid TEXT,
    gpsTime REAL,
    longitude REAL,
    latitude REAL,
    locationType INTEGER DEFAULT 0,
    pointRange INTEGER DEFAULT 0
);
-- A point is kept once per owner and time (version 2; older files drop their repeats first).
CREATE UNIQUE INDEX IF NOT EXISTS attentionLocationInfo_point ON attentionLocationInfo (ownerUid, gpsTime);

CREATE TABLE IF NOT EXISTS attentionLocationInfoUnupload (
    ownerUid TEXT,
    gpsTime REAL,
    longitude REAL,
    latitude REAL,
    locationType INTEGER DEFAULT 0,
    pointRange INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS attentionLocationInfoUnupload_point
    ON attentionLocationInfoUnupload (ownerUid, gpsTime);

-- Discussion groups around a tag, and their messages.
CREATE TABLE IF NOT EXISTS DiscussionModel (
    DGId TEXT,
    DGName TEXT,
    CreateTime REAL,
    ModifyTime REAL,
    CurUserCount INTEGER DEFAULT 0,
    AllUserCount INTEGER DEFAULT 0,
    VisitUserCount INTEGER DEFAULT 0,
    OnlineUserCount INTEGER DEFAULT 0,
    LimitUserCount INTEGER DEFAULT 0,
    TagNames TEXT,
    CityId TEXT,
    CityName TEXT,
    industry_id TEXT
);
CREATE INDEX IF NOT EXISTS DiscussionModel_id ON DiscussionModel (DGId);

CREATE TABLE IF NOT EXISTS DiscussionGroupChat (
    optUid TEXT,
    memberUid TEXT,
    isMyMessage INTEGER DEFAULT 0,
    contentType INTEGER DEFAULT 0,
    textContent TEXT,
    imageUrl TEXT,
    thumbnailImageUrl TEXT,
    soundUrl TEXT,
    audioText TEXT,
    description_color TEXT,
    msgTimestamp REAL,
    isRead INTEGER DEFAULT 0,
    isSend INTEGER DEFAULT 0,
    isFailed INTEGER DEFAULT 0,
    messageId TEXT,
    UserName TEXT,
    UserAvatar TEXT,
    UserThAvatar TEXT,
    UserStatus INTEGER DEFAULT 0,
    audio_length REAL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS DiscussionGroupChat_group ON DiscussionGroupChat (optUid, msgTimestamp);
CREATE INDEX IF NOT EXISTS DiscussionGroupChat_message ON DiscussionGroupChat (messageId);

-- Industries of the industry portal, one row per (x_id, uid).
CREATE TABLE IF NOT EXISTS IndustryModel (
    x_id TEXT,
    logo TEXT,
    name TEXT,
    sms_reg_number TEXT,
    industry_detail TEXT,
    create_time REAL,
    modify_time REAL,
    org_count INTEGER DEFAULT 0,
    max_org_count INTEGER DEFAULT 0,
    authorize_normal_manager_count INTEGER DEFAULT 0,
    max_authorize_normal_manager_count INTEGER DEFAULT 0,
    authorize_normal_manager_level INTEGER DEFAULT 0,
    authorize_uid TEXT,
    industry_remark TEXT,
    create_uid TEXT,
    uid TEXT,
    snname TEXT,
    has_map INTEGER DEFAULT 0,
    has_web INTEGER DEFAULT 0,
    web_login_type INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS IndustryModel_key ON IndustryModel (x_id, uid);
