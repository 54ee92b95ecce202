// make_recording SCRIPT OUT: writes the raw frame file of an input script (see recording_script.h).
#include <fstream>
#include <iostream>
#include <sstream>

#include "../recording_script.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_recording SCRIPT OUT\n";
        // Status 2 marks wrong usage; an unreadable, refused or unwritable file gives 1.
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();
    try {
        // The script is converted before OUT is opened, so a refused line leaves an existing OUT
        // as it was.
        const std::vector<uint8_t> file = e2e::RecordingFromScript(script.str());
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // The flush forces buffered bytes out, so a failed open, a failed write and a full disk
        // all end here.
        if (!out.flush()) {
            std::cerr << argv[2] << ": cannot be written\n";
            return 1;
        }
    } catch (const e2e::ScriptError& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
