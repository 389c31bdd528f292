/*
 * Adds the six shared reply keys to a class's own keys; std::map::insert keeps the class's own
 * entry when a name collides.
 */
#include "Common/models/StreetCategoryModel.h"

std::map<std::string, std::string> StreetCategoryModel::categoryKeysWith(std::map<std::string, std::string> own)
{
    own.insert({
        { "name", "name" },
        { "iconUrl", "iconUrl" },
        { "remark", "remark" },
        { "cid1s", "cid1s" },
        { "cid2s", "cid2s" },
        { "cid3s", "cid3s" },
    });
    return own;
}
