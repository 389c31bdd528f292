/*
 * Reads and writes values on the company pasteboard, a named pasteboard whose name is the main
 * bundle identifier without its last component; both calls look the pasteboard up by that name and
 * make it if needed.
 */
#include "natter/stat/STANTOPasteboard.h"

#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSBundle.h"

void STANTOPasteboard::set(const std::string& type, const std::string& value)
{
    const auto board = platform::UIPasteboard::pasteboardWithName(getCompanyDomain(), true);
    if (!board)
        return;
    // Marked persistent so the value outlives this application's run.
    board->setPersistent(true);
    board->setData(value, type);
}

std::optional<std::string> STANTOPasteboard::get(const std::string& type)
{
    const auto board = platform::UIPasteboard::pasteboardWithName(getCompanyDomain(), true);
    if (!board)
        return std::nullopt;
    return board->dataForPasteboardType(type);
}

std::string STANTOPasteboard::getCompanyDomain()
{
    const auto identifier = platform::NSBundle::mainBundle()->bundleIdentifier().value_or("");
    const auto last = identifier.rfind('.');
    // With no bundle identifier, or one without a dot, the name is empty; "org.example" gives
    // "org".
    return last == std::string::npos ? std::string() : identifier.substr(0, last);
}
