#pragma once

#include <ostream>
#include <string>

namespace engine {

// Loads every template and configuration asset (.json files with "objects" or "config") below
// `dir`. Returns 0 when all load; otherwise writes the first error ("<file>: <place>: <reason>")
// as one line to `err` and returns 1; a folder without any such asset fails too. A summary line
// goes to `out` when given. The asset root is `dir` during the check and restored afterwards.
int CheckAssets(const std::string& dir, std::ostream& err, std::ostream* out = nullptr);

}  // namespace engine
