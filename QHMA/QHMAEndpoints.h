#pragma once

// Where the analytics library sends its requests: the strategy host answers the strategy of each
// table, the data host takes the uploads; both serve the network-abnormal path (type 0) and the
// page-view and click path (type 1), over plain HTTP.
//
// The simulated phone reaches these names through the platform's host map, which sends each host
// and port to the loopback port of the back-end that serves it.

#include <string>

namespace QHMAEndpoints {

inline constexpr char kStrategyHost[] = "mastrategy.fieldlark.test";
inline constexpr char kDataHost[] = "madata.fieldlark.test";
inline constexpr char kNetworkAbnormalPath[] = "/m/sys/v1";
inline constexpr char kPerformancePVPath[] = "/m/log/v1";

inline std::string pathForType(int type) { return type == 0 ? kNetworkAbnormalPath : kPerformancePVPath; }

inline std::string strategyURL(int type) { return std::string("http://") + kStrategyHost + pathForType(type); }

inline std::string dataURL(int type) { return std::string("http://") + kDataHost + pathForType(type); }

} // namespace QHMAEndpoints
