#pragma once

#include "model/PolicyRecord.h"

#include <QStringList>

#include <vector>

class RouterConfig;

// The router the simulator and the scripted CLI start with, and the edits
// the job tests apply to it.
namespace SampleRouter {

// Policies 1, 2 and 5, as a load reads them.
std::vector<PolicyRecord> Table();
// The table in the model as a load leaves it.
void FillTable(RouterConfig& config);
// The table after the user deleted 5, changed 2 to WAN 4 and added 7: the
// apply owes the router EditCommands().
void FillPendingEdits(RouterConfig& config);
QStringList EditCommands();

} // namespace SampleRouter
