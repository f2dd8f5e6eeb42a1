// Text split into lines and joined again the way the programs' string lists
// load and save files: CR LF, LF and a lone CR each end a line, a final line
// end adds no empty line, and saving ends every line with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::text {

std::vector<std::string> SplitLines(std::string_view text);
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace kv::text
