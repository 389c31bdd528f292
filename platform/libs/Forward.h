#pragma once

// Forward declarations of the open-source library stand-ins, so headers can name them cheaply.
namespace platform {
class CMNavBarNotificationView;
class CMNavBarNotificationViewDelegate;
class KILabel;
class MBProgressHUD;
class MBProgressHUDDelegate;
class MJRefreshBaseView;
class MJRefreshFooterView;
class MJRefreshHeaderView;
class SDImageCache;
class SDWebImageDecoder;
class SDWebImageDownloader;
class SDWebImageManager;
class SDWebImageOperation;
struct KILink;
} // namespace platform
