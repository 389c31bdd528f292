#pragma once

// The pixels of one demo picture and the few shapes its drawings need: rectangles, rounded
// rectangles, ellipses, polygons and thick lines, each edge smoothed by sampling every pixel four
// times, and text through `ArtworkFont`. Colours are 0xRRGGBB.

#include <cstdint>
#include <vector>

namespace backend {

struct ArtworkPoint {
    double x;
    double y;
};

class ArtworkCanvas {
public:
    ArtworkCanvas(int width, int height, uint32_t background);

    int width() const { return width_; }
    int height() const { return height_; }
    // Red, green, blue bytes, row by row.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint32_t pixelAt(int x, int y) const;

    void fillRect(double x, double y, double w, double h, uint32_t colour, double alpha = 1);
    void fillRoundRect(double x, double y, double w, double h, double radius, uint32_t colour, double alpha = 1);
    void fillEllipse(double cx, double cy, double rx, double ry, uint32_t colour, double alpha = 1);
    void fillPolygon(const std::vector<ArtworkPoint>& points, uint32_t colour, double alpha = 1);
    void strokeLine(ArtworkPoint from, ArtworkPoint to, double lineWidth, uint32_t colour, double alpha = 1);
    // Mixes `colour` into one pixel by `coverage` (0 to 1); pixels outside are ignored.
    void blend(int x, int y, uint32_t colour, double coverage);

private:
    template <typename Inside>
    void fillShape(double x0, double y0, double x1, double y1, uint32_t colour, double alpha, Inside inside);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// A colour mixed towards white (amount 0 to 1).
uint32_t artworkLighter(uint32_t colour, double amount);
// A colour mixed towards black (amount 0 to 1).
uint32_t artworkDarker(uint32_t colour, double amount);

} // namespace backend
