#pragma once

// The user defaults of one application: a dictionary of property-list values (texts, numbers,
// booleans, arrays and dictionaries of them) kept in a file of the application's sandbox
// (Library/Preferences/<bundle identifier>.json), with an in-memory registration domain below it
// that `registerDefaults` fills and that is never written.
//
// Changes are held in memory and written atomically by `synchronize`, by a write the object asks
// the main run loop for after a change (as the platform saves on its own), and when the object
// is destroyed. So a fresh instance on the same sandbox reads what an earlier one set once that
// one has synchronised or gone. All operations are thread-safe; reading from any thread is
// allowed, as on the platform.
//
// `standardUserDefaults` is the current application's (see ApplicationContext). Below both domains
// the device answers "AppleLanguages" with its preferred languages.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class NSUserDefaults : public std::enable_shared_from_this<NSUserDefaults> {
public:
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Reads the file when it exists. A file that does not hold a JSON object is left untouched
    // until the first write replaces it, and reading starts from an empty domain.
    static std::shared_ptr<NSUserDefaults> create(std::filesystem::path file);

    ~NSUserDefaults();
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    // The application's value, else the registered one, else nothing.
    std::optional<nlohmann::json> objectForKey(const std::string& key) const;
    // A value that is not a property-list value (JSON null anywhere in it) is refused with a log
    // line and changes nothing, where the platform raises. An absent value removes the key.
    void setObject(const std::optional<nlohmann::json>& value, const std::string& forKey);
    void removeObjectForKey(const std::string& key);

    // A text answers itself, a number its decimal text ("%@"), anything else nothing.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // A boolean or number is true when not zero; a text is read by `NSString::boolValue`
    // ("YES", "1" and " +0001" are true); anything else is false.
    bool boolForKey(const std::string& key) const;
    // Numbers by `NSNumber::integerValue`, texts by `NSString::integerValue`, else 0.
    long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<nlohmann::json> dictionaryForKey(const std::string& key) const;
    std::optional<nlohmann::json> arrayForKey(const std::string& key) const;

    void setBool(bool value, const std::string& forKey);
    void setInteger(long value, const std::string& forKey);
    void setDouble(double value, const std::string& forKey);

    // Values answered when the application has none of its own; merged over earlier ones.
    void registerDefaults(const nlohmann::json& registrationDictionary);
    // Both domains merged, the application's winning.
    nlohmann::json dictionaryRepresentation() const;

    // Writes pending changes to the file at once; answers whether the file holds them.
    bool synchronize();

    const std::filesystem::path& file() const { return file_; }

private:
    explicit NSUserDefaults(std::filesystem::path file);
    void changed();
    bool writeLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    nlohmann::json registered_ = nlohmann::json::object();
    bool dirty_ = false;
    bool saveScheduled_ = false;
};

} // namespace platform
