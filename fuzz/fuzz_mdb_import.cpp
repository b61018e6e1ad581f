// The import of the host's Jet files on damaged files: the input is written to a temporary
// file and imported in this process, as the data engine does. A database or a
// brackwell::Error are the outcomes; every table of an imported database must be readable to
// the end.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "data/mdb_import.h"

namespace {

std::string temporaryPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/fuzz_mdb_import." + std::to_string(::getpid()) +
               ".mdb";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = temporaryPath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    try {
        auto database = brackwell::dao::importMdb(path);
        std::vector<std::string> tables;
        for (auto names = database->OpenRecordset("select name from sqlite_master where type = 'table'");
             !names->Eof(); names->MoveNext())
            tables.push_back(names->Value("name").toText());
        for (const std::string& table : tables) {
            std::string quoted = "[";
            for (char c : table) quoted += c == ']' ? std::string("]]") : std::string(1, c);
            auto rows = database->OpenRecordset("select * from " + quoted + "]");
            for (; !rows->Eof(); rows->MoveNext())
                for (int i = 0; i < rows->Fields().Count(); ++i) rows->Fields().Item(i).Value();
        }
    } catch (const brackwell::Error&) {
    }
    std::remove(path.c_str());
    return 0;
}
