#pragma once

// Forward declarations of the dispatch layer, so headers can name its types cheaply.
namespace platform {
class Clock;
class RunLoop;
class DispatchQueue;
class DispatchGroup;
class DispatchSemaphore;
class NSOperationQueue;
class NSTimer;
} // namespace platform
