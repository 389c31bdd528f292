#include "platform/foundation/NSPathUtilities.h"

#include "platform/foundation/ApplicationContext.h"

namespace platform {

namespace {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

const char* folderOf(NSSearchPathDirectory directory)
{
    switch (directory) {
    case NSLibraryDirectory:
        return "Library";
    case NSDocumentDirectory:
        return "Documents";
    case NSCachesDirectory:
        return "Library/Caches";
    case NSApplicationSupportDirectory:
        return "Library/Application Support";
    }
    return nullptr;
}

} // namespace

std::string NSHomeDirectory() { return ApplicationContext::current()->sandboxRoot().string(); }

std::string NSTemporaryDirectory() { return NSString::stringByAppendingPathComponent(NSHomeDirectory(), "tmp") + "/"; }

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned domainMask,
    bool expandTilde)
{
    const char* folder = folderOf(directory);
    if (!(domainMask & NSUserDomainMask) || !folder)
        return {};
    const std::string root = expandTilde ? NSHomeDirectory() : std::string("~");
    return { NSString::stringByAppendingPathComponent(root, folder) };
}

namespace NSString {

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component)
{
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    std::string joined(withoutTrailingSlashes(path));
    if (joined.empty())
        return std::string(withoutTrailingSlashes(component));
    if (joined != "/")
        joined.push_back('/');
    joined.append(withoutTrailingSlashes(component));
    return joined;
}

std::string lastPathComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string stringByDeletingLastPathComponent(std::string_view path)
{
    path = withoutTrailingSlashes(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string pathExtension(std::string_view path)
{
    const std::string last = lastPathComponent(path);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return "";
    return last.substr(dot + 1);
}

std::string stringByExpandingTildeInPath(std::string_view path)
{
    if (path == "~")
        return NSHomeDirectory();
    if (path.substr(0, 2) == "~/")
        return stringByAppendingPathComponent(NSHomeDirectory(), path.substr(2));
    return std::string(path);
}

} // namespace NSString

} // namespace platform
