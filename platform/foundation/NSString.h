#pragma once

// The platform's text operations on UTF-8 `std::string`s, as free functions in the namespace
// `platform::NSString` (`NSString::intValue(text)`, `NSString::stringWithFormat(...)`). Each group
// has its own header; this one gathers them.

#include "platform/foundation/Description.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSRange.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/NSStringUTF16.h"
