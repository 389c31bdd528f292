#pragma once

// A colour: red, green, blue and alpha components from 0 to 1 in the device RGB space. A value
// type; where the platform allows "no colour" (a view without a background), the property is a
// std::optional<UIColor>. Layers take the same type (the platform's CGColor of a UIColor is the
// colour itself here).

#include <cstdint>
#include <iosfwd>
#include <string>

namespace platform {

class UIColor {
public:
    UIColor() = default;

    static UIColor colorWithRed(double red, double green, double blue, double alpha);
    static UIColor colorWithWhite(double white, double alpha);
    // Components given as 0..255, as the application writes most of its colours.
    static UIColor rgb255(int red, int green, int blue, double alpha = 1.0);
    // 0xRRGGBB.
    static UIColor hex(std::uint32_t rgb, double alpha = 1.0);

    static UIColor blackColor();
    static UIColor darkGrayColor();
    static UIColor lightGrayColor();
    static UIColor whiteColor();
    static UIColor grayColor();
    static UIColor redColor();
    static UIColor greenColor();
    static UIColor blueColor();
    static UIColor cyanColor();
    static UIColor yellowColor();
    static UIColor magentaColor();
    static UIColor orangeColor();
    static UIColor purpleColor();
    static UIColor brownColor();
    static UIColor clearColor();

    UIColor colorWithAlphaComponent(double alpha) const;
    const UIColor& CGColor() const { return *this; }

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    bool isClear() const { return alpha_ <= 0; }

    // "rgba(232,76,61,1)": components rounded to 0..255, as a browser page draws them.
    std::string cssString() const;

    bool operator==(const UIColor&) const = default;

private:
    UIColor(double red, double green, double blue, double alpha);

    double red_ = 0;
    double green_ = 0;
    double blue_ = 0;
    double alpha_ = 0;
};

std::ostream& operator<<(std::ostream& out, const UIColor& color);

} // namespace platform
