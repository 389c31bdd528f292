/*
 * The constructor is private; instances come from this factory as shared pointers.
 */
#include "Common/models/ShareModel.h"

std::shared_ptr<ShareModel> ShareModel::create() { return std::shared_ptr<ShareModel>(new ShareModel()); }
