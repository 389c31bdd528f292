#pragma once

// The uniform type identifiers the platform's pasteboards and pickers name their contents by.

namespace platform {

inline constexpr char kUTTypeUTF8PlainText[] = "public.utf8-plain-text";
inline constexpr char kUTTypePlainText[] = "public.plain-text";
inline constexpr char kUTTypeText[] = "public.text";
inline constexpr char kUTTypeURL[] = "public.url";
inline constexpr char kUTTypePNG[] = "public.png";
inline constexpr char kUTTypeJPEG[] = "public.jpeg";
inline constexpr char kUTTypeImage[] = "public.image";

} // namespace platform
