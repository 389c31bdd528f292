#pragma once

// Where the analytics library's cipher hands its complaints: it takes them and writes nothing, so
// a cipher failure never reaches the phone's log whatever the debug switch says.

#include <string_view>

class MAZNLog {
public:
    MAZNLog() = delete;

    static void file(std::string_view fileName, std::string_view function, int lineNumber, std::string_view message);
};
