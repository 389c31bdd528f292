#pragma once

// The analytics library's names for the platform's database wrapper: the same classes, so the
// library's store and the application's tables share one implementation.

#include "platform/libs/FMDatabase.h"
#include "platform/libs/FMDatabaseQueue.h"
#include "platform/libs/FMResultSet.h"

using MAFMDatabase = platform::FMDatabase;
using MAFMDatabaseQueue = platform::FMDatabaseQueue;
using MAFMResultSet = platform::FMResultSet;
