#pragma once

// Forward declarations of the Foundation stand-ins, so headers can name their types cheaply.
namespace platform {
class ApplicationContext;
class NSBundle;
class NSCalendar;
class NSCharacterSet;
class NSDate;
class NSDateFormatter;
class NSError;
class NSException;
class NSFileManager;
class NSNotificationCenter;
class NSProcessInfo;
class NSTimeZone;
class NSUserDefaults;
class NSUUID;
class UIDevice;
struct DeviceFacts;
struct NSDateComponents;
struct NSNotification;
struct NSRange;
template <class T>
class Result;
} // namespace platform
