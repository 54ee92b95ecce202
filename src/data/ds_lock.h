// "DsMutex": the one recursive lock of the map and list tables and of the contents of maps and
// lists, shared with the JSON code, event builders and native extensions.
#pragma once

// Creates the lock on first use, then takes it (recursively).
void DS_Lock();
void DS_Unlock();

// Holds the lock for the life of a scope, so every way out, a thrown script error included,
// releases it.
class DsLockScope {
public:
    DsLockScope() { DS_Lock(); }
    ~DsLockScope() { DS_Unlock(); }
    DsLockScope(const DsLockScope&) = delete;
    DsLockScope& operator=(const DsLockScope&) = delete;
};
