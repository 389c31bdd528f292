/*
 * Keeps every board opened in this process in one list. A repeated name gives back the same board
 * object; the first request for a name creates it.
 */
#include "src/KWApi/KWPasteboardMgr.h"

#include "platform/foundation/ApplicationContext.h"
#include "src/KWApi/KWPasteboard.h"

std::shared_ptr<KWPasteboardMgr> KWPasteboardMgr::instance()
{
    return platform::ApplicationContext::current()->shared<KWPasteboardMgr>(
        [] { return std::make_shared<KWPasteboardMgr>(); });
}

template <class Board>
std::shared_ptr<Board> KWPasteboardMgr::find(const std::string& name)
{
    // An empty name makes no board.
    if (name.empty())
        return nullptr;
    for (const auto& board : boards_) {
        if (board->name() == name)
            return std::dynamic_pointer_cast<Board>(board);
    }
    auto board = Board::initWithName(name);
    boards_.push_back(board);
    return board;
}

std::shared_ptr<KWObjectPasteboard> KWPasteboardMgr::getObjectPasteboardByName(const std::string& name)
{
    return find<KWObjectPasteboard>(name);
}

std::shared_ptr<KWArrayPasteboard> KWPasteboardMgr::getArrayPasteboardByName(const std::string& name)
{
    return find<KWArrayPasteboard>(name);
}
