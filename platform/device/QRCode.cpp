#include "platform/device/QRCode.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <qrencode.h>

namespace platform {

namespace {

QRecLevel toLibraryLevel(QRErrorCorrectionLevel level)
{
    switch (level) {
    case QRErrorCorrectionLevel::L:
        return QR_ECLEVEL_L;
    case QRErrorCorrectionLevel::M:
        return QR_ECLEVEL_M;
    case QRErrorCorrectionLevel::Q:
        return QR_ECLEVEL_Q;
    case QRErrorCorrectionLevel::H:
        return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}

NSError qrError(QRCodeErrorCode code, const std::string& reason)
{
    return NSError::errorWithDomain(QRCodeErrorDomain, code, { { NSLocalizedDescriptionKey, reason } });
}

struct QRcodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

Result<QRCode> QRCode::encode(std::string_view bytes, QRErrorCorrectionLevel level)
{
    if (bytes.empty())
        return qrError(QRCodeErrorEmptyInput, "nothing to encode");
    if (bytes.size() > 8192)
        return qrError(QRCodeErrorInputTooLong, "too long for a QR code");
    errno = 0;
    std::unique_ptr<QRcode, QRcodeFree> code(QRcode_encodeData(static_cast<int>(bytes.size()),
        reinterpret_cast<const unsigned char*>(bytes.data()), 0, toLibraryLevel(level)));
    if (!code) {
        if (errno == ERANGE)
            return qrError(QRCodeErrorInputTooLong, "too long for a QR code");
        return qrError(QRCodeErrorEncodeFailed, "the QR encoder failed");
    }
    long width = code->width;
    std::vector<bool> modules(static_cast<std::size_t>(width * width));
    for (std::size_t i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0;
    return QRCode(code->version, width, std::move(modules));
}

bool QRCode::isDark(long x, long y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= width_)
        return false;
    return modules_[static_cast<std::size_t>(y * width_ + x)];
}

Bitmap QRCode::bitmapOfSize(long size, const RenderOptions& options) const
{
    Bitmap bitmap(size, size, options.light);
    if (bitmap.isEmpty())
        return bitmap;
    long quiet = std::max(options.quietZoneModules, 0L);
    long total = width_ + 2 * quiet;
    for (long py = 0; py < size; ++py) {
        long my = py * total / size - quiet;
        for (long px = 0; px < size; ++px) {
            long mx = px * total / size - quiet;
            if (isDark(mx, my))
                bitmap.setPixel(px, py, options.dark);
        }
    }
    return bitmap;
}

} // namespace platform
