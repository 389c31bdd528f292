#pragma once

// The company pasteboard: a named, persistent pasteboard shared by the applications whose bundle
// identifiers agree in all but their last component ("com.test.fieldlarkmgr" → "com.test").

#include <optional>
#include <string>

class STANTOPasteboard {
public:
    STANTOPasteboard() = delete;

    static void set(const std::string& type, const std::string& value);
    // The value under `type` as UTF-8 text; nothing when there is none.
    static std::optional<std::string> get(const std::string& type);
    static std::string getCompanyDomain();
};
