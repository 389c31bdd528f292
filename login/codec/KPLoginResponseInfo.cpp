#include "login/codec/KPLoginResponseInfo.h"

// A plain record: every accessor is defined inline in the header.
