/*
 * Declares a flat entity with no links to other records; its accessors come from the field list,
 * which the class and its source file both expand.
 */
#pragma once
// One entry of the public promotional activity list (the last list fetched).
#include "store/Entity.h"

// needPellionID is a Bool but isValidActivity is an Int, so the latter can hold values beyond 0
// and 1 and should not be read as a plain flag.
#define CD_PellionActivity_FIELDS(F)             \
    F(Text, x_id, X_id)                          \
    F(Int, activityType, ActivityType)           \
    F(Text, title, Title)                        \
    F(Text, subTitle, SubTitle)                  \
    F(Text, sponsor, Sponsor)                    \
    F(Text, source, Source)                      \
    F(Text, indexPicture, IndexPicture)          \
    F(Text, indexUrl, IndexUrl)                  \
    F(Text, visitUrl, VisitUrl)                  \
    F(Bool, needPellionID, NeedPellionID)        \
    F(Int, isValidActivity, IsValidActivity)     \
    F(Int, sortNumber, SortNumber)               \
    F(Int, startTime, StartTime)                 \
    F(Int, endTime, EndTime)                     \
    F(Int, publishTime, PublishTime)             \
    F(Int, createTime, CreateTime)

class CD_PellionActivity : public platform::store::ManagedObject {
    PN_ENTITY(CD_PellionActivity, CD_PellionActivity_FIELDS)
};
