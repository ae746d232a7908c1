/*
 * Holds the position row an organisation links to as `mapInfo`. CD_OrganizationManager creates it
 * with the organisation and fills it from the record's `pos`; createNoProtectWithDictionary also
 * takes `lat` and `lng` from the first and second `gps` elements.
 */
#pragma once
// The position of an organisation.
#include "store/Entity.h"

class CD_Organization;

#define CD_Org_MapInfo_FIELDS(F)                                   \
    F(Double, lat, Lat)                                            \
    F(Double, lng, Lng)                                            \
    F(Text, city_id, City_id)                                      \
    F(Text, city_name, City_name)                                  \
    F(Text, address, Address)                                      \
    F(ToOne, organization, Organization, CD_Organization, mapInfo)
class CD_Org_MapInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_MapInfo, CD_Org_MapInfo_FIELDS)
};
