// The challenge service's root address: the deployment's own, or the NIMBO_API_ROOT setting.
#pragma once

#include <string>

namespace game {

// Where this deployment's service lives.
constexpr const char* kNimboApiRootDefault = "https://api.nimbo.games";

// True for an absolute "https://" URL with a host and no trailing slash, nothing in it that could
// end the URL or start a query, a fragment or another header line.
bool NimboApiRoot_IsValid(const std::string& root);

// The root every request URL starts with. The setting is read once, at the first request of the
// process; a value that fails the check is named on the console and the default stays.
const std::string& NimboApiRoot();

}  // namespace game
