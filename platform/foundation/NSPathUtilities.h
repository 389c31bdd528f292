#pragma once

// The current application's folders (see ApplicationContext) and the platform's path-text
// operations. Paths are UTF-8 texts, as the platform's are.
//
//   std::string documents = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)[0];
//   std::string report = NSString::stringByAppendingPathComponent(documents, "zozade");

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum NSSearchPathDirectory {
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask : unsigned {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
    NSAllDomainsMask = 0x0ffff,
};

// The sandbox root of the current application.
std::string NSHomeDirectory();
// The application's tmp folder, ending in "/".
std::string NSTemporaryDirectory();
// One path for the user domain (the only domain an application has), none for other masks;
// without tilde expansion the path starts with "~" for the sandbox root.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned domainMask,
    bool expandTilde);

namespace NSString {

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);
std::string lastPathComponent(std::string_view path);
std::string stringByDeletingLastPathComponent(std::string_view path);
std::string pathExtension(std::string_view path);
// "~" and "~/..." name the current application's sandbox root.
std::string stringByExpandingTildeInPath(std::string_view path);

} // namespace NSString

} // namespace platform
