#pragma once
// Values put into the query of a server address. Query values come from the student (user names,
// passwords, SMS codes) and from server lists (package names); a "&", "#", "+", "=" or "%" among them
// would split, cut or change the query on its way to the server.

#include <string>
#include <string_view>

namespace client {

// value percent-encoded for a query: letters, digits and "-._~" stay as they are, every other byte
// becomes %XX (upper-case hex). A value made of those characters alone reaches the server unchanged.
std::string EncodeQueryValue(std::string_view value);

}  // namespace client
