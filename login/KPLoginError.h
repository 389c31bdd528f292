#pragma once

// The login library's failures that are not the service's own refusals: transport and decoding
// failures of a request (-100 to -102) and the facade's busy refusal (-103). Each is an error of
// the domain "KPLogin_applogin" whose user information holds only its localised description.
// A refusal by the service is not an error: it arrives as the answer's status byte and the
// service's own text, unchanged.

#include "platform/foundation/NSError.h"

// The library's two global constant texts: the error domain and the busy text.
inline constexpr char KPLoginErrorDomain[] = "KPLogin_applogin";
inline constexpr char KPLoginBusyErrorText[] = "系统繁忙，请稍后再试!";

enum KPLoginErrorCode : long {
    // The HTTP request could not be built (an address that is not a URL).
    KPLoginErrorRequestNotBuilt = -100,
    // The transfer reported an error, after the retry where there was one.
    KPLoginErrorTransferFailed = -101,
    // The answer was empty, undecipherable or undecodable, or carried another sequence number.
    KPLoginErrorBadAnswer = -102,
    // Another guarded request of the facade is still running.
    KPLoginErrorBusy = -103,
};

namespace KPLoginError {

// The error of that code with its description; an unknown code gets the -102 text.
platform::NSError errorWithCode(long code);
const char* descriptionForCode(long code);

} // namespace KPLoginError
