#pragma once

// Forward declarations of the device layer, so headers can name its types cheaply.

namespace platform {
class AVCaptureDevice;
class Bitmap;
class CTTelephonyNetworkInfo;
class Device;
class JPEGImageCodec;
class Keychain;
class NetworkInterfaces;
class NetworkMonitor;
class NSPropertyListSerialization;
class OpenUDID;
class PasteboardStore;
class PhotoAlbum;
class PhotoPicker;
class PNGImageCodec;
class QRCode;
class Reachability;
class SSKeychain;
class UIPasteboard;
struct CTCarrier;
struct InterfaceAddress;
struct NetworkState;
struct PasteboardBoard;
struct PhotoAlbumEntry;
struct PhotoPickRequest;
struct PhotoPickResult;
struct SecGenericPassword;
struct SecItemQuery;
} // namespace platform
