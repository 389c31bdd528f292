#include "base/Artwork.h"

#include <cstdlib>

namespace base {

std::filesystem::path artworkDirectory()
{
    if (const char* configured = std::getenv("FIELDLARK_ARTWORK_DIR"); configured && *configured)
        return configured;
    std::error_code error;
    auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        folder = std::filesystem::current_path(error);
    for (; !folder.empty(); folder = folder.parent_path()) {
        const auto candidate = folder / "resources" / "artwork";
        if (std::filesystem::is_directory(candidate, error))
            return candidate;
        if (folder == folder.root_path())
            break;
    }
    // A program built in a folder outside the source tree finds the tree's own images.
    if (const std::filesystem::path tree = FIELDLARK_SOURCE_ARTWORK; std::filesystem::is_directory(tree, error))
        return tree;
    return {};
}

} // namespace base
