// Wires the native extensions into the core's extension hooks and registers the "EXTN" reader.
#pragma once

void Ext_InstallHooks();
