#pragma once

// The demo data set's pictures, drawn from the demo catalogue: each good's picture (its kind's
// colour and pictogram, its name, its discount), each street category and kind tile (name and
// pictogram), each campaign's tile or banner page (title and its line of text), and the notices'
// icons. Each picture comes with the texts drawn in it, which the generator keeps as a record so
// that a test can tell what a picture says without reading pixels; the PNG carries its own name in
// a text chunk (keyword "Artwork") so that bytes found anywhere can be traced back to the record.

#include "backend/artwork/ArtworkFont.h"

#include <string>
#include <vector>

namespace backend {

struct ArtworkPicture {
    std::string name; // "goods/1100201": served as "/img/goods/1100201.png"
    std::vector<std::string> texts;
    std::string png;
};

// Every picture the demo data names, drawn with `font`.
std::vector<ArtworkPicture> drawDemoArtwork(ArtworkFont& font);

} // namespace backend
