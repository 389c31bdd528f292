#pragma once

// The application as it is installed on the simulated phone, and its process entry.
//
// `description` gives the install record: the bundle identifier, versions, the URL schemes the
// application answers (its Natter id, "zodoruz" followed by its KW id, and the KW answer scheme
// "KW" followed by the KW id in eight upper-case hexadecimal digits) and the folder of its images.
// Its delegate factory is the process entry: before the first delegate is made it installs the
// view controllers' transition hook, registers the images and then makes the `AppDelegate`.
//
//   phone->installApplication(FieldlarkApplication::description());
//   phone->launchApplication(FieldlarkApplication::bundleIdentifier);

#include <filesystem>
#include <memory>
#include <string>

#include "base/Artwork.h"
#include "platform/phone/PhoneApplication.h"

namespace platform {
class UIApplicationDelegate;
} // namespace platform

namespace FieldlarkApplication {

inline constexpr char bundleIdentifier[] = "com.test.fieldlarkmgr";
inline constexpr char displayName[] = "禾岭通";
inline constexpr char shortVersion[] = "1.0.0";
inline constexpr char bundleVersion[] = "100";

// The KW answer scheme for a decimal KW application id ("KW" and eight upper-case hexadecimal
// digits); empty for an id that is not a 32-bit decimal number.
std::string kwCallbackScheme(const std::string& kwAppID);

platform::PhoneApplication description(std::filesystem::path artwork = base::artworkDirectory());

// The process entry: the transition hook, the images, then a new application delegate.
std::shared_ptr<platform::UIApplicationDelegate> main(const std::filesystem::path& artwork);

} // namespace FieldlarkApplication
