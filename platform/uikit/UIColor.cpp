#include "platform/uikit/UIColor.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform {

namespace {
double clampUnit(double value)
{
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

UIColor::UIColor(double red, double green, double blue, double alpha)
    : red_(clampUnit(red))
    , green_(clampUnit(green))
    , blue_(clampUnit(blue))
    , alpha_(clampUnit(alpha))
{
}

UIColor UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return UIColor(red, green, blue, alpha);
}

UIColor UIColor::colorWithWhite(double white, double alpha) { return UIColor(white, white, white, alpha); }

UIColor UIColor::rgb255(int red, int green, int blue, double alpha)
{
    return UIColor(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

UIColor UIColor::hex(std::uint32_t rgb, double alpha)
{
    return rgb255(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
        static_cast<int>(rgb & 0xff), alpha);
}

UIColor UIColor::blackColor() { return colorWithWhite(0, 1); }
UIColor UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3, 1); }
UIColor UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
UIColor UIColor::whiteColor() { return colorWithWhite(1, 1); }
UIColor UIColor::grayColor() { return colorWithWhite(0.5, 1); }
UIColor UIColor::redColor() { return UIColor(1, 0, 0, 1); }
UIColor UIColor::greenColor() { return UIColor(0, 1, 0, 1); }
UIColor UIColor::blueColor() { return UIColor(0, 0, 1, 1); }
UIColor UIColor::cyanColor() { return UIColor(0, 1, 1, 1); }
UIColor UIColor::yellowColor() { return UIColor(1, 1, 0, 1); }
UIColor UIColor::magentaColor() { return UIColor(1, 0, 1, 1); }
UIColor UIColor::orangeColor() { return UIColor(1, 0.5, 0, 1); }
UIColor UIColor::purpleColor() { return UIColor(0.5, 0, 0.5, 1); }
UIColor UIColor::brownColor() { return UIColor(0.6, 0.4, 0.2, 1); }
UIColor UIColor::clearColor() { return UIColor(0, 0, 0, 0); }

UIColor UIColor::colorWithAlphaComponent(double alpha) const { return UIColor(red_, green_, blue_, alpha); }

std::string UIColor::cssString() const
{
    auto byte = [](double unit) { return std::to_string(static_cast<int>(std::lround(unit * 255))); };
    // Alpha keeps three decimals: enough for the opacities screens use (0.7, 0.8, 0.9).
    const long milli = std::lround(alpha_ * 1000);
    std::string alpha = std::to_string(milli / 1000);
    if (milli % 1000 != 0) {
        std::string fraction = std::to_string(1000 + milli % 1000).substr(1);
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        alpha += "." + fraction;
    }
    return "rgba(" + byte(red_) + "," + byte(green_) + "," + byte(blue_) + "," + alpha + ")";
}

std::ostream& operator<<(std::ostream& out, const UIColor& color) { return out << color.cssString(); }

} // namespace platform
