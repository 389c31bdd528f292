/*
 * Creates the activity list screen as a plain-style table and records the table type it was made
 * for.
 */
#include "modules/promoter/ActListTableVC.h"

std::shared_ptr<ActListTableVC> ActListTableVC::create(long tableType)
{
    std::shared_ptr<ActListTableVC> controller(new ActListTableVC());
    controller->initWithStyle(platform::UITableViewStylePlain);
    controller->tableType_ = tableType;
    return controller;
}
