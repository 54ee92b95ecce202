// debug_event's bad-reference switch, a hook the built-in library installs (Builtins_InstallHooks)
// and the interpreter reads; kept apart from hooks.h so that the switch alone builds nothing else.
#pragma once

// "VMBadRefsIgnore" turns it on, "VMBadRefsCrash" off: while on, the interpreter's unresolvable
// stack targets give undefined (or store nothing) instead of an error. Off by default.
extern bool (*VMBadRefsSwitch)();
