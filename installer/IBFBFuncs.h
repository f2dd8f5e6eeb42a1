// The database server's installation as the engine sees it: which server is
// installed where, its version, its services and configuration, and the
// administrator-rights probe the wizard's creation makes.
#pragma once

namespace kv::installer {

// Opens the InterBase key and opens (creating when missing) the Firebird
// instances key of HKLM in the 32-bit view. Reports true whatever happens;
// what lasts is that the instances key exists whenever the process may create it.
bool CheckAdminRights();

}  // namespace kv::installer
