#pragma once

// Forward declarations of the open-source library stand-ins, so headers can name them cheaply.
namespace platform {
class CMNavBarNotificationView;
class CMNavBarNotificationViewDelegate;
class FMDatabase;
class FMDatabaseQueue;
class FMResultSet;
class GCDAsyncSocket;
class GCDAsyncSocketDelegate;
class KILabel;
class LKDBHelper;
class MBProgressHUD;
class MBProgressHUDDelegate;
class MJRefreshBaseView;
class MJRefreshFooterView;
class MJRefreshHeaderView;
class MTLJSONAdapter;
class MTLModel;
class SDImageCache;
class SDWebImageDecoder;
class SDWebImageDownloader;
class SDWebImageManager;
class SDWebImageOperation;
struct KILink;
struct LKDBWhere;
template <class Model>
struct MTLProperty;
} // namespace platform
