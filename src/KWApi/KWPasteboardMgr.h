#pragma once

// The boards the share side has opened in this application, found by name. A name asked for in
// the other kind than it was made answers nothing. One per application process; main thread.

#include <memory>
#include <string>
#include <vector>

class KWPasteboard;
class KWObjectPasteboard;
class KWArrayPasteboard;

class KWPasteboardMgr {
public:
    static std::shared_ptr<KWPasteboardMgr> instance();

    std::shared_ptr<KWObjectPasteboard> getObjectPasteboardByName(const std::string& name);
    std::shared_ptr<KWArrayPasteboard> getArrayPasteboardByName(const std::string& name);

private:
    template <class Board>
    std::shared_ptr<Board> find(const std::string& name);

    std::vector<std::shared_ptr<KWPasteboard>> boards_;
};
