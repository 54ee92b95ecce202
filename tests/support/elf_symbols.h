// What an ELF file shows the dynamic loader: its defined dynamic symbols and the libraries it needs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tessel_test {

struct DynamicInfo {
    std::map<std::string, unsigned char> defined;  // exported name -> symbol type (STT_*)
    std::vector<std::string> needed;
};

DynamicInfo ReadDynamicInfo(const std::string& path);

}  // namespace tessel_test
