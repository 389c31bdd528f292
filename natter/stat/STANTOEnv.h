#pragma once

// The device environment of the statistics module, collected once when `STANTOHelper` is made
// (`stantoBuildEnv`) and read-only afterwards: a new process sees a changed language, time zone or
// network.

#include <string>

struct STANTOEnv {
    std::string platform;
    std::string os_version;
    std::string language;
    std::string resolution;
    std::string deviceid;
    std::string mccmnc;
    std::string timezone;
    std::string app_version;
    std::string sdk_version;
    std::string devicename;
    std::string modulename;
    std::string ifa;
    std::string ifv;
    std::string wf;
};
