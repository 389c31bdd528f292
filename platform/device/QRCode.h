#pragma once

// QR codes through libqrencode: the bytes of a text (its UTF-8, in byte mode, so Chinese texts
// and URLs pass unchanged) become a square matrix of modules at an error-correction level, and
// the matrix is drawn as a bitmap of any size.
//
// Drawing maps each pixel to the module under it (nearest, no smoothing), over the matrix plus a
// quiet zone of light modules on every side (4 by default, as readers expect). When the size is
// not a multiple of the module count, modules differ by a pixel in width; below one pixel per
// module the code cannot be read.
//
//   auto code = QRCode::encode("http://example.test/p?tgId=42", QRErrorCorrectionLevel::M);
//   if (code.hasValue())
//       Bitmap image = code.value().bitmapOfSize(300);

#include <string_view>
#include <vector>

#include "platform/device/Bitmap.h"
#include "platform/foundation/Result.h"

namespace platform {

inline constexpr char QRCodeErrorDomain[] = "QRCodeErrorDomain";
enum QRCodeErrorCode : long {
    QRCodeErrorEmptyInput = 1,
    QRCodeErrorInputTooLong = 2,
    QRCodeErrorEncodeFailed = 3,
};

enum class QRErrorCorrectionLevel { L, M, Q, H };

class QRCode {
public:
    struct RenderOptions {
        long quietZoneModules = 4;
        Rgba dark { 0, 0, 0, 255 };
        Rgba light { 255, 255, 255, 255 };
    };

    static Result<QRCode> encode(std::string_view bytes, QRErrorCorrectionLevel level = QRErrorCorrectionLevel::M);

    int version() const { return version_; }
    // Modules per side, without the quiet zone.
    long moduleCount() const { return width_; }
    // Outside the matrix reads as light.
    bool isDark(long x, long y) const;

    // A `size` × `size` bitmap of the code with its quiet zone; empty for a size below 1.
    Bitmap bitmapOfSize(long size, const RenderOptions& options) const;
    Bitmap bitmapOfSize(long size) const { return bitmapOfSize(size, RenderOptions {}); }

private:
    QRCode(int version, long width, std::vector<bool> modules)
        : version_(version)
        , width_(width)
        , modules_(std::move(modules))
    {
    }

    int version_ = 0;
    long width_ = 0;
    std::vector<bool> modules_;
};

} // namespace platform
