/*
 * Maps a response selector name to the session delegate's member function of that name and calls
 * it. `responseOperation` scans a fixed table of fifteen name and member-pointer pairs.
 * `performResponse` calls the member only when two things hold: the table has the name, and the
 * delegate's `respondsToSelector` admits it. A false answer tells the caller that the response
 * reached no operation.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"

#include <array>
#include <utility>

ZodoruzSessionDelegate::ResponseOperation ZodoruzSessionDelegate::responseOperation(std::string_view selector)
{
    // The design builds these selectors from names at run time; the table is the closed set a
    // built name may reach, so a name from another application reaches nothing else.
    static constexpr std::array<std::pair<std::string_view, ResponseOperation>, 15> operations { {
        { "getUserInfoResponse:", &ZodoruzSessionDelegate::getUserInfoResponse },
        { "getListAlbumResponse:", &ZodoruzSessionDelegate::getListAlbumResponse },
        { "getListPhotoResponse:", &ZodoruzSessionDelegate::getListPhotoResponse },
        { "checkPageFansResponse:", &ZodoruzSessionDelegate::checkPageFansResponse },
        { "addShareResponse:", &ZodoruzSessionDelegate::addShareResponse },
        { "addAlbumResponse:", &ZodoruzSessionDelegate::addAlbumResponse },
        { "uploadPicResponse:", &ZodoruzSessionDelegate::uploadPicResponse },
        { "addOneBlogResponse:", &ZodoruzSessionDelegate::addOneBlogResponse },
        { "addTopicResponse:", &ZodoruzSessionDelegate::addTopicResponse },
        { "setUserHeadpicResponse:", &ZodoruzSessionDelegate::setUserHeadpicResponse },
        { "getVipInfoResponse:", &ZodoruzSessionDelegate::getVipInfoResponse },
        { "getVipRichInfoResponse:", &ZodoruzSessionDelegate::getVipRichInfoResponse },
        { "matchNickTipsResponse:", &ZodoruzSessionDelegate::matchNickTipsResponse },
        { "getIntimateFriendsResponse:", &ZodoruzSessionDelegate::getIntimateFriendsResponse },
        { "sendStoryResponse:", &ZodoruzSessionDelegate::sendStoryResponse },
    } };
    // Names must match exactly, trailing colon included, so "getUserInfoResponse" without the
    // colon gives null.
    for (const auto& [name, operation] : operations)
        if (name == selector)
            return operation;
    return nullptr;
}

bool ZodoruzSessionDelegate::performResponse(std::string_view selector, const std::shared_ptr<APIResponse>& response)
{
    const auto operation = responseOperation(selector);
    // Both checks are needed: the table alone would call the base class's empty member on a
    // delegate that never overrode it. Because the base `respondsToSelector` returns false, a
    // plain delegate gets false for every name.
    if (!operation || !respondsToSelector(selector))
        return false;
    (this->*operation)(response);
    // True only says that the operation ran, not that it handled the response.
    return true;
}
