#pragma once

// The small drawings that tell a kind of goods at a glance (a grain sack, a bottle, a fridge...),
// made of the canvas's plain shapes so that every picture of one kind shows the same sign.

#include "backend/artwork/ArtworkCanvas.h"
#include "backend/demo/DemoGoods.h"

namespace backend {

// Draws `pictogram` in `colour` inside the square of side `side` centred on (cx, cy).
void drawArtworkPictogram(ArtworkCanvas& canvas, DemoGoods::Pictogram pictogram, double cx, double cy, double side,
    uint32_t colour);

} // namespace backend
