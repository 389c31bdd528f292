/*
 * Draws one pictogram of the demo goods as flat shapes inside a square of side `side` centred on
 * (cx, cy). Each case builds its figure from local helpers that take unit coordinates and scale
 * every position, size, radius and line width by `side`. The shapes use `colour`, a lighter tint
 * and a darker shade of it, and white. Later shapes paint over earlier ones, so the order of calls
 * in a case sets the layering.
 */
#include "backend/artwork/ArtworkPictogram.h"

#include <cmath>

namespace backend {

void drawArtworkPictogram(ArtworkCanvas& canvas, DemoGoods::Pictogram pictogram, double cx, double cy, double side,
    uint32_t colour)
{
    using DemoGoods::Pictogram;
    // Unit coordinates: (0, 0) is the square's top left, (1, 1) its bottom right.
    const double left = cx - side / 2, top = cy - side / 2;
    // With cx 100 and side 80, `left` is 60, so X(0.25) is 60 + 20 = 80.
    const auto X = [&](double u) { return left + u * side; };
    const auto Y = [&](double v) { return top + v * side; };
    const auto rect = [&](double u, double v, double w, double h, uint32_t c) {
        canvas.fillRect(X(u), Y(v), w * side, h * side, c);
    };
    const auto round = [&](double u, double v, double w, double h, double r, uint32_t c) {
        canvas.fillRoundRect(X(u), Y(v), w * side, h * side, r * side, c);
    };
    const auto oval = [&](double u, double v, double ru, double rv, uint32_t c) {
        canvas.fillEllipse(X(u), Y(v), ru * side, rv * side, c);
    };
    const auto line = [&](double u0, double v0, double u1, double v1, double w, uint32_t c) {
        canvas.strokeLine({ X(u0), Y(v0) }, { X(u1), Y(v1) }, w * side, c);
    };
    // Each unit point is mapped before filling. The fill is even-odd, so a self-crossing outline
    // leaves holes.
    const auto poly = [&](std::initializer_list<std::pair<double, double>> points, uint32_t c) {
        std::vector<ArtworkPoint> mapped;
        for (const auto& [u, v] : points)
            mapped.push_back({ X(u), Y(v) });
        canvas.fillPolygon(mapped, c);
    };
    // `light` is 55% of the way to white and `dark` 30% of the way to black. For black, light is
    // 0x8C8C8C (255 × 0.55 rounds to 140) and dark stays black.
    const uint32_t light = artworkLighter(colour, 0.55);
    const uint32_t dark = artworkDarker(colour, 0.3);

    // A value with no case here draws nothing.
    switch (pictogram) {
    case Pictogram::Grain: // a tied sack with an ear of grain
        poly({ { 0.3, 0.25 }, { 0.7, 0.25 }, { 0.85, 0.9 }, { 0.15, 0.9 } }, colour);
        // The tie sits at v 0.12 to 0.26, so it overlaps the sack's top edge at v 0.25.
        round(0.36, 0.12, 0.28, 0.14, 0.05, dark);
        line(0.5, 0.78, 0.5, 0.42, 0.035, light);
        // Three pairs of kernels, spaced 0.1 apart, flank the stalk from v 0.48 to 0.68.
        for (int i = 0; i < 3; ++i) {
            oval(0.43, 0.48 + i * 0.1, 0.05, 0.03, light);
            oval(0.57, 0.48 + i * 0.1, 0.05, 0.03, light);
        }
        break;
    case Pictogram::Bottle:
        round(0.42, 0.08, 0.16, 0.1, 0.02, dark);
        // The shoulder runs from the cap's width out to the body's, and the body overlaps it from
        // v 0.33.
        poly({ { 0.42, 0.18 }, { 0.58, 0.18 }, { 0.7, 0.35 }, { 0.3, 0.35 } }, colour);
        round(0.3, 0.33, 0.4, 0.58, 0.06, colour);
        rect(0.34, 0.5, 0.32, 0.2, light);
        break;
    case Pictogram::Fridge:
        round(0.25, 0.06, 0.5, 0.88, 0.06, colour);
        // A thin light band splits the two doors. The handles sit above and below it.
        rect(0.25, 0.38, 0.5, 0.025, light);
        rect(0.3, 0.16, 0.04, 0.14, light);
        rect(0.3, 0.46, 0.04, 0.2, light);
        break;
    case Pictogram::Pot:
        round(0.15, 0.4, 0.7, 0.45, 0.12, colour);
        round(0.1, 0.34, 0.8, 0.1, 0.04, dark);
        round(0.42, 0.24, 0.16, 0.1, 0.04, dark);
        // The handles reach past the body on both sides, out to u 0.02 and 0.98.
        rect(0.02, 0.48, 0.14, 0.06, dark);
        rect(0.84, 0.48, 0.14, 0.06, dark);
        break;
    case Pictogram::Pencil:
        // The tip is drawn first, so the body drawn after it covers any overlap.
        poly({ { 0.25, 0.85 }, { 0.2, 0.95 }, { 0.3, 0.9 } }, dark);
        poly({ { 0.18, 0.72 }, { 0.68, 0.12 }, { 0.85, 0.28 }, { 0.35, 0.88 }, { 0.2, 0.95 } }, colour);
        line(0.62, 0.2, 0.78, 0.34, 0.04, light);
        break;
    case Pictogram::Bicycle:
        // Each wheel is a disc with a white disc of radius 0.14 on top, leaving a 0.06 rim. The
        // centre is white whatever the background.
        for (const double u : { 0.25, 0.75 }) {
            oval(u, 0.68, 0.2, 0.2, colour);
            oval(u, 0.68, 0.14, 0.14, 0xFFFFFF);
        }
        line(0.25, 0.68, 0.45, 0.4, 0.05, dark);
        line(0.45, 0.4, 0.75, 0.68, 0.05, dark);
        line(0.45, 0.4, 0.68, 0.4, 0.05, dark);
        line(0.68, 0.4, 0.62, 0.22, 0.05, dark);
        rect(0.56, 0.18, 0.14, 0.05, dark);
        break;
    case Pictogram::Tissue:
        round(0.12, 0.4, 0.76, 0.48, 0.06, colour);
        // The sheet is white and is drawn over the box's top edge.
        poly({ { 0.35, 0.42 }, { 0.45, 0.12 }, { 0.62, 0.2 }, { 0.65, 0.42 } }, 0xFFFFFF);
        rect(0.3, 0.52, 0.4, 0.06, light);
        break;
    case Pictogram::Shoe:
        poly({ { 0.1, 0.35 }, { 0.4, 0.35 }, { 0.55, 0.55 }, { 0.88, 0.62 }, { 0.92, 0.78 }, { 0.1, 0.78 } }, colour);
        rect(0.08, 0.78, 0.86, 0.08, dark);
        line(0.3, 0.45, 0.42, 0.45, 0.03, light);
        line(0.36, 0.55, 0.48, 0.55, 0.03, light);
        break;
    case Pictogram::Phone:
        round(0.28, 0.06, 0.44, 0.88, 0.07, colour);
        rect(0.33, 0.15, 0.34, 0.6, light);
        oval(0.5, 0.84, 0.04, 0.04, light);
        break;
    case Pictogram::Sprout:
        rect(0.47, 0.45, 0.06, 0.4, dark);
        poly({ { 0.5, 0.55 }, { 0.15, 0.4 }, { 0.2, 0.25 }, { 0.45, 0.35 } }, colour);
        poly({ { 0.5, 0.45 }, { 0.85, 0.22 }, { 0.88, 0.38 }, { 0.55, 0.55 } }, colour);
        round(0.2, 0.82, 0.6, 0.1, 0.04, dark);
        break;
    case Pictogram::Fruit:
        oval(0.5, 0.58, 0.34, 0.32, colour);
        rect(0.48, 0.12, 0.05, 0.18, dark);
        // The leaf uses a fixed green, darkened by 10%, whatever `colour` is.
        poly({ { 0.52, 0.22 }, { 0.75, 0.1 }, { 0.72, 0.24 } }, artworkDarker(0x4CAF50, 0.1));
        oval(0.38, 0.48, 0.07, 0.1, light);
        break;
    case Pictogram::Shirt:
        poly({ { 0.3, 0.12 }, { 0.42, 0.12 }, { 0.5, 0.22 }, { 0.58, 0.12 }, { 0.7, 0.12 }, { 0.95, 0.35 },
                 { 0.82, 0.48 }, { 0.74, 0.4 }, { 0.74, 0.9 }, { 0.26, 0.9 }, { 0.26, 0.4 }, { 0.18, 0.48 },
                 { 0.05, 0.35 } },
            colour);
        for (int i = 0; i < 3; ++i)
            oval(0.5, 0.38 + i * 0.15, 0.03, 0.03, light);
        break;
    case Pictogram::Jar:
        round(0.22, 0.28, 0.56, 0.62, 0.12, colour);
        round(0.28, 0.12, 0.44, 0.14, 0.03, dark);
        rect(0.3, 0.48, 0.4, 0.22, light);
        break;
    case Pictogram::Sun:
        for (int i = 0; i < 8; ++i) {
            // Eight rays, 45° apart, run from radius 0.28 to 0.44; the disc is drawn after them.
            const double a = i * M_PI / 4;
            line(0.5 + std::cos(a) * 0.28, 0.5 + std::sin(a) * 0.28, 0.5 + std::cos(a) * 0.44, 0.5 + std::sin(a) * 0.44,
                0.06, colour);
        }
        oval(0.5, 0.5, 0.22, 0.22, colour);
        break;
    case Pictogram::Quilt:
        round(0.1, 0.25, 0.8, 0.55, 0.08, colour);
        // Vertical seams at u 0.3, 0.5 and 0.7, plus one horizontal seam.
        for (int i = 1; i < 4; ++i)
            line(0.1 + i * 0.2, 0.27, 0.1 + i * 0.2, 0.78, 0.02, light);
        line(0.12, 0.52, 0.88, 0.52, 0.02, light);
        break;
    case Pictogram::Sprayer:
        round(0.18, 0.3, 0.4, 0.58, 0.08, colour);
        rect(0.3, 0.2, 0.16, 0.1, dark);
        line(0.58, 0.4, 0.88, 0.2, 0.04, dark);
        oval(0.9, 0.18, 0.04, 0.04, dark);
        rect(0.24, 0.45, 0.28, 0.05, light);
        break;
    case Pictogram::Heart:
        // Two discs make the lobes, and a triangle below them makes the point.
        oval(0.35, 0.38, 0.2, 0.2, colour);
        oval(0.65, 0.38, 0.2, 0.2, colour);
        poly({ { 0.16, 0.45 }, { 0.84, 0.45 }, { 0.5, 0.88 } }, colour);
        break;
    case Pictogram::Basket:
        poly({ { 0.1, 0.42 }, { 0.9, 0.42 }, { 0.78, 0.88 }, { 0.22, 0.88 } }, colour);
        line(0.3, 0.42, 0.42, 0.15, 0.05, dark);
        line(0.7, 0.42, 0.58, 0.15, 0.05, dark);
        // Each line slants a little: for i = 1 it runs from u 0.3 at the top to 0.32 at the
        // bottom.
        for (int i = 1; i < 4; ++i)
            line(0.1 + i * 0.2, 0.5, 0.14 + i * 0.18, 0.82, 0.025, light);
        break;
    case Pictogram::Baby:
        round(0.36, 0.3, 0.28, 0.6, 0.08, colour);
        round(0.38, 0.18, 0.24, 0.12, 0.03, dark);
        // A dark triangle rises from the dark band above the body.
        poly({ { 0.44, 0.18 }, { 0.5, 0.06 }, { 0.56, 0.18 } }, dark);
        for (int i = 0; i < 3; ++i)
            rect(0.4, 0.45 + i * 0.12, 0.1, 0.025, light);
        break;
    }
}

} // namespace backend
