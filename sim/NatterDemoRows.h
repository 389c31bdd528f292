#pragma once

// The rows of "纳特接口"'s list, in the order shown: each a title and the call it makes with the
// library, answering the text shown under the row ("YES", "NO", or what it read). One more row is
// one more entry in `natterDemoRows`.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NTApiDelegate;

namespace platform {
class UIViewController;
} // namespace platform

namespace sim {

struct NatterDemoRow;

// What a row's call may use: the application's delegate for the library's answers, the screen to
// present from, the "结果" screen, and a list of further rows pushed under a title.
struct NatterDemoCalls {
    std::shared_ptr<NTApiDelegate> delegate;
    std::shared_ptr<platform::UIViewController> presenter;
    std::function<void(const std::string& title, const std::vector<std::string>& lines)> showResult;
    std::function<void(const std::string& title, const std::vector<NatterDemoRow>& rows)> showRows;
};

struct NatterDemoRow {
    std::string title;
    std::function<std::string(const NatterDemoCalls&)> call;
};

const std::vector<NatterDemoRow>& natterDemoRows();

// The sample data the rows send: 16 bytes of file data, and a small picture.
std::string natterDemoFileData();
std::string natterDemoPicture();

} // namespace sim
