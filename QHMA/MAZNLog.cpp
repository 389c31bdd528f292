/*
 * Logging sink for the cipher's failure messages that discards every call.
 */
#include "QHMA/MAZNLog.h"

void MAZNLog::file(std::string_view, std::string_view, int, std::string_view) { }
