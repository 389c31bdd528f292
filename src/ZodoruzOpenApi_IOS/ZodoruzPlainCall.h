#pragma once

// One row of the open platform's plain calls, as the facade sends them: the path and method, the
// session delegate's operation that hears the answer (and the facade's handler of that name),
// what the answer goes through first, the usage record made after sending, and whether the facade
// hears the upload's progress. The facade's files each keep the rows of their own calls.

#include <memory>

class APIResponse;
class ZodoruzOAuth;

// What a plain call's answer does before it reaches the delegate.
enum class ZodoruzConversion { None, ServerRet };

struct ZodoruzPlainCall {
    const char* path;
    const char* method;
    const char* selector; // the session delegate's operation, and the facade's handler of that name
    void (ZodoruzOAuth::*handler)(const std::shared_ptr<APIResponse>&);
    ZodoruzConversion conversion;
    const char* usage; // the usage record made after sending, or null
    bool progress; // the facade hears the upload's progress
};
