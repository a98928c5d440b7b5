#pragma once
// A data source's address as messages show it: a server address without its
// password (postgresql://user:secret@host/db is shown as postgresql://user@host/db);
// a file path as it is.
#include <string>

namespace hist::backend {

std::string shownAddress(const std::string& address);

}  // namespace hist::backend
