// The script variables' registry on Windows: the system's registry.
#include "InstallerScripts.h"

namespace kv::installer {

void InitVariableTables() { InitVariableTables(SystemRegistry()); }

}  // namespace kv::installer
