#include "login/codec/KPLoginTLVInfo.h"

// A plain record: every accessor is defined inline in the header.
