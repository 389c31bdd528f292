#pragma once

// Forward declarations of the URL-loading stand-ins, so headers can name their types cheaply.
namespace platform {
class NSHTTPURLResponse;
class NSMutableURLRequest;
class NSURL;
class NSURLConnection;
class NSURLRequest;
class NSURLRequestBody;
class NSURLSession;
class NSURLSessionConfiguration;
class NSURLSessionDataDelegate;
class NSURLSessionDataTask;
class NSURLSessionDelegate;
class NSURLSessionTask;
class NSURLSessionTaskDelegate;
class NetworkHostMap;
} // namespace platform

namespace platform::detail {
class CurlEngine;
class CurlTransfer;
class URLTaskDelivery;
} // namespace platform::detail
