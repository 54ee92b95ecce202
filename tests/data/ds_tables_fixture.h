// A fixture whose tests start and end with every id table empty, with the data module installed
// in the core as start-up installs it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"
#include "data/data_install.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"
#include "data/value_compare.h"
#include "data_test_values.h"
#include "net/net_install.h"

namespace data_test {

class DsTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureCollectorGlobals();
        Data_InstallHooks();  // as start-up does
        Net_InstallHooks();
        ResetTables();
    }
    void TearDown() override { ResetTables(); }

    static void ResetTables() {
        DS_DestroyAll();
        DsMapIdTable().Reset();
        DsListTable().Reset();
        DsStackTable().Reset();
        DsQueueTable().Reset();
        DsGridTable().Reset();
        DsPriorityTable().Reset();
    }
};

// A text handed out by a WriteText, freed at the end of the scope.
inline std::string TakeText(char* text) {
    std::string copy = text ? text : "";
    MemoryManager::Free(text);
    return copy;
}

}  // namespace data_test
