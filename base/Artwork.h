#pragma once

// Where the images of the phone's applications live. The application and the counterpart
// applications ship their pictures in one folder, found the same way by every program.

#include <filesystem>

namespace base {

// $FIELDLARK_ARTWORK_DIR when set, else "resources/artwork" in the nearest folder above the
// running program that has one, else the source tree's, wherever the program was built; empty
// when none of them exists.
std::filesystem::path artworkDirectory();

} // namespace base
