#pragma once
// Calls into windows and services that are not built yet (project, database and picture
// windows, charts, reports, pictures, submission, about box, picture clean-up). Each logs "not built" once and gives what the caller takes for "none".

#include <string>

namespace Pending {
void Report(const std::string& what, int kind);
}
